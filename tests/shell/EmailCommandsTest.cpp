// The window's e-mail commands on the whole program's wiring: what the centre shows decides what is
// sent (the inbox's or the master list's items, the selected project or the item clicked in it), the
// reports say they cannot be sent, and every message leaves its HTML on the clipboard and opens as a
// mailto link. The File menu's E-mail Quadrant sends one quadrant of the shown project to the
// desktop's mail program, an empty quadrant as its heading alone.
#include "tests/shell/OpenedLinks.h"
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"
#include "tests/ui_signin/MemoryKeychain.h"

#include "exchange/EmailHandOver.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"
#include "shell/EmailCommands.h"
#include "shell/MainWindowWiring.h"
#include "ui/lists/InboxTableView.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/MasterListTableView.h"
#include "ui/lists/MasterListViewController.h"
#include "ui/lists/NewProjectFactory.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/MainWindowController.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QSet>
#include <QUrlQuery>

namespace {

using shelltest::clickProject;
using shelltest::clickView;

// The tests pick e-mail commands from the window's menus and compare what would leave the program.
// The first test swaps in this recorder, which adds one entry per call, so its checks read the
// messages by position and by running total. The second keeps the program's own hand-over and
// catches the mailto links on their way to the desktop. In both, the view or row must be showing
// or selected before a command is chosen, because that state decides the content.
class RecordingHandOver : public EmailHandOver
{
public:
    void copyHtmlToClipboard(const QString& html) override { htmls.append(html); }
    bool openMailtoLink(const QUrl& link) override
    {
        // Full decoding turns a subject such as "Inbox%3A%202%20items" back into "Inbox: 2 items".
        // A link without a Subject still adds an entry, an empty one, so the list's size counts
        // links and not only titled ones.
        subjects.append(QUrlQuery(link).queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded));
        // Reports the link as opened, although no mail program is started.
        return true;
    }
    QStringList htmls;
    QStringList subjects;
};

class EmailCommandsTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override { withoutSyncServer(); }

    // Puts the recorder in place before a test can choose a command. Tests that need the real
    // mailto link start the program without this helper.
    MainWindowController& startProgram()
    {
        MainWindowController& window = startOnFirstProject();
        auto* commands = window.findChild<EmailCommands*>();
        EXPECT_NE(commands, nullptr);
        // The expectation above does not end the function, which has to return a window, so a
        // missing object must be kept from being dereferenced here.
        if (commands)
            commands->setHandOver(handOver);
        return window;
    }
    // The File menu's command, clicked.
    static void trigger(MainWindowController& window, const QString& name)
    {
        shelltest::chooseFromMenuBar(window, QStringLiteral("fileMenu"), name);
    }

    // Grows through a whole test and is never cleared; the next test gets a new fixture and so an
    // empty one.
    RecordingHandOver handOver;
};

