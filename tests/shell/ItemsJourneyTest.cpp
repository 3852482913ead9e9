// Working with items in the quadrants as a user does, in the test's process with the whole program's
// wiring, signed in to the fake sync server: three items typed into a quadrant one after the other
// with Return, one dragged to the top, one dragged into another quadrant, a weekly one completed
// (it comes again next week), one deleted and brought back with Ctrl+Z, one cut and pasted into a
// second project, and a text and a file dropped from another program; rows dragged together, and
// other programs' tasks and addresses dropped on a quadrant and on the inbox. At the end the store and the
// server hold the same items in the same quadrants and order. A picture of the window is kept in
// the build folder's test-artifacts.
#include "tests/shell/WindowProgram.h"
#include "tests/support/TestSupport.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandle.h"
#include "platform/widgets/ArrayController.h"
#include "shell/MainWindowWiring.h"
#include "shell/ProjectsWiring.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/support/MouseDrag.h"
#include "exchange/DropTypes.h"
#include "ui/lists/InboxTableView.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectCountersTableCellView.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/TODOItemDataType.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using shelltest::clickProject;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kHome = 3001;
constexpr qint64 kWork = 3002;

// One item as both sides see it: project, quadrant, title and state, in the order shown.
struct Row
{
    qint64 project;
    int quadrant;
    qint64 index;
    QString name;
    int state;
};

QStringList arranged(QList<Row> rows)
{
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.project != b.project)
            return a.project < b.project;
        if (a.quadrant != b.quadrant)
            return a.quadrant < b.quadrant;
        if (a.index != b.index)
            return a.index > b.index; // higher indices are shown above
        return std::pair(a.name, a.state) < std::pair(b.name, b.state);
    });
    QStringList lines;
    for (const Row& row : rows)
        lines << QStringLiteral("%1 Q%2 %3 (%4)")
                     .arg(row.project == kHome ? QStringLiteral("Home") : QStringLiteral("Work"))
                     .arg(row.quadrant + 1)
                     .arg(row.name)
                     .arg(QStringList{QStringLiteral("open"), QStringLiteral("completed"), QStringLiteral("trashed"),
                                      QStringLiteral("deleted")}
                              .value(row.state));
    return lines;
}

class ItemsJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        for (const auto& [id, name] : {std::pair(kHome, "Home"), std::pair(kWork, "Work")})
            shelltest::seedProject(server, id, QString::fromLatin1(name), kEmail);
        keepSessionOn(server, kEmail);
        // A store that knows both projects, signed in as the tester.
        saveStore(kEmail, [&](MyDocument& store) {
            int index = 20;
            for (const auto& [id, name] : {std::pair(kHome, "Home"), std::pair(kWork, "Work")}) {
                shelltest::syncedProject(store, id, QString::fromLatin1(name), kEmail)->setIndex(index -= 10);
            }
        });
        // The manual order, new items below the last row, open items only.
        defaults.setValue(ItemFilter::kItemSortingState, 0);
        defaults.setValue(QString::fromLatin1(ItemAdder::kAddNewItemsToTopKey), false);
        defaults.setValue(ItemFilter::kItemFilterState, 1);
    }
    QuadrantTables& tables(MainWindowController& window)
    {
        return dynamic_cast<QuadrantTables&>(window.quadrantsView());
    }
    QuadrantView& table(MainWindowController& window, int quadrant) { return *tables(window).table(quadrant); }
    QStringList shownNames(MainWindowController& window, int quadrant)
    {
        QStringList names;
        for (ManagedObject* object : table(window, quadrant).itemsArrayController().arrangedObjects())
            names << static_cast<TODOItem*>(object)->name();
        return names;
    }
    // The quadrant's rows of the selected project as a fetch and arrangement made now give them,
    // under the window's filter and order.
    QStringList freshNames(MainWindowController& window, int quadrant)
    {
        const ArrayController& shown = table(window, quadrant).itemsArrayController();
        ArrayController fresh;
        fresh.setSortDescriptors(window.sortDescriptors());
        fresh.setFilterPredicate(shown.filterPredicate());
        fresh.setFetchRequest(document().managedObjectContext(),
                              FetchRequest(TODOItem::entityName(),
                                           Predicate::key(QStringLiteral("list")) == QVariant::fromValue<ManagedObject*>(window.getSelectedProject())
                                               && Predicate::key(QStringLiteral("quadrant")) == quadrant
                                               && Predicate::key(QStringLiteral("state")) != 2 && Predicate::key(QStringLiteral("state")) != 3));
        QStringList names;
        for (ManagedObject* object : fresh.arrangedObjects())
            names << static_cast<TODOItem*>(object)->name();
        return names;
    }
    QPoint rowCentre(MainWindowController& window, int quadrant, int row, int column = QuadrantView::kNameAndDescriptionColumn)
    {
        QuadrantView& view = table(window, quadrant);
        return view.visualRect(view.model()->index(row, column)).center();
    }
    // A point of the quadrant below its rows.
    QPoint belowRows(MainWindowController& window, int quadrant)
    {
        QWidget* rows = table(window, quadrant).viewport();
        return QPoint(rows->width() / 2, rows->height() - 5);
    }
    // Types a title into the row opened for it and presses Return, which closes the row once the
    // field has had the key.
    void typeTitle(const QString& title)
    {
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor && editor != m_lastEditor;
        })) << "a row is open for its title";
        m_lastEditor = editor;
        QTest::keyClicks(editor, title);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    QPointer<QLineEdit> m_lastEditor;
    // Delivers a drag to a point of a quadrant's rows as the desktop would: entering, moving, dropping.
    static bool dropOn(QuadrantView& target, const QPoint& at, const QMimeData* data, Qt::DropActions actions)
    {
        QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target.viewport(), &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target.viewport(), &move);
        QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target.viewport(), &drop);
        return drop.isAccepted();
    }
    // Drags a row with the mouse and lets it go over a point of another (or the same) quadrant.
    void dragRow(MainWindowController& window, int fromQuadrant, int row, int toQuadrant, const QPoint& to)
    {
        bool dropped = false;
        tables(window).setDragPerformer([&](QDrag& drag) {
            dropped = dropOn(table(window, toQuadrant), to, drag.mimeData(), Qt::MoveAction | Qt::CopyAction);
            return dropped ? Qt::MoveAction : Qt::IgnoreAction;
        });
        const QPoint start = rowCentre(window, fromQuadrant, row);
        testsupport::dragWithTheMouse(*table(window, fromQuadrant).viewport(), start, {start + QPoint(0, 12), start + QPoint(0, 40)});
        tables(window).setDragPerformer({});
        EXPECT_TRUE(dropped);
        QCoreApplication::processEvents(); // the moved rows are selected on the next turn
    }

    QList<Row> storeRows()
    {
        QList<Row> rows;
        for (TODOItem* item : document().managedObjectContext()->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName())))
            if (item->list())
                rows.append({item->list()->id_(), item->quadrant(), item->index(), item->name(), item->state()});
        return rows;
    }
    QList<Row> serverRows()
    {
        QList<Row> rows;
        for (const QJsonObject& item : server.items().objects()) {
            const QString project = item.value(QStringLiteral("projects")).toArray().first().toString();
            rows.append({project.section(QLatin1Char('/'), -2, -2).toLongLong(), item.value(QStringLiteral("quadrant")).toInt(),
                         item.value(QStringLiteral("index")).toInteger(), item.value(QStringLiteral("name")).toString(),
                         item.value(QStringLiteral("state")).toInt()});
        }
        return rows;
    }
    // Every item of the store is on the server as the store has it.
    bool allSent()
    {
        for (TODOItem* item : document().managedObjectContext()->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName())))
            if (item->list() && (item->serverID() <= 0 || item->edited_since() != 0))
                return false;
        return true;
    }

    fakeserver::FakeSyncServer server;
};