TEST_F(EmailCommandsTest, TheShownViewDecidesWhatIsSent)
{
    MainWindowController& window = startProgram();
    TODOList* project = window.getSelectedProject();
    // These two items are given no project and make up the inbox's expected count of 2.
    addItem(QStringLiteral("Buy milk"));
    addItem(QStringLiteral("Call Ann"));
    // The first number is the quadrant, counted from 0. A second item goes beside this one so that
    // sending only the clicked item differs from sending everything shown.
    TODOItem* inFirstQuadrant = document().newItemForProject(project, QStringLiteral("Quadrant one"), 0, 1);
    document().newItemForProject(project, QStringLiteral("Quadrant one too"), 0, 1);
    document().managedObjectContext()->processPendingChanges();

    clickView(window, MainWindowController::InboxView);
    ASSERT_TRUE(window.isShowingInbox());
    auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
    ASSERT_NE(inbox, nullptr);
    QAbstractItemView* inboxRows = inbox->tableView();
    // The rows may arrive after the view shows, and the click below needs a laid-out row.
    ASSERT_TRUE(testsupport::waitUntil([&] { return inboxRows->model()->rowCount() == 2; }));
    trigger(window, QStringLiteral("emailDocumentAction"));
    // The cell's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the table itself.
    QTest::mouseClick(inboxRows->viewport(), Qt::LeftButton, {},
                      inboxRows->visualRect(inboxRows->model()->index(0, InboxViewController::kNameAndDescriptionColumn)).center());
    ASSERT_EQ(inbox->arrayController().selectionIndexes().size(), 1);
    trigger(window, QStringLiteral("emailDocumentItemsAction"));
    // Stops the test here if a message is missing, since the next lines read entries 0 and 1.
    ASSERT_EQ(handOver.subjects.size(), 2);
    EXPECT_EQ(handOver.subjects[0], QStringLiteral("Inbox: 2 items"));
    // Only the start is compared, because the test does not fix which of the two items is in row
    // 0.
    EXPECT_TRUE(handOver.subjects[1].startsWith(QStringLiteral("Inbox: "))) << handOver.subjects[1].toStdString();
    EXPECT_TRUE(handOver.htmls[0].contains(QStringLiteral("<b>Call Ann</b>")));

    clickView(window, MainWindowController::MasterListView);
    ASSERT_TRUE(window.isShowingMasterList());
    window.centreView(CentreSlot::MasterList)->refresh();
    trigger(window, QStringLiteral("emailDocumentAction"));
    ASSERT_EQ(handOver.subjects.size(), 3);
    // The two items of the project are counted; the two in the inbox are not.
    EXPECT_EQ(handOver.subjects[2], QStringLiteral("MasterView: 2 items"));
    // The row clicked in the master list is the one sent.
    auto* masterList = qobject_cast<MasterListViewController*>(window.centreView(CentreSlot::MasterList));
    ASSERT_NE(masterList, nullptr);
    MasterListTableView* masterTable = masterList->table();
    // The row is looked up rather than assumed, so the list's sorting does not matter; a negative
    // result means the item is not listed.
    const int masterRow = int(masterList->dataSource().indexOf(inFirstQuadrant));
    ASSERT_GE(masterRow, 0);
    QTest::mouseClick(masterTable->viewport(), Qt::LeftButton, {},
                      masterTable->visualRect(masterTable->model()->index(masterRow, 0)).center());
    ASSERT_EQ(masterList->dataSource().selectedObjects(), QList<ManagedObject*>{inFirstQuadrant});
    trigger(window, QStringLiteral("emailDocumentItemsAction"));
    ASSERT_EQ(handOver.subjects.size(), 4);
    // A single item puts its name where the count stood.
    EXPECT_EQ(handOver.subjects[3], QStringLiteral("MasterView: Quadrant one"));

    clickProject(window, project->name());
    ASSERT_TRUE(window.isShowingTotalView());
    trigger(window, QStringLiteral("emailDocumentAction"));
    ASSERT_EQ(handOver.subjects.size(), 5);
    // A whole project is announced by its name alone, without a count.
    EXPECT_EQ(handOver.subjects[4], project->name());
    // The item clicked in its quadrant is the one sent.
    QuadrantView& quadrant = *dynamic_cast<QuadrantTables&>(window.quadrantsView()).table(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.controllerForQuadrant(0)->indexOf(inFirstQuadrant) >= 0; }));
    const int row = window.controllerForQuadrant(0)->indexOf(inFirstQuadrant);
    QTest::mouseClick(quadrant.viewport(), Qt::LeftButton, {}, quadrant.visualRect(quadrant.model()->index(row, 0)).center());
    // The window's selected item may follow the click with a delay, and the command must not be
    // chosen before it does.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedItem() == inFirstQuadrant; }));
    trigger(window, QStringLiteral("emailDocumentItemsAction"));
    ASSERT_EQ(handOver.subjects.size(), 6);
    EXPECT_EQ(handOver.subjects[5], project->name() + QStringLiteral(": Quadrant one"));
    EXPECT_TRUE(handOver.htmls.last().contains(QStringLiteral("<b>Quadrant one</b>"))) << handOver.htmls.last().toStdString();

    clickView(window, MainWindowController::ReportsView);
    ASSERT_TRUE(window.isShowingReports());
    trigger(window, QStringLiteral("emailDocumentAction"));
    // Still 6, so the refused command made no link.
    EXPECT_EQ(handOver.subjects.size(), 6);
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Reports can't be emailed"));
}

// What a person's mail program is handed for each quadrant: no address, the project and the
// quadrant's title as subject, and the quadrant's items under its heading, numbered in the order the
// quadrant shows them, above the signature. An empty quadrant still sends its heading.
TEST_F(EmailCommandsTest, EmailQuadrantHandsTheQuadrantsItemsToTheMailProgram)
{
    // The recorder is left out here, so that the message travels as a real mailto link.
    MainWindowController& window = startOnFirstProject();
    shelltest::OpenedLinks mailProgram({QStringLiteral("mailto")});
    // The ampersand also separates the fields of a link's query. Left unescaped, it would cut the
    // subject off after "Garden ".
    TODOList* project = NewProjectFactory({&document(), {}}).addNewProject(QStringLiteral("Garden & Yard"));
    document().newItemForProject(project, QStringLiteral("Dig the beds"), 0, 0);
    document().newItemForProject(project, QStringLiteral("Order seeds"), 0, 1);
    document().newItemForProject(project, QStringLiteral("Call Ann"), 1, 0);
    document().managedObjectContext()->processPendingChanges();
    clickProject(window, project->name());
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() == project && window.isShowingTotalView(); }));
    // Both items of the first quadrant must have arrived, or its message could list fewer.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.controllerForQuadrant(0)->arrangedObjects().size() == 2; }));

    // Command names count quadrants from 1, the index from 0: emailQuadrant4Action goes with 3,
    // which was given no items.
    const struct
    {
        const char* command;
        int quadrant;
        QStringList items;
    } cases[] = {
        {"emailQuadrant1Action", 0, {"Dig the beds", "Order seeds"}},
        {"emailQuadrant2Action", 1, {"Call Ann"}},
        {"emailQuadrant4Action", 3, {}},
    };
    for (const auto& [command, quadrant, items] : cases) {
        SCOPED_TRACE(command);
        // Links pile up over the cases; waiting for more than this number makes sure the last one
        // belongs to the current case.
        const qsizetype before = mailProgram.links.size();
        shelltest::chooseFromMenuBar(window, QStringLiteral("fileMenu"), QLatin1String(command));
        ASSERT_TRUE(testsupport::waitUntil([&] { return mailProgram.links.size() > before; })) << "no message reached the mail program";
        const QUrl message(mailProgram.links.last());
        EXPECT_EQ(message.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(message.path(), QString()) << "no address";
        const QUrlQuery fields(message);
        const QString title = project->nameForQuadrant(unsigned(quadrant));
        EXPECT_EQ(fields.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded),
                  QStringLiteral("Garden & Yard: ") + title);
        // The items in the order the quadrant shows them.
        QStringList shown;
        for (ManagedObject* row : window.controllerForQuadrant(quadrant)->arrangedObjects())
            shown.append(static_cast<TODOItem*>(row)->name());
        // Compared as sets, because the cases name the items without promising an order; the order
        // itself is checked against the body below.
        EXPECT_EQ(QSet<QString>(shown.cbegin(), shown.cend()), QSet<QString>(items.cbegin(), items.cend()));
        QString listed = QStringLiteral("** %1 **:\n").arg(title.toUpper());
        // The number is padded to two characters, so the first line reads "   1) " and then the
        // name, with three spaces in front. With no items the loop adds nothing and the heading
        // stands alone.
        for (qsizetype number = 0; number < shown.size(); ++number)
            listed += QStringLiteral("  %1) %2\n").arg(number + 1, 2).arg(shown[number]);
        const QString body = fields.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
        // Only the beginning is compared, as the signature follows. The blank lines right after
        // the list show that no further item was added.
        EXPECT_TRUE(body.startsWith(listed + QStringLiteral("\n\n\n"))) << body.toStdString();
    }
}

} // namespace