TEST_F(ItemsJourneyTest, ItemsAreTypedDraggedCompletedDeletedCutPastedAndDroppedHereAndOnTheServer)
{
    MainWindowController& window = startProgram();
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    clickProject(window, QStringLiteral("Home"));
    ASSERT_EQ(window.getSelectedProject()->name(), QStringLiteral("Home"));
    const ObjectHandle<TODOList> homeProject = window.getSelectedProject();

    // Three items typed into the first quadrant, each Return opening the next row; Return on the
    // empty row ends the run and leaves nothing behind.
    QTest::mouseDClick(table(window, 0).viewport(), Qt::LeftButton, {}, belowRows(window, 0));
    for (const char* title : {"Buy bread", "Call mum", "Water the plants"})
        typeTitle(QString::fromLatin1(title));
    typeTitle(QString());
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).size() == 3; }));
    EXPECT_EQ(shownNames(window, 0), (QStringList{"Buy bread", "Call mum", "Water the plants"}));
    EXPECT_EQ(storeRows().size(), 3) << "the empty row went without a trace";

    // "Water the plants" dragged above the first row; "Call mum" dragged into the second quadrant.
    dragRow(window, 0, 2, 0, rowCentre(window, 0, 0) - QPoint(0, 4));
    EXPECT_EQ(shownNames(window, 0), (QStringList{"Water the plants", "Buy bread", "Call mum"}));
    dragRow(window, 0, 2, 1, belowRows(window, 1));
    EXPECT_EQ(shownNames(window, 0), (QStringList{"Water the plants", "Buy bread"}));
    EXPECT_EQ(shownNames(window, 1), (QStringList{"Call mum"}));

    // The plants are watered every week: its check box completes it, and it comes again a week later.
    auto* plants = static_cast<TODOItem*>(table(window, 0).itemsArrayController().objectAt(0));
    const QDateTime due(QDate::currentDate(), QTime(9, 0));
    plants->setFrequency(QStringLiteral("Weekly"));
    plants->setDueDate(due);
    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    QTest::mouseClick(table(window, 0).viewport(), Qt::LeftButton, {}, rowCentre(window, 0, 0, QuadrantView::kStateColumn));
    EXPECT_EQ(plants->state(), 1);
    ASSERT_EQ(shownNames(window, 0), (QStringList{"Water the plants", "Buy bread"}));
    auto* nextWeek = static_cast<TODOItem*>(table(window, 0).itemsArrayController().objectAt(0));
    EXPECT_NE(nextWeek, plants);
    EXPECT_EQ(nextWeek->state(), 0);
    EXPECT_EQ(nextWeek->dueDate(), due.addDays(7));

    // "Buy bread" deleted with the Delete key, and back with Ctrl+Z.
    QTest::mouseClick(table(window, 0).viewport(), Qt::LeftButton, {}, rowCentre(window, 0, 1));
    QTest::keyClick(&table(window, 0), Qt::Key_Delete);
    EXPECT_EQ(shownNames(window, 0), (QStringList{"Water the plants"}));
    QTest::keyClick(&table(window, 0), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).size() == 2; }));
    EXPECT_EQ(shownNames(window, 0), (QStringList{"Water the plants", "Buy bread"}));

    // "Buy bread" cut and pasted into the third quadrant of Work.
    QTest::mouseClick(table(window, 0).viewport(), Qt::LeftButton, {}, rowCentre(window, 0, 1));
    QTest::keyClick(&table(window, 0), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(shownNames(window, 0), (QStringList{"Water the plants"}));
    clickProject(window, QStringLiteral("Work"));
    ASSERT_EQ(window.getSelectedProject()->name(), QStringLiteral("Work"));
    QTest::mouseClick(table(window, 2).viewport(), Qt::LeftButton, {}, belowRows(window, 2));
    EXPECT_EQ(window.activeQuadrant(), 2);
    QTest::keyClick(&table(window, 2), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(shownNames(window, 2), (QStringList{"Buy bread"}));

    // A text and a file dragged out of other programs onto the fourth quadrant.
    QMimeData text;
    text.setText(QStringLiteral("Renew the passport"));
    EXPECT_TRUE(dropOn(table(window, 3), belowRows(window, 3), &text, Qt::CopyAction | Qt::MoveAction));
    const QString budget = home.file(QStringLiteral("budget.ods"));
    {
        QFile file(budget);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sheet");
    }
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(budget)});
    EXPECT_TRUE(dropOn(table(window, 3), belowRows(window, 3), &file, Qt::CopyAction | Qt::LinkAction));
    EXPECT_EQ(shownNames(window, 3), (QStringList{"Renew the passport", "budget"}));
    QMimeData address; // a bare address makes no item on a quadrant: the drop is refused
    address.setText(QStringLiteral("anna@example.org"));
    EXPECT_FALSE(dropOn(table(window, 3), belowRows(window, 3), &address, Qt::CopyAction));
    EXPECT_EQ(shownNames(window, 3), (QStringList{"Renew the passport", "budget"}));

    // Here and on the server: the same items in the same quadrants and order.
    const QStringList expected{
        "Home Q1 Water the plants (open)",   "Home Q1 Water the plants (completed)", "Home Q1 Buy bread (trashed)",
        "Home Q2 Call mum (open)",           "Work Q3 Buy bread (open)",             "Work Q4 Renew the passport (open)",
        "Work Q4 budget (open)",
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return allSent(); }, 30s));
    QStringList here = arranged(storeRows());
    QStringList there = arranged(serverRows());
    // The completed and the next occurrence may share their index: compare them as a set.
    const auto sortedCopy = [](QStringList lines) {
        lines.sort();
        return lines;
    };
    EXPECT_EQ(sortedCopy(here), sortedCopy(expected));
    EXPECT_EQ(here, there);
    EXPECT_EQ(homeProject->name(), QStringLiteral("Home"));

    // The item panel shows the dropped file's link from its beginning, though it is longer than the field.
    auto* link = window.findChild<QLineEdit*>(QStringLiteral("linkTextField"));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return link->text().startsWith(QLatin1String("file://")); }, 20s))
        << link->text().toStdString();
    EXPECT_GT(link->fontMetrics().horizontalAdvance(link->text()), link->width());
    EXPECT_EQ(link->cursorPosition(), 0);
    const QString artifacts = testsupport::artifactsDirectory();
    QDir().mkpath(artifacts);
    EXPECT_TRUE(window.grab().save(artifacts + QStringLiteral("/items-journey.png")));
}

// Going back to a project shown before lists what changed while it was hidden, and what changed in
// the project shown meanwhile: items another device moved to other quadrants, reordered, trashed,
// renamed or added, as a sync merges them into the store.
TEST_F(ItemsJourneyTest, AProjectShownAgainListsWhatChangedWhileItWasHidden)
{
    MainWindowController& window = startProgram();
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    const auto typeInto = [&](int quadrant, const QStringList& titles) {
        QTest::mouseDClick(table(window, quadrant).viewport(), Qt::LeftButton, {}, belowRows(window, quadrant));
        for (const QString& title : titles)
            typeTitle(title);
        typeTitle(QString());
        ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, quadrant).size() == titles.size(); }));
    };
    clickProject(window, QStringLiteral("Home"));
    const ObjectHandle<TODOList> home = window.getSelectedProject();
    typeInto(0, {QStringLiteral("Buy bread"), QStringLiteral("Call mum"), QStringLiteral("Water the plants")});
    typeInto(1, {QStringLiteral("Book the dentist")});
    clickProject(window, QStringLiteral("Work"));
    const ObjectHandle<TODOList> work = window.getSelectedProject();
    ASSERT_EQ(work->name(), QStringLiteral("Work"));
    typeInto(0, {QStringLiteral("Draft the report"), QStringLiteral("Send the invoice")});

    // Another device's changes to both projects' items arrive while Work is shown.
    ObjectContext& context = *document().managedObjectContext();
    const auto itemNamed = [&](const QString& name) {
        return context.fetchFirst(FetchRequest(TODOItem::entityName(), Predicate::key(QStringLiteral("name")) == name));
    };
    auto* mum = static_cast<TODOItem*>(itemNamed(QStringLiteral("Call mum")));
    auto* bread = static_cast<TODOItem*>(itemNamed(QStringLiteral("Buy bread")));
    auto* plants = static_cast<TODOItem*>(itemNamed(QStringLiteral("Water the plants")));
    auto* dentist = static_cast<TODOItem*>(itemNamed(QStringLiteral("Book the dentist")));
    auto* invoice = static_cast<TODOItem*>(itemNamed(QStringLiteral("Send the invoice")));
    mum->setQuadrant(3);
    bread->setState(2);
    plants->setName(QStringLiteral("Water the roses"));
    plants->setIndex(dentist->index() + 100); // above every other row
    dentist->setQuadrant(0);
    document().newItemForProject(home.get(), QStringLiteral("Pay the rent"), 1, 1);
    invoice->setQuadrant(2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !context.hasUndeliveredChanges(); }));

    clickProject(window, QStringLiteral("Home"));
    ASSERT_EQ(window.getSelectedProject(), home.get());
    EXPECT_EQ(shownNames(window, 0).first(), QStringLiteral("Water the roses"));
    EXPECT_EQ(shownNames(window, 1), (QStringList{"Pay the rent"}));
    EXPECT_EQ(shownNames(window, 3), (QStringList{"Call mum"}));
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        EXPECT_EQ(shownNames(window, quadrant), freshNames(window, quadrant)) << "Home, quadrant " << quadrant + 1;
    EXPECT_FALSE(shownNames(window, 0).contains(QStringLiteral("Buy bread")));

    // Work, shown when its invoice moved, lists it in its new quadrant too.
    clickProject(window, QStringLiteral("Work"));
    ASSERT_EQ(window.getSelectedProject(), work.get());
    EXPECT_EQ(shownNames(window, 0), (QStringList{"Draft the report"}));
    EXPECT_EQ(shownNames(window, 2), (QStringList{"Send the invoice"}));
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        EXPECT_EQ(shownNames(window, quadrant), freshNames(window, quadrant)) << "Work, quadrant " << quadrant + 1;
}

TEST_F(ItemsJourneyTest, RowsLeftWithoutATitleInEveryQuadrantLeaveTheCountersRight)
{
    // Ctrl+1..4 opens a row, a title and Return keep it and open the next row, Escape on that empty
    // row drops it with its undo step: nothing keeps the dropped item once the store is saved,
    // while the project counters still have it among the items changed since their snapshot.
    MainWindowController& window = startProgram();
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    clickProject(window, QStringLiteral("Home"));
    const ObjectHandle<TODOList> homeProject = window.getSelectedProject();
    ASSERT_EQ(homeProject->name(), QStringLiteral("Home"));
    NSTableProjects& projects = *wiring->projects().projectList();
    const auto counters = [&] {
        QList<quint64> numbers;
        if (ProjectCountersTableCellView* cell = projects.counterCell(homeProject))
            for (int quadrant = 0; quadrant < 4; ++quadrant)
                numbers << cell->quadrantCounter(quadrant);
        return numbers;
    };

    for (int round = 0; round < 2; ++round) {
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_1 + quadrant), Qt::ControlModifier);
            typeTitle(QStringLiteral("Task %1.%2").arg(round).arg(quadrant + 1));
            QLineEdit* empty = nullptr;
            ASSERT_TRUE(testsupport::waitUntil([&] {
                empty = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                return empty && empty != m_lastEditor;
            })) << "the next row is open";
            m_lastEditor = empty;
            QTest::keyClick(empty, Qt::Key_Escape);
            // The store saves once the typing has paused.
            ASSERT_TRUE(testsupport::waitUntil([&] { return document().saveContext(); }, 5s));
        }
        const quint64 each = quint64(round + 1);
        ASSERT_TRUE(testsupport::waitUntil([&] { return counters() == QList<quint64>{each, each, each, each}; }, 10s))
            << "round " << round;
    }
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        EXPECT_EQ(shownNames(window, quadrant),
                  (QStringList{QStringLiteral("Task 0.%1").arg(quadrant + 1), QStringLiteral("Task 1.%1").arg(quadrant + 1)}));
    EXPECT_EQ(storeRows().size(), 8) << "the rows left empty went without a trace";
}

// Two rows picked with Ctrl and dragged together land in the other quadrant in the order they had,
// the row between them staying behind; the quadrant the drag passed over on its way marks the row
// where the drop would land while the drag is over it, and no longer once it has left.
TEST_F(ItemsJourneyTest, RowsDraggedTogetherKeepTheirOrderAndAQuadrantPassedOverKeepsNoDropMark)
{
    MainWindowController& window = startProgram();
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    clickProject(window, QStringLiteral("Home"));
    ASSERT_EQ(window.getSelectedProject()->name(), QStringLiteral("Home"));
    QTest::mouseDClick(table(window, 0).viewport(), Qt::LeftButton, {}, belowRows(window, 0));
    for (const char* title : {"Buy bread", "Call mum", "Water the plants"})
        typeTitle(QString::fromLatin1(title));
    typeTitle(QString());
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).size() == 3; }));

    QTest::mouseClick(table(window, 0).viewport(), Qt::LeftButton, {}, rowCentre(window, 0, 2));
    QTest::mouseClick(table(window, 0).viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(window, 0, 0));
    ASSERT_EQ(table(window, 0).itemsArrayController().selectionIndexes().size(), 2);

    // The line that marks the drop row: pixels of the highlight colour along the top of the rows.
    const auto dropMarkPixels = [](QuadrantView& view) {
        const QImage shown = view.viewport()->grab().toImage();
        const QRgb mark = view.palette().color(QPalette::Highlight).rgb();
        int count = 0;
        for (int y = 0; y < 2 && y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                count += shown.pixel(x, y) == mark;
        return count;
    };
    int markWhileOver = -1;
    int markAfterLeaving = -1;
    bool dropped = false;
    tables(window).setDragPerformer([&](QDrag& drag) {
        QuadrantView& passed = table(window, 1);
        const QPoint over = belowRows(window, 1);
        QDragEnterEvent enter(over, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(passed.viewport(), &enter);
        QDragMoveEvent move(over, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(passed.viewport(), &move);
        markWhileOver = dropMarkPixels(passed);
        QDragLeaveEvent leave;
        QApplication::sendEvent(passed.viewport(), &leave);
        markAfterLeaving = dropMarkPixels(passed);
        dropped = dropOn(table(window, 2), belowRows(window, 2), drag.mimeData(), Qt::MoveAction);
        return dropped ? Qt::MoveAction : Qt::IgnoreAction;
    });
    const QPoint start = rowCentre(window, 0, 2);
    testsupport::dragWithTheMouse(*table(window, 0).viewport(), start, {start + QPoint(0, 12), start + QPoint(0, 40)});
    tables(window).setDragPerformer({});

    EXPECT_GT(markWhileOver, 20) << "the drop row is marked while the drag is over the quadrant";
    EXPECT_EQ(markAfterLeaving, 0) << "the mark stays after the drag has left";
    ASSERT_TRUE(dropped);
    EXPECT_EQ(shownNames(window, 2), (QStringList{"Buy bread", "Water the plants"}));
    EXPECT_EQ(shownNames(window, 0), (QStringList{"Call mum"}));
    EXPECT_TRUE(shownNames(window, 1).isEmpty());
    EXPECT_EQ(shownNames(window, 2), freshNames(window, 2));
}

// Content of other programs dropped on a quadrant and on the inbox: a task of a task manager becomes
// an item with the task's context among its tags, a web address an item once its page has answered
// (here: it cannot be reached, and the address's text is the title); references to items that name
// no list they came from (another program's idea of our items) are refused and move nothing.
TEST_F(ItemsJourneyTest, ContentOfOtherProgramsDroppedOnAQuadrantOrTheInboxBecomesItemsAndStrayItemReferencesAreRefused)
{
    MainWindowController& window = startProgram();
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    clickProject(window, QStringLiteral("Home"));
    TODOList* home = window.getSelectedProject();
    ASSERT_EQ(home->name(), QStringLiteral("Home"));
    const auto taskDrop = [](QMimeData& drop, const QString& task, const QString& context) {
        drop.setText(task);
        drop.setData(DropTypes::kTaskManagerTasks, QStringLiteral("<omnifocus><context><name>%1</name></context><task><name>%2</name>"
                                                                  "</task></omnifocus>")
                                                       .arg(context, task)
                                                       .toUtf8());
    };
    const auto itemNamed = [&](const QString& name) -> TODOItem* {
        return static_cast<TODOItem*>(document().managedObjectContext()->fetchFirst(
            FetchRequest(TODOItem::entityName(), Predicate::key(QStringLiteral("name")) == name)));
    };

    // On the second quadrant: a task, a web address, then a reference without its list.
    QMimeData task;
    taskDrop(task, QStringLiteral("Plan the trip"), QStringLiteral("Travel"));
    EXPECT_TRUE(dropOn(table(window, 1), belowRows(window, 1), &task, Qt::CopyAction));
    ASSERT_EQ(shownNames(window, 1), (QStringList{"Plan the trip"}));
    EXPECT_TRUE(itemNamed(QStringLiteral("Plan the trip"))->getTagNames().contains(QStringLiteral("travel")))
        << itemNamed(QStringLiteral("Plan the trip"))->getTagNames().join(", ").toStdString();
    QMimeData page;
    page.setUrls({QUrl(QStringLiteral("http://127.0.0.1:9/plan"))});
    page.setText(QStringLiteral("The route"));
    EXPECT_TRUE(dropOn(table(window, 1), belowRows(window, 1), &page, Qt::CopyAction));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 1).contains(QStringLiteral("The route")); }, 20s))
        << shownNames(window, 1).join(", ").toStdString();
    EXPECT_EQ(itemNamed(QStringLiteral("The route"))->list(), home);
    TODOItemDataType stray;
    stray.items = {itemNamed(QStringLiteral("Plan the trip"))->objectID()};
    QMimeData strayDrop;
    stray.writeTo(strayDrop);
    EXPECT_FALSE(dropOn(table(window, 2), belowRows(window, 2), &strayDrop, Qt::MoveAction | Qt::CopyAction));
    EXPECT_TRUE(shownNames(window, 2).isEmpty());
    EXPECT_EQ(itemNamed(QStringLiteral("Plan the trip"))->quadrant(), 1);

    // On the inbox: a task.
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {},
                      choices->visualRect(choices->model()->index(MainWindowController::InboxView, 0)).center());
    auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return inbox->tableView()->isVisible(); }));
    QMimeData inboxTask;
    taskDrop(inboxTask, QStringLiteral("Renew the passport"), QStringLiteral("Errands"));
    QWidget* inboxRows = inbox->tableView()->viewport();
    const QPoint at(inboxRows->width() / 2, inboxRows->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &inboxTask, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(inboxRows, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &inboxTask, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(inboxRows, &drop);
    EXPECT_TRUE(drop.isAccepted());
    TODOItem* passport = itemNamed(QStringLiteral("Renew the passport"));
    ASSERT_NE(passport, nullptr);
    EXPECT_EQ(passport->list(), nullptr);
    EXPECT_GE(inbox->arrayController().indexOf(passport), 0);
    EXPECT_TRUE(passport->getTagNames().contains(QStringLiteral("errands"))) << passport->getTagNames().join(", ").toStdString();
}

} // namespace
