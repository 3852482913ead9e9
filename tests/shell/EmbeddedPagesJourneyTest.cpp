// The embedded pages as a user meets them, in the test's process with the whole program's wiring,
// signed in to the fake sync server: the user opens the project's calendar and moves an item to
// another day with the mouse, switches to the Gantt chart and stretches an item's bar, opens the
// reports, writes a comment in an item's conversation (Shift+Return breaks the line, an emoji comes
// from the palette, Return sends)
// and finds it in the activity feed. The store and the server hold both edits and the comment.
// The row above the calendar switches its views, moves through time, opens its projects panel and
// reloads it. The Gantt chart follows another device's changes to its project and reloads from
// its page's menu. A double click on a Gantt bar selects its item; the conversation, a quadrant's
// selected row, the feed, the calendar and the reports are printed to PDF files. The links in a
// conversation's comments select their item or project, or open the item's file. Undo and Redo
// from the Edit menu take back the typing in the page or the row that has the keys before any step
// of the store. A picture of the window is kept in the build folder's test-artifacts.
#include "tests/shell/OpenedLinks.h"
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"
#include "tests/webapps/pages/PageTestSupport.h"
#include "tests/support/LongWaitsHeldScheduler.h"
#include "tests/support/TestSupport.h"

#include "exchange/PrintDialogController.h"
#include "model/ItemFile.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/DesktopLinks.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/EmojiPalette.h"
#include "shell/MainWindowPages.h"
#include "shell/MainWindowWiring.h"
#include "shell/SignInCommands.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/FileStoreHandler.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "tests/fakeserver/ResourceHandler.h"
#include "tests/support/RecordedEvents.h"
#include "ui/item/ItemNotesFilesStack.h"
#include "ui/item/ItemViewController.h"
#include "ui/item/NotesViewController.h"
#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/MasterListTableView.h"
#include "ui/lists/MasterListViewController.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/ItemConversation.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/SubTaskTextView.h"
#include "ui/signin/SyncViewController.h"
#include "webapps/CalendarViewController.h"
#include "webapps/EmbeddedPageView.h"
#include "webapps/FeedViewController.h"
#include "webapps/GanttViewController.h"
#include "webapps/HostedPageController.h"
#include "webapps/ItemChatViewController.h"
#include "webapps/ProjectAnalyticsViewController.h"
#include "webapps/QXCalendarController.h"
#include "webapps/ReportsViewController.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;
using pagetest::drag;
using pagetest::elementRect;
using pagetest::evaluate;
using pagetest::fromToday;
using pagetest::ganttBarOf;
using pagetest::thisMonth;
using pagetest::waitForScript;
using pagetest::waitForSettled;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kHome = 3001;

// The title of the one item selected in the first quadrant, or nothing.
QString onlySelectedName(MainWindowController& window)
{
    const QList<ManagedObject*> selected = window.controllerForQuadrant(0)->selectedObjects();
    return selected.size() == 1 ? static_cast<TODOItem*>(selected.first())->name() : QString();
}

// The sync server's PDF of a Gantt chart: the same small file whatever was asked for.
class GanttPdfHandler : public fakeserver::ResourceHandler
{
public:
    static QByteArray pdf() { return QByteArrayLiteral("%PDF-1.4\n% the chart of the shown projects\n%%EOF\n"); }

    std::optional<fakeserver::FakeReply> handle(const fakeserver::FakeRequest&, const QStringList&) override
    {
        fakeserver::FakeReply reply;
        reply.contentType = QByteArrayLiteral("application/pdf");
        reply.body = pdf();
        return reply;
    }
};

class EmbeddedPagesJourneyTest : public shelltest::WindowProgram
{
protected:
    struct SeededItem
    {
        QString name;
        qint64 serverID = 0;
    };

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.restConfig().collaborationEnabled = true;
        // The pages ask the server for comments with the session alone, without the client's headers.
        server.setRequireClientHeaders(false);
        server.setUser({{"email", "sam@example.com"}, {"full_name", "Sam Reed"}});
        shelltest::seedProject(server, kHome, QStringLiteral("Home"), kEmail);
        server.collaboration().owners.insert(kHome, {kEmail});
        keepSessionOn(server, kEmail);

        // A store that knows the project and its two items as the last sync left them.
        saveStore(kEmail, [&](MyDocument& store) {
            TODOList* home = shelltest::syncedProject(store, kHome, QStringLiteral("Home"), kEmail);
            home->setEdited_since(0);
            review = storedItem(store, home, QStringLiteral("Review budget"), thisMonth(10, 9, 30), {});
            // Away from today, whose line the chart draws across the bars.
            trip = storedItem(store, home, QStringLiteral("Plan trip"), fromToday(3, 18), fromToday(2, 0));
        });
    }

    void TearDown() override
    {
        conversationWindow.reset();
        WindowProgram::TearDown();
    }

    // A start of the program with its window at 1400 x 900 and active; `prepare` as for startProgram.
    MainWindowController& startInLargeWindow(const std::function<void(MainWindowWiring&)>& prepare = {},
                                             ItemPanel panel = ItemPanel::AsSaved)
    {
        return startActiveWindow({1400, 900}, panel, prepare);
    }

    // The program, online and active, with the detail panel open and the review clicked in its
    // quadrant: the page of the review's conversation, or nothing when it does not come.
    EmbeddedPageView* startWithTheReviewsConversation()
    {
        MainWindowController& window = startInLargeWindow({}, ItemPanel::Shown);
        QXRestManager& rest = QXRestManager::sharedInstance();
        if (!QTest::qWaitForWindowActive(&window)
            || !testsupport::waitUntil([&] { return rest.isOn() && rest.collaborationEnabled(); }))
            return nullptr;
        shelltest::clickProject(window, QStringLiteral("Home"));
        auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
        const auto rowOfReview = [&] {
            return quadrant ? int(quadrant->itemsArrayController().arrangedObjects().indexOf(item(review))) : -1;
        };
        if (!testsupport::waitUntil([&] { return rowOfReview() >= 0; }))
            return nullptr;
        QTest::mouseClick(quadrant->viewport(), Qt::LeftButton, {},
                          quadrant->visualRect(quadrant->model()->index(rowOfReview(), QuadrantView::kNameAndDescriptionColumn)).center());
        auto* chat = window.findChild<ItemChatViewController*>();
        if (onlySelectedName(window) != review.name || !chat
            || !testsupport::waitUntil([&] { return chat->findChild<EmbeddedPageView*>() != nullptr; }, 10s))
            return nullptr;
        return chat->findChild<EmbeddedPageView*>();
    }

    SeededItem storedItem(MyDocument& store, TODOList* project, const QString& name, const QDateTime& due,
                          const QDateTime& start)
    {
        const qint64 idd = ++lastIdd;
        QJsonObject seeded{{"name", name},   {"idd", idd},   {"state", 0},
                           {"quadrant", 0}, {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kHome)}},
                           {"dueDate", due.toSecsSinceEpoch()}};
        if (start.isValid())
            seeded.insert("startDate", start.toSecsSinceEpoch());
        const QJsonObject onServer = server.items().seed(seeded);
        TODOItem* item = store.newItemForProject(project, name);
        item->setId_(idd);
        item->setServerID(onServer.value(QStringLiteral("id")).toInteger());
        item->setVersionID(onServer.value(QStringLiteral("version_id")).toInteger());
        item->setTimestamp(onServer.value(QStringLiteral("timestamp")).toInteger());
        item->setState(0);
        item->setQuadrant(0);
        item->setDueDate(due);
        item->setStartDate(start);
        item->setEdited_since(0);
        return {name, item->serverID()};
    }

    // A colleague's comment on the review on the server, made now.
    void commentOnTheReview(const QString& text)
    {
        server.comments().seed({{"text", text},
                                {"item", server.items().uriFor(review.serverID)},
                                {"item_name", review.name},
                                {"timestamp", double(QDateTime::currentSecsSinceEpoch())}});
    }

    TODOItem* item(const SeededItem& seeded)
    {
        return TODOItem::findWithID(seeded.serverID, document().managedObjectContext());
    }

    QDateTime serverDate(const SeededItem& seeded, const char* key)
    {
        const std::optional<QJsonObject> object = server.items().find(seeded.serverID);
        return object ? QDateTime::fromSecsSinceEpoch(object->value(QLatin1String(key)).toInteger()) : QDateTime();
    }

    // The selector of an item's event in the calendar's page.
    static QString eventOf(const SeededItem& seeded)
    {
        return QStringLiteral("a.fc-event[href=\"/native/api/v1/item/%1/\"]").arg(seeded.serverID);
    }

    // Home's calendar, shown with a click on Home in the project list and on the tab above the
    // quadrants: its page, or nothing when the calendar does not show.
    static EmbeddedPageView* showHomesCalendar(MainWindowController& window)
    {
        shelltest::clickProject(window, QStringLiteral("Home"));
        shelltest::clickProjectViewTab(window, QStringLiteral("Calendar"));
        return window.isShowingCalendar() ? MainWindowPages::of(window).calendar().calendar().webView() : nullptr;
    }

    static void clickTab(QTabBar* tabs, const QString& title)
    {
        for (int index = 0; index < tabs->count(); ++index)
            if (tabs->tabText(index) == title) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
                return;
            }
        ADD_FAILURE() << "no tab " << title.toStdString();
    }

    // Signed out with the Account menu's command; the sign-in sheet that offers itself then is put
    // away with Escape.
    void signOut(MainWindowController& window)
    {
        shelltest::chooseFromMenuBar(window, QStringLiteral("accountMenu"), QStringLiteral("signOutAction"));
        ASSERT_FALSE(AccountManager::sharedInstance().isLoggedIn());
        SyncViewController& sheet = wiring->signInCommands()->sheet();
        if (sheet.isVisible())
            QTest::keyClick(&sheet, Qt::Key_Escape);
    }

    // The calendar's page, once it shows its events, clicked on its title so that it has the keys.
    static void clickIntoTheCalendar(MainWindowController& window, EmbeddedPageView* page)
    {
        ASSERT_TRUE(waitForScript(page, QStringLiteral("document.querySelector('a.fc-event')")));
        QApplication::setActiveWindow(&window);
        const QPoint title = elementRect(page, QStringLiteral(".fc-toolbar-title")).center();
        QTest::mouseClick(pagetest::inputTarget(page), Qt::LeftButton, {}, title);
        ASSERT_TRUE(testsupport::waitUntil([&] { return page->isAncestorOf(QApplication::focusWidget()); }));
    }

    // A printout's file in the test's own folder: copies of the journey that run side by side each
    // print their own, and the print panel never finds a file there that it would ask to overwrite.
    QString printed(const QString& name) const { return home.file(QStringLiteral("printed-") + name); }

    // Answers the next print panel: the PDF printer, to `path`, and OK.
    static void answerPrintPanel(const QString& path)
    {
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"))) {
                for (int index = 0; index < printers->count(); ++index)
                    if (printers->itemText(index).contains(QLatin1String("PDF")))
                        printers->setCurrentIndex(index);
            }
            auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            if (file)
                file->setText(path);
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        poll->start(20);
    }

    // What a save panel proposed and whether it was answered.
    struct SavePanelSeen
    {
        QString proposedName;
        bool answered = false;
    };
    using SavePanelAnswer = std::shared_ptr<SavePanelSeen>;

    // Answers the next save panel: `path` typed into its name field and Return pressed, or a click
    // on Cancel when there is none. The answer keeps the name the panel proposed.
    static SavePanelAnswer answerSavePanel(const std::optional<QString>& path)
    {
        auto seen = std::make_shared<SavePanelSeen>();
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, path, seen] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name || !dialog->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            seen->proposedName = name->text();
            seen->answered = true;
            if (!path) {
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
                if (cancel)
                    QTest::mouseClick(cancel, Qt::LeftButton);
                else
                    ADD_FAILURE() << "the save panel has no Cancel button";
                return;
            }
            name->setText(*path);
            QTest::keyClick(name, Qt::Key_Return);
        });
        poll->start(20);
        return seen;
    }

    // A press and a release where the pointer rests.
    static void click(EmbeddedPageView* page, const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      Qt::MouseButton button = Qt::LeftButton)
    {
        QWidget* target = pagetest::inputTarget(page);
        const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)),
                              type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
            QApplication::sendEvent(target, &event);
            testsupport::spinEventLoop(std::chrono::milliseconds(20));
        };
        send(QEvent::MouseMove, Qt::NoButton);
        send(QEvent::MouseButtonPress, button);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }

    // Marks the link of the list `list` whose text is `name` with the id `id` once the page shows it,
    // and scrolls it into sight as a person would.
    static bool markLink(EmbeddedPageView* page, const QString& list, const QString& name, const QString& id)
    {
        return waitForScript(page, QStringLiteral("(() => { const link = [...document.querySelectorAll('%1 a')]"
                                                  ".find(a => a.innerText === '%2'); if (!link) return false; link.id = '%3';"
                                                  " link.scrollIntoView({block: 'center'}); return true; })()")
                                       .arg(list, name, id))
            && waitForSettled(page, QLatin1Char('#') + id);
    }

    // Two presses and releases where the pointer rests, as a person's double click.
    static void doubleClick(EmbeddedPageView* page, const QPoint& at)
    {
        QWidget* target = pagetest::inputTarget(page);
        ulong time = 1000;
        const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
            event.setTimestamp(time += 20);
            QApplication::sendEvent(target, &event);
            testsupport::spinEventLoop(std::chrono::milliseconds(20));
        };
        send(QEvent::MouseMove, Qt::NoButton);
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }

    fakeserver::FakeSyncServer server;
    qint64 lastIdd = 6;
    SeededItem review;
    SeededItem trip;
    std::unique_ptr<QWidget> conversationWindow;
    // For a journey that lets ten minutes pass; it outlives the program, which the fixture ends.
    LongWaitsHeldScheduler longWaits{std::chrono::seconds(QXCalendarController::kReleaseSeconds)};
};

TEST_F(EmbeddedPagesJourneyTest, MoveStretchReportAndCommentEndUpInTheStoreAndOnTheServer)
{
    MainWindowController& window = startInLargeWindow();
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().collaborationEnabled(); }));
    TODOList* home = TODOList::findWithID(kHome, document().managedObjectContext());
    ASSERT_NE(home, nullptr);
    window.selectProject(home);
    MainWindowPages& pages = MainWindowPages::of(window);
    // Nothing of the pages runs before a page is shown.
    EXPECT_FALSE(pages.hasCalendar());
    EXPECT_FALSE(pages.hasGantt());

    // The project's calendar: the item moves three days on with the mouse.
    auto* modes = window.findChild<QTabBar*>(QStringLiteral("totalViewSegmentedControl"));
    ASSERT_NE(modes, nullptr);
    clickTab(modes, QStringLiteral("Calendar"));
    ASSERT_TRUE(window.isShowingCalendar());
    EXPECT_EQ(pages.calendar().representedObject(), QList<TODOList*>{home});
    EmbeddedPageView* calendarPage = pages.calendar().calendar().webView();
    const QString reviewEvent = eventOf(review);
    ASSERT_TRUE(waitForScript(calendarPage, QStringLiteral("document.querySelector('%1')").arg(reviewEvent)));
    ASSERT_TRUE(waitForSettled(calendarPage, reviewEvent));
    drag(calendarPage, elementRect(calendarPage, reviewEvent).center(),
         elementRect(calendarPage, QStringLiteral("td.fc-daygrid-day[data-date=\"%1\"]")
                                       .arg(thisMonth(13, 0).date().toString(Qt::ISODate)))
             .center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return item(review)->dueDate() == thisMonth(13, 9, 30); }));
    // The window marks the edit and the sync engine sends it a moment later. (A comment changes the
    // item on the server too: an edit still unsent then would wait for the next round of sends.)
    ASSERT_TRUE(testsupport::waitUntil([&] { return serverDate(review, "dueDate") == thisMonth(13, 9, 30); }, 20s));

    // The Gantt chart of the project: the trip's bar is stretched by two days at its right end.
    clickTab(modes, QStringLiteral("Gantt"));
    ASSERT_TRUE(window.isShowingGantt());
    GanttViewController& gantt = pages.gantt();
    EXPECT_EQ(gantt.mode(), GanttViewController::ProjectMode);
    EXPECT_EQ(gantt.representedObject(), home);
    EmbeddedPageView* ganttPage = gantt.webView();
    ASSERT_TRUE(waitForScript(ganttPage, QStringLiteral("document.querySelectorAll('.bar-wrapper').length === 2")));
    const QString tripBar = ganttBarOf(ganttPage, QStringLiteral("Plan trip"));
    ASSERT_TRUE(waitForSettled(ganttPage, tripBar + QStringLiteral(" .bar")));
    const QRect handle = elementRect(ganttPage, tripBar + QStringLiteral(" .handle.right"));
    const double dayWidth = elementRect(ganttPage, tripBar + QStringLiteral(" .bar")).width() / 2.0;
    ASSERT_FALSE(handle.isEmpty());
    drag(ganttPage, handle.center(), handle.center() + QPoint(qRound(2 * dayWidth), 0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return item(trip)->dueDate() == fromToday(5, 18); }))
        << item(trip)->dueDate().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(item(trip)->startDate(), fromToday(2, 0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return serverDate(trip, "dueDate") == fromToday(5, 18); }, 20s));

    // The reports, from the choices beside the project list. The View menu opens them on the
    // server's site only while they show, as does the button above them.
    shelltest::OpenedLinks browser;
    EXPECT_EQ(shelltest::clickMenuBarCommand(window, QStringLiteral("viewMenu"), QStringLiteral("openReportsInBrowserAction")),
              QStringLiteral("openReportsInBrowserAction cannot be chosen now"));
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {},
                      choices->visualRect(choices->model()->index(MainWindowController::ReportsView, 0)).center());
    ASSERT_TRUE(window.isShowingReports());
    ASSERT_TRUE(waitForScript(pages.reports().webView(),
                              QStringLiteral("/^\\d+ project/.test(document.getElementById('subtitle')?.innerText)")));
    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("openReportsInBrowserAction"));
    auto* openInBrowser = pages.reports().findChild<QToolButton*>(QStringLiteral("reportsOpenInBrowserButton"));
    ASSERT_NE(openInBrowser, nullptr);
    ASSERT_TRUE(openInBrowser->isVisible());
    QTest::mouseClick(openInBrowser, Qt::LeftButton);
    const QString reportsPage = server.baseUrl().resolved(QUrl(QStringLiteral("/reports"))).toString();
    EXPECT_EQ(browser.links, (QStringList{reportsPage, reportsPage}));
    // On a desktop whose browser cannot be started, the menu command and the button both say so.
    const qsizetype alertsBefore = alerts.shown.size();
    delegate->setOpenUrl([](const QUrl&) { return false; });
    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("openReportsInBrowserAction"));
    QTest::mouseClick(openInBrowser, Qt::LeftButton);
    ASSERT_EQ(alerts.shown.size(), alertsBefore + 2);
    for (const Alert& refusal : alerts.shown.mid(alertsBefore)) {
        EXPECT_EQ(refusal.style, Alert::Style::Warning);
        EXPECT_EQ(refusal.informativeText, QStringLiteral("We couldn't open the URL. Please make sure you're signed in, "
                                                          "and with internet connectivity."));
    }
    delegate->setOpenUrl(&DesktopLinks::open);

    // A comment in the moved item's conversation: Shift+Return breaks the line, Return sends.
    ItemConversation* conversation = newItemConversation(window);
    conversationWindow = std::make_unique<QWidget>();
    (new QHBoxLayout(conversationWindow.get()))->addWidget(conversation->widget());
    conversationWindow->resize(360, 600);
    conversationWindow->show();
    conversation->setItem(item(review));
    auto* chatPage = conversation->widget()->findChild<EmbeddedPageView*>();
    ASSERT_NE(chatPage, nullptr);
    ASSERT_TRUE(waitForScript(chatPage, QStringLiteral("window.reloadComments && document.querySelector('.note')")));
    auto* input = conversation->widget()->findChild<QTextEdit*>();
    ASSERT_NE(input, nullptr);
    conversation->gotoCommentInput();
    QTest::keyClicks(input, QStringLiteral("Moved to the 13th,"));
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(input, QStringLiteral("see you there "));
    // The emoji button opens the palette; the arrow walks to the second emoji and Return types it.
    auto* emojiButton = conversation->widget()->findChild<QToolButton*>(QStringLiteral("emojiButton"));
    ASSERT_NE(emojiButton, nullptr);
    QTest::mouseClick(emojiButton, Qt::LeftButton);
    auto* palette = conversation->widget()->findChild<EmojiPalette*>();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return palette->isVisible(); }));
    QTest::keyClick(palette->buttons().first(), Qt::Key_Right);
    QTest::keyClick(palette->buttons().at(1), Qt::Key_Return);
    EXPECT_FALSE(palette->isVisible());
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server.comments().objects().isEmpty(); }, 10s));
    EXPECT_TRUE(input->toPlainText().isEmpty());

    // The team feed, opened from the View menu, shows it.
    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("showTeamFeedAction"));
    ASSERT_TRUE(window.isShowingFeed());
    auto* feed = window.findChild<FeedViewController*>();
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(waitForScript(feed->webView(), QStringLiteral("document.body.innerText.includes('see you there')")));

    // The store and the server hold both edits and the comment.
    EXPECT_EQ(serverDate(review, "dueDate"), thisMonth(13, 9, 30));
    EXPECT_EQ(serverDate(trip, "dueDate"), fromToday(5, 18));
    EXPECT_EQ(item(review)->dueDate(), thisMonth(13, 9, 30));
    EXPECT_EQ(item(trip)->dueDate(), fromToday(5, 18));
    EXPECT_EQ(serverDate(trip, "startDate"), fromToday(2, 0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return item(review)->edited_since() == 0 && item(trip)->edited_since() == 0; }));
    const QJsonObject comment = server.comments().objects().first();
    EXPECT_EQ(comment.value("text").toString(), QStringLiteral("Moved to the 13th,\nsee you there \U0001F603"));
    EXPECT_EQ(comment.value("item").toString(), QStringLiteral("/api/v1/item/%1/").arg(review.serverID));

    testsupport::spinEventLoop(300ms);
    const QString artifacts = testsupport::artifactsDirectory();
    QDir().mkpath(artifacts);
    EXPECT_TRUE(window.grab().save(artifacts + QStringLiteral("/embedded-pages-journey.png")));
    EXPECT_TRUE(conversationWindow->grab().save(artifacts + QStringLiteral("/embedded-pages-journey-conversation.png")));
}

// The row above the calendar: the page's projects panel, the moves through time, the three views
// and the reload, each clicked (or pressed with the keyboard) as a person would, each view change
// recorded as the calendar's mode.
TEST_F(EmbeddedPagesJourneyTest, TheCalendarsCommandRowDrivesThePageAndRecordsItsMode)
{
    MainWindowController& window = startInLargeWindow();
    RecordedEvents events(home.file(QStringLiteral("events.log")));
    TODOList* homeProject = TODOList::findWithID(kHome, document().managedObjectContext());
    ASSERT_NE(homeProject, nullptr);
    window.selectProject(homeProject);
    clickTab(window.findChild<QTabBar*>(QStringLiteral("totalViewSegmentedControl")), QStringLiteral("Calendar"));
    ASSERT_TRUE(window.isShowingCalendar());
    CalendarViewController& calendar = MainWindowPages::of(window).calendar();
    EmbeddedPageView* page = calendar.calendar().webView();
    ASSERT_TRUE(waitForScript(page, QStringLiteral("document.querySelector('.fc-dayGridMonth-view')")));

    const auto button = [&](const char* name) {
        auto* found = calendar.findChild<QToolButton*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        EXPECT_TRUE(found && found->isVisible()) << name;
        return found;
    };
    const auto title = [&] { return evaluate(page, QStringLiteral("document.querySelector('.fc-toolbar-title').innerText")).toString(); };

    struct ViewCase
    {
        const char* button;
        const char* shownView;
    };
    for (const ViewCase& step : {ViewCase{"calendarWeekButton", ".fc-timeGridWeek-view"},
                                 ViewCase{"calendarDayButton", ".fc-timeGridDay-view"},
                                 ViewCase{"calendarMonthButton", ".fc-dayGridMonth-view"}}) {
        QTest::mouseClick(button(step.button), Qt::LeftButton);
        EXPECT_TRUE(waitForScript(page, QStringLiteral("document.querySelector('%1')").arg(QLatin1String(step.shownView))))
            << step.button;
    }

    // Earlier and later months, and back to today's with the keyboard.
    const QString thisMonthTitle = title();
    QTest::mouseClick(button("calendarNextButton"), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return title() != thisMonthTitle; }));
    QTest::mouseClick(button("calendarPrevButton"), Qt::LeftButton);
    QTest::mouseClick(button("calendarPrevButton"), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !title().isEmpty() && title() != thisMonthTitle; }));
    QToolButton* today = button("calendarTodayButton");
    today->setFocus();
    QTest::keyClick(today, Qt::Key_Space);
    EXPECT_TRUE(testsupport::waitUntil([&] { return title() == thisMonthTitle; }));

    // The projects panel of the page opens and closes.
    QTest::mouseClick(button("calendarProjectsButton"), Qt::LeftButton);
    EXPECT_TRUE(waitForScript(page, QStringLiteral("!document.getElementById('projectsMenu').hidden")));
    QTest::mouseClick(button("calendarProjectsButton"), Qt::LeftButton);
    EXPECT_TRUE(waitForScript(page, QStringLiteral("document.getElementById('projectsMenu').hidden")));

    // The reload loads the page anew and draws the project's items again.
    evaluate(page, QStringLiteral("window.loadedBefore = true"));
    QTest::mouseClick(button("calendarReloadButton"), Qt::LeftButton);
    EXPECT_TRUE(waitForScript(page, QStringLiteral("window.loadedBefore === undefined && document.querySelector('a.fc-event')")));

    EXPECT_EQ(events.described().filter(QStringLiteral("Calendar Mode")),
              QStringList({"Calendar Mode Mode=week", "Calendar Mode Mode=day", "Calendar Mode Mode=month",
                           "Calendar Mode Mode=next", "Calendar Mode Mode=prev", "Calendar Mode Mode=prev",
                           "Calendar Mode Mode=today", "Calendar Mode Mode=projectsMenu",
                           "Calendar Mode Mode=projectsMenu"}));
}

// A click on the calendar's item and a click on the feed's item link each select that item in the
// window's quadrants.
TEST_F(EmbeddedPagesJourneyTest, TheItemLinksOfTheCalendarAndTheFeedSelectTheirItems)
{
    commentOnTheReview(QStringLiteral("Budget looks fine"));
    MainWindowController& window = startInLargeWindow();
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().collaborationEnabled(); }));
    window.selectProject(TODOList::findWithID(kHome, document().managedObjectContext()));
    MainWindowPages& pages = MainWindowPages::of(window);
    auto* modes = window.findChild<QTabBar*>(QStringLiteral("totalViewSegmentedControl"));
    ASSERT_NE(modes, nullptr);

    // The calendar: the review's event clicked.
    clickTab(modes, QStringLiteral("Calendar"));
    ASSERT_TRUE(window.isShowingCalendar());
    EmbeddedPageView* calendarPage = pages.calendar().calendar().webView();
    const QString reviewEvent = eventOf(review);
    ASSERT_TRUE(waitForScript(calendarPage, QStringLiteral("document.querySelector('%1')").arg(reviewEvent)));
    ASSERT_TRUE(waitForSettled(calendarPage, reviewEvent));
    ASSERT_NE(onlySelectedName(window), review.name);
    click(calendarPage, elementRect(calendarPage, reviewEvent).center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return onlySelectedName(window) == review.name; }));

    // The team feed, from the View menu: the comment's item link clicked, while another item is
    // selected.
    window.controllerForQuadrant(0)->clearSelection();
    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("showTeamFeedAction"));
    ASSERT_TRUE(window.isShowingFeed());
    auto* feed = window.findChild<FeedViewController*>();
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(waitForScript(feed->webView(), QStringLiteral("document.querySelector('a.object')")));
    ASSERT_TRUE(waitForSettled(feed->webView(), QStringLiteral("a.object")));
    click(feed->webView(), elementRect(feed->webView(), QStringLiteral("a.object")).center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return onlySelectedName(window) == review.name; }));
}

// The links inside a comment of the feed: a link to one of the sync server's items selects that item
// in the window, web and mail addresses go to the desktop's programs, and the feed page stays where
// it is throughout.
TEST_F(EmbeddedPagesJourneyTest, TheFeedsCommentLinksSelectTheServersItemsAndOpenTheRestOnTheDesktop)
{
    shelltest::OpenedLinks desktop({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")});
    const QString tripLink = server.baseUrl().toString() + QStringLiteral("/native/api/v1/item/%1/").arg(trip.serverID);
    const QString webLink = QStringLiteral("https://example.org/venues");
    const QString mailLink = QStringLiteral("mailto:sam@example.com");
    commentOnTheReview(QStringLiteral("Venues: %1 ask %2 before %3").arg(webLink, mailLink, tripLink));
    MainWindowController& window = startInLargeWindow();
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().collaborationEnabled(); }));
    shelltest::clickProject(window, QStringLiteral("Home"));
    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("showTeamFeedAction"));
    auto* feed = window.findChild<FeedViewController*>();
    ASSERT_NE(feed, nullptr);
    EmbeddedPageView* page = feed->webView();
    const auto clickLink = [&](const QString& link, const char* id) {
        ASSERT_TRUE(markLink(page, QStringLiteral(".comment .text"), link, QLatin1String(id))) << link.toStdString();
        click(page, elementRect(page, QLatin1Char('#') + QLatin1String(id)).center());
    };
    window.controllerForQuadrant(0)->clearSelection();
    clickLink(tripLink, "tripLink");
    const QString feedAddress = evaluate(page, QStringLiteral("location.href")).toString();
    EXPECT_TRUE(feedAddress.endsWith(QLatin1String("/qxchat/feed"))) << feedAddress.toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return onlySelectedName(window) == trip.name; }));
    clickLink(webLink, "webLink");
    clickLink(mailLink, "mailLink");
    EXPECT_TRUE(testsupport::waitUntil([&] { return desktop.links.size() == 2; }));
    EXPECT_EQ(desktop.links, QStringList({webLink, mailLink})) << "the server's item link stays in the program";
    EXPECT_EQ(onlySelectedName(window), trip.name);
    EXPECT_EQ(evaluate(page, QStringLiteral("location.href")).toString(), feedAddress);
    EXPECT_TRUE(waitForScript(page, QStringLiteral("document.querySelector('#tripLink') !== null")));
}

// A link opened in a new window (clicked with Ctrl held) goes where a plain click on it goes: a web
// address in the conversation and in the feed to the desktop's browser, the calendar's item to the
// window's selection.
TEST_F(EmbeddedPagesJourneyTest, LinksOpenedInANewWindowGoWhereTheirPlainClickGoes)
{
    shelltest::OpenedLinks desktop({QStringLiteral("http"), QStringLiteral("https")});
    const QString webLink = QStringLiteral("https://example.org/venues");
    commentOnTheReview(QStringLiteral("Venues: %1").arg(webLink));
    EmbeddedPageView* conversation = startWithTheReviewsConversation();
    ASSERT_NE(conversation, nullptr);
    MainWindowController& window = *wiring->window();
    const auto ctrlClickLink = [&](EmbeddedPageView* page, const char* id) {
        ASSERT_TRUE(markLink(page, QStringLiteral(".comment .text"), webLink, QLatin1String(id)));
        click(page, elementRect(page, QLatin1Char('#') + QLatin1String(id)).center(), Qt::ControlModifier);
    };

    ctrlClickLink(conversation, "conversationLink");
    ASSERT_TRUE(testsupport::waitUntil([&] { return desktop.links.size() == 1; }, 10s));
    EXPECT_EQ(desktop.links.last(), webLink);

    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("showTeamFeedAction"));
    auto* feed = window.findChild<FeedViewController*>();
    ASSERT_NE(feed, nullptr);
    ctrlClickLink(feed->webView(), "feedLink");
    ASSERT_TRUE(testsupport::waitUntil([&] { return desktop.links.size() == 2; }, 10s));
    EXPECT_EQ(desktop.links.last(), webLink);

    EmbeddedPageView* calendar = showHomesCalendar(window);
    ASSERT_NE(calendar, nullptr) << "Home's calendar shows";
    const QString reviewEvent = eventOf(review);
    ASSERT_TRUE(waitForScript(calendar, QStringLiteral("document.querySelector('%1')").arg(reviewEvent)));
    ASSERT_TRUE(waitForSettled(calendar, reviewEvent));
    window.controllerForQuadrant(0)->clearSelection();
    ASSERT_NE(onlySelectedName(window), review.name);
    click(calendar, elementRect(calendar, reviewEvent).center(), Qt::ControlModifier);
    EXPECT_TRUE(testsupport::waitUntil([&] { return onlySelectedName(window) == review.name; }));
    EXPECT_EQ(desktop.links.size(), 2);
}

// An item clicked in the calendar and moved to the trash from the Item menu leaves the calendar at
// once, without the page being drawn anew; the other item stays.
TEST_F(EmbeddedPagesJourneyTest, AnItemTrashedFromTheCalendarLeavesThePage)
{
    MainWindowController& window = startInLargeWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    RecordedEvents events(home.file(QStringLiteral("events.log")));
    EmbeddedPageView* page = showHomesCalendar(window);
    ASSERT_NE(page, nullptr) << "Home's calendar shows";
    ASSERT_TRUE(waitForScript(page, QStringLiteral("document.querySelector('%1') && document.querySelector('%2')")
                                        .arg(eventOf(review), eventOf(trip))));
    ASSERT_TRUE(waitForSettled(page, eventOf(review)));
    evaluate(page, QStringLiteral("window.drawnBefore = true"));
    click(page, elementRect(page, eventOf(review)).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return onlySelectedName(window) == review.name; }));

    shelltest::chooseFromMenuBar(window, QStringLiteral("itemMenu"), QStringLiteral("moveToTrashAction"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return item(review)->isTrashed(); }));
    EXPECT_TRUE(waitForScript(page, QStringLiteral("document.querySelector('%1') === null").arg(eventOf(review))));
    EXPECT_TRUE(waitForScript(page, QStringLiteral("document.querySelector('%1') !== null").arg(eventOf(trip))));
    EXPECT_EQ(evaluate(page, QStringLiteral("window.drawnBefore === true")).toBool(), true) << "the page was not loaded anew";
    EXPECT_EQ(events.described().filter(QStringLiteral("Delete Item Origin=")), QStringList{"Delete Item Origin=Calendar"});
}

// The calendar left for another view gives back its page's memory after ten minutes away: the page
// is loaded anew behind the other view, and the calendar shows the project's items again when the
// user comes back later. Back within the ten minutes, the page stays as it was.
TEST_F(EmbeddedPagesJourneyTest, TheCalendarLeftForTenMinutesLoadsItsPageAnew)
{
    constexpr std::chrono::seconds kTenMinutes{QXCalendarController::kReleaseSeconds};
    LongWaitsHeldScheduler& scheduler = longWaits;
    MainWindowController& window = startInLargeWindow([&](MainWindowWiring& wiring) { wiring.setScheduler(scheduler); });
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EmbeddedPageView* page = showHomesCalendar(window);
    ASSERT_NE(page, nullptr) << "Home's calendar shows";
    auto* modes = window.findChild<QTabBar*>(QStringLiteral("totalViewSegmentedControl"));
    ASSERT_NE(modes, nullptr);
    const QString reviewEvent = eventOf(review);
    ASSERT_TRUE(waitForScript(page, QStringLiteral("document.querySelector('%1') !== null").arg(reviewEvent)));
    evaluate(page, QStringLiteral("window.loadedBefore = true"));

    // Away and back within the ten minutes.
    clickTab(modes, QStringLiteral("Quadrants"));
    ASSERT_TRUE(window.isShowingQuadrants());
    EXPECT_EQ(scheduler.heldCount(kTenMinutes), 1);
    clickTab(modes, QStringLiteral("Calendar"));
    ASSERT_TRUE(window.isShowingCalendar());
    scheduler.passLongWait(kTenMinutes);
    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_TRUE(evaluate(page, QStringLiteral("window.loadedBefore === true")).toBool()) << "the page was loaded anew";

    // Away for ten minutes: the page loads anew behind the quadrants.
    clickTab(modes, QStringLiteral("Quadrants"));
    ASSERT_TRUE(window.isShowingQuadrants());
    ASSERT_EQ(scheduler.heldCount(kTenMinutes), 1);
    scheduler.passLongWait(kTenMinutes);
    QXCalendarController& calendar = MainWindowPages::of(window).calendar().calendar();
    EXPECT_TRUE(waitForScript(page, QStringLiteral("window.loadedBefore === undefined")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !calendar.isLoading(); }, 20s));
    clickTab(modes, QStringLiteral("Calendar"));
    ASSERT_TRUE(window.isShowingCalendar());
    EXPECT_TRUE(waitForScript(page, QStringLiteral("document.querySelector('%1') !== null").arg(reviewEvent)));
}

// The reports left for another view give back their page's memory after ten minutes away, and show
// the overdue items again when the user comes back.
TEST_F(EmbeddedPagesJourneyTest, TheReportsLeftForTenMinutesLoadTheirPageAnew)
{
    constexpr std::chrono::seconds kTenMinutes{HostedPageController::kReleaseSeconds};
    LongWaitsHeldScheduler& scheduler = longWaits;
    MainWindowController& window = startInLargeWindow([&](MainWindowWiring& wiring) { wiring.setScheduler(scheduler); });
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    shelltest::clickView(window, MainWindowController::ReportsView);
    ASSERT_TRUE(window.isShowingReports());
    const QPointer<EmbeddedPageView> first = MainWindowPages::of(window).reports().webView();
    ASSERT_TRUE(waitForScript(first, QStringLiteral("document.getElementById('overdue') !== null")));

    shelltest::clickProject(window, QStringLiteral("Home"));
    ASSERT_TRUE(window.isShowingQuadrants());
    ASSERT_GE(scheduler.heldCount(kTenMinutes), 1);
    scheduler.passLongWait(kTenMinutes);
    EXPECT_TRUE(testsupport::waitUntil([&] { return first.isNull(); })) << "the page's memory is given back";

    shelltest::clickView(window, MainWindowController::ReportsView);
    ASSERT_TRUE(window.isShowingReports());
    EmbeddedPageView* again = MainWindowPages::of(window).reports().webView();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(waitForScript(again, QStringLiteral("document.getElementById('overdue') !== null")));
}

// The project's analytics, from the tab above the quadrants, show the project to the signed-in
// user; a click on an overdue item there selects it in the quadrants (the page asks for a new
// window, which the program never opens). The reports' overdue link selects its item the same way.
TEST_F(EmbeddedPagesJourneyTest, TheOverdueLinksOfTheAnalyticsAndTheReportsSelectTheirItems)
{
    SeededItem invoice;
    saveStore(kEmail, [&](MyDocument& store) {
        invoice = storedItem(store, TODOList::findWithID(kHome, store.managedObjectContext()),
                             QStringLiteral("Pay invoice"), fromToday(-2, 9), {});
    });
    server.setUser({{"email", kEmail}, {"username", "tester"}, {"full_name", "Tess Tester"}});
    MainWindowController& window = startInLargeWindow();
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    window.selectProject(TODOList::findWithID(kHome, document().managedObjectContext()));
    MainWindowPages& pages = MainWindowPages::of(window);

    clickTab(window.findChild<QTabBar*>(QStringLiteral("totalViewSegmentedControl")), QStringLiteral("Analytics"));
    ASSERT_TRUE(window.isShowingAnalytics());
    EmbeddedPageView* analytics = pages.analytics().webView();
    ASSERT_TRUE(waitForScript(analytics, QStringLiteral("document.getElementById('projectName')?.innerText === 'Home'")));
    EXPECT_TRUE(waitForScript(analytics, QStringLiteral("document.getElementById('subtitle').innerText.startsWith('3 items · Tess Tester')")))
        << evaluate(analytics, QStringLiteral("document.getElementById('subtitle').innerText")).toString().toStdString();
    ASSERT_TRUE(markLink(analytics, QStringLiteral("#overdue"), invoice.name, QStringLiteral("invoiceLink")));
    window.controllerForQuadrant(0)->clearSelection();
    click(analytics, elementRect(analytics, QStringLiteral("#invoiceLink")).center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return onlySelectedName(window) == invoice.name; }));

    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {},
                      choices->visualRect(choices->model()->index(MainWindowController::ReportsView, 0)).center());
    ASSERT_TRUE(window.isShowingReports());
    EmbeddedPageView* reports = pages.reports().webView();
    ASSERT_TRUE(markLink(reports, QStringLiteral("#overdue"), invoice.name, QStringLiteral("invoiceLink")));
    window.controllerForQuadrant(0)->clearSelection();
    click(reports, elementRect(reports, QStringLiteral("#invoiceLink")).center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return onlySelectedName(window) == invoice.name; }));
}

// The team feed loads anew for whoever is signed in: signed out from the Account menu while it
// shows, it no longer shows the colleague's comment.
TEST_F(EmbeddedPagesJourneyTest, TheFeedLetsGoOfTheCommentsOnceTheUserSignsOut)
{
    commentOnTheReview(QStringLiteral("Budget looks fine"));
    MainWindowController& window = startInLargeWindow();
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().collaborationEnabled(); }));
    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("showTeamFeedAction"));
    auto* feed = window.findChild<FeedViewController*>();
    ASSERT_NE(feed, nullptr);
    EmbeddedPageView* page = feed->webView();
    ASSERT_TRUE(waitForScript(page, QStringLiteral("document.querySelector('.comment') !== null")));
    evaluate(page, QStringLiteral("window.loadedBefore = true"));

    ASSERT_NO_FATAL_FAILURE(signOut(window));
    EXPECT_TRUE(window.isShowingFeed());
    EXPECT_TRUE(waitForScript(page, QStringLiteral("window.loadedBefore === undefined")));
    EXPECT_TRUE(waitForScript(page, QStringLiteral("document.querySelector('.comment') === null")));
}

// The reports load anew for whoever is signed in: signed out from the Account menu while they show,
// they ask for a sign-in in their place.
TEST_F(EmbeddedPagesJourneyTest, TheReportsAskForASignInOnceTheUserSignsOut)
{
    MainWindowController& window = startInLargeWindow();
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    shelltest::clickView(window, MainWindowController::ReportsView);
    ASSERT_TRUE(window.isShowingReports());
    EmbeddedPageView* reports = MainWindowPages::of(window).reports().webView();
    ASSERT_TRUE(waitForScript(reports, QStringLiteral("document.getElementById('overdue') !== null")));

    ASSERT_NO_FATAL_FAILURE(signOut(window));
    EXPECT_TRUE(window.isShowingReports());
    EXPECT_TRUE(waitForScript(reports, QStringLiteral("document.querySelector('h1')?.innerText === 'Login Required'")));
    EXPECT_TRUE(waitForScript(reports, QStringLiteral("document.getElementById('overdue') === null")));
}

// While the Gantt chart or the calendar shows, the keys of a quadrant's Add Item open the page's
// form for a new item: its name typed and Return pressed, the item is in that quadrant of the
// project with the page's dates, here and on the server, and the page shows it.
TEST_F(EmbeddedPagesJourneyTest, TheKeysOfAQuadrantsAddItemAddAnItemThroughTheGanttChartAndTheCalendar)
{
    MainWindowController& window = startInLargeWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    TODOList* home = TODOList::findWithID(kHome, document().managedObjectContext());
    window.selectProject(home);
    auto* modes = window.findChild<QTabBar*>(QStringLiteral("totalViewSegmentedControl"));
    const auto stored = [&](const QString& name) -> TODOItem* {
        for (TODOItem* item : TODOList::findWithID(kHome, document().managedObjectContext())->contains())
            if (item->name() == name)
                return item;
        return nullptr;
    };
    const auto onServer = [&](const QString& name) -> std::optional<QJsonObject> {
        for (const QJsonObject& object : server.items().objects())
            if (object.value(QStringLiteral("name")).toString() == name)
                return object;
        return std::nullopt;
    };
    const auto typeIntoPage = [](EmbeddedPageView* page, const QString& text) {
        QWidget* input = pagetest::inputTarget(page);
        QTest::keyClicks(input, text);
        QTest::keyClick(input, Qt::Key_Return);
    };
    const QDate today = QDate::currentDate();

    struct AddCase
    {
        QString tab;
        Qt::Key key;
        int quadrant;
        QString name;
        QDateTime start;
        QDateTime due;
    };
    const QList<AddCase> cases{
        {QStringLiteral("Gantt"), Qt::Key_2, 1, QStringLiteral("Order tiles"), QDateTime(today, QTime(0, 0)),
         QDateTime(today, QTime(23, 59, 59))},
        {QStringLiteral("Calendar"), Qt::Key_3, 2, QStringLiteral("Call the tiler"), QDateTime(), QDateTime(today, QTime(0, 0))},
    };
    for (const AddCase& step : cases) {
        SCOPED_TRACE(step.tab.toStdString());
        clickTab(modes, step.tab);
        MainWindowPages& pages = MainWindowPages::of(window);
        EmbeddedPageView* page = step.tab == QLatin1String("Gantt") ? pages.gantt().webView() : pages.calendar().calendar().webView();
        ASSERT_TRUE(waitForScript(page, QStringLiteral("document.getElementById('newItemForm')")));
        // The chart and the calendar show the project's items before a new one is asked for.
        ASSERT_TRUE(waitForScript(page, QStringLiteral("document.body.innerText.includes('Plan trip')")));
        // The page stays: the keyboard, in the page shown before, was not passed on to the choices
        // list, which would have shown the inbox.
        ASSERT_TRUE(step.tab == QLatin1String("Gantt") ? window.isShowingGantt() : window.isShowingCalendar());
        QTest::keyClick(QApplication::focusWidget(), step.key, Qt::ControlModifier);
        ASSERT_TRUE(waitForScript(page, QStringLiteral("!document.getElementById('newItemForm').hidden"
                                                       " && document.activeElement === document.getElementById('newItemName')")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return page->isAncestorOf(QApplication::focusWidget()) || page->hasFocus(); }));
        typeIntoPage(page, step.name);
        ASSERT_TRUE(testsupport::waitUntil([&] { return stored(step.name) != nullptr; }));
        TODOItem* added = stored(step.name);
        EXPECT_EQ(added->quadrant(), step.quadrant);
        EXPECT_EQ(added->dueDate(), step.due);
        if (step.start.isValid()) {
            EXPECT_EQ(added->startDate(), step.start);
        }
        EXPECT_TRUE(waitForScript(page, QStringLiteral("document.getElementById('newItemForm').hidden"
                                                       " && document.body.innerText.includes('%1')").arg(step.name)));
        ASSERT_TRUE(testsupport::waitUntil([&] { return onServer(step.name).has_value(); }, 20s));
        EXPECT_EQ(onServer(step.name)->value(QStringLiteral("quadrant")).toInt(), step.quadrant);
        EXPECT_EQ(onServer(step.name)->value(QStringLiteral("dueDate")).toInteger(), step.due.toSecsSinceEpoch());
    }
}

// Undo and Redo chosen from the Edit menu act where the keys are, as the keys themselves would:
// on the title being typed into a new quadrant row, on the calendar page's field, on the item's
// notes and on the comment being written in its conversation; and while none of them has the keys
// (the quadrant's rows, the conversation's page or the reports' page have them) on the store's last
// step, a star given from the Item menu. Opening the menu neither ends the row being typed nor
// takes its keys.
TEST_F(EmbeddedPagesJourneyTest, TheEditMenusUndoAndRedoGoToTheTypingThatHasTheKeysBeforeTheStore)
{
    MainWindowController& window = startInLargeWindow({}, ItemPanel::Shown);
    ASSERT_TRUE(testsupport::waitUntil([] {
        return QXRestManager::sharedInstance().isOn() && QXRestManager::sharedInstance().collaborationEnabled();
    }));
    shelltest::clickProject(window, QStringLiteral("Home"));
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(quadrant, nullptr);
    auto* modes = window.findChild<QTabBar*>(QStringLiteral("totalViewSegmentedControl"));
    ASSERT_NE(modes, nullptr);
    const auto clickTheReview = [&] {
        const auto row = [&] { return int(quadrant->itemsArrayController().arrangedObjects().indexOf(item(review))); };
        ASSERT_TRUE(testsupport::waitUntil([&] { return row() >= 0; }));
        QTest::mouseClick(quadrant->viewport(), Qt::LeftButton, {},
                          quadrant->visualRect(quadrant->model()->index(row(), QuadrantView::kNameAndDescriptionColumn)).center());
        ASSERT_EQ(onlySelectedName(window), review.name);
    };
    const auto chooseEditCommand = [&](const char* command) {
        shelltest::chooseFromMenuBar(window, QStringLiteral("editMenu"), QLatin1String(command), true);
    };

    // A new row below the first quadrant's rows, its title typed and not yet kept.
    QPointer<QLineEdit> row;
    const auto typeIntoANewRow = [&](const QString& title) {
        QTest::mouseDClick(quadrant->viewport(), Qt::LeftButton, {},
                           QPoint(quadrant->viewport()->width() / 2, quadrant->viewport()->height() - 5));
        ASSERT_TRUE(testsupport::waitUntil([&] {
            row = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return row && quadrant->isAncestorOf(row);
        })) << "no row opened for the title";
        QTest::keyClicks(row, title);
    };
    // The calendar's form for a new item, opened with the keys of the third quadrant's Add, its
    // title typed into the page.
    EmbeddedPageView* calendar = nullptr;
    const auto typeIntoTheCalendar = [&](const QString& title) {
        clickTab(modes, QStringLiteral("Calendar"));
        ASSERT_TRUE(window.isShowingCalendar());
        calendar = MainWindowPages::of(window).calendar().calendar().webView();
        ASSERT_TRUE(waitForScript(calendar, QStringLiteral("document.getElementById('newItemForm')"
                                                           " && document.body.innerText.includes('Plan trip')")));
        // The form takes the keys itself: a click into the page before it could reach the page
        // after the form's field was given them, and take them away again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_3, Qt::ControlModifier);
        ASSERT_TRUE(waitForScript(calendar, QStringLiteral("!document.getElementById('newItemForm').hidden"
                                                           " && document.activeElement === document.getElementById('newItemName')")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return calendar->isAncestorOf(QApplication::focusWidget()); }));
        QTest::keyClicks(pagetest::inputTarget(calendar), title);
    };
    const auto calendarField = [&] {
        return calendar ? evaluate(calendar, QStringLiteral("document.getElementById('newItemName').value")).toString() : QString();
    };
    // The review's notes, opened with a click in the item panel.
    auto* panel = dynamic_cast<ItemViewController*>(&window.itemPanel());
    ASSERT_NE(panel, nullptr);
    SubTaskTextView* notes = panel->notesViewController()->notesTextView();
    const auto typeIntoTheNotes = [&](const QString& title) {
        QTest::mouseClick(panel->notesFilesStack()->notesStackedView(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == notes; })) << "the notes did not open";
        QTest::keyClicks(notes, title);
    };
    // The comment box below the review's conversation, and the conversation's page above it.
    const auto chat = [&] { return window.findChild<ItemChatViewController*>(); };
    const auto typeIntoTheCommentBox = [&](const QString& title) {
        ASSERT_NE(chat(), nullptr);
        QTextEdit* input = chat()->commentInput();
        QTest::mouseClick(input->viewport(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == input; })) << "the comment box has not the keys";
        QTest::keyClicks(input, title);
    };
    // A click on a page, away from its links, gives it the keys.
    const auto clickIntoPage = [&](EmbeddedPageView* page, const QString& ready, const QString& clicked) {
        ASSERT_TRUE(waitForScript(page, ready));
        QApplication::setActiveWindow(&window);
        QTest::mouseClick(pagetest::inputTarget(page), Qt::LeftButton, {}, elementRect(page, clicked).center());
        ASSERT_TRUE(testsupport::waitUntil([&] { return page->isAncestorOf(QApplication::focusWidget()); })) << "the page has not the keys";
    };
    const auto clickIntoTheConversation = [&] {
        ASSERT_NE(chat(), nullptr);
        EmbeddedPageView* page = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] { return (page = chat()->findChild<EmbeddedPageView*>()) != nullptr; }, 10s));
        ASSERT_NO_FATAL_FAILURE(clickIntoPage(page, QStringLiteral("window.reloadComments && document.querySelector('.note')"),
                                              QStringLiteral(".note")));
    };
    const auto clickIntoTheReports = [&] {
        shelltest::clickView(window, MainWindowController::ReportsView);
        ASSERT_TRUE(window.isShowingReports());
        ASSERT_NO_FATAL_FAILURE(clickIntoPage(MainWindowPages::of(window).reports().webView(),
                                              QStringLiteral("/^\\d+ project/.test(document.getElementById('subtitle')?.innerText)"),
                                              QStringLiteral("#subtitle")));
    };

    struct Case
    {
        const char* keys;
        std::function<void(const QString&)> typeInto; // none: nothing is typed, the keys are in the rows or where giveKeys puts them
        std::function<QString()> typed;
        std::function<void()> putAway;
        std::function<void()> giveKeys = {}; // where nothing is typed: puts the keys there
    };
    const QList<Case> cases{
        {"a new row's title", typeIntoANewRow, [&] { return row ? row->text() : QStringLiteral("(the row closed)"); },
         [&] {
             QTest::keyClick(row, Qt::Key_Escape);
             ASSERT_TRUE(testsupport::waitUntil([&] { return !row || !row->isVisible(); }));
         }},
        {"the calendar page's field", typeIntoTheCalendar, calendarField,
         [&] {
             QTest::keyClick(pagetest::inputTarget(calendar), Qt::Key_Escape);
             ASSERT_TRUE(waitForScript(calendar, QStringLiteral("document.getElementById('newItemForm').hidden")));
             clickTab(modes, QStringLiteral("Quadrants"));
             ASSERT_TRUE(window.isShowingQuadrants());
         }},
        {"the item's notes", typeIntoTheNotes, [&] { return notes->toPlainText(); },
         [&] {
             QTest::keyClick(notes, Qt::Key_Escape);
             ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->notesFilesStack()->isNotesOpen(); }));
         }},
        {"the conversation's comment box", typeIntoTheCommentBox, [&] { return chat() ? chat()->commentInput()->toPlainText() : QString(); },
         [] {}},
        {"the conversation's page", {}, {}, [] {}, clickIntoTheConversation},
        {"the reports' page", {}, {},
         [&] {
             shelltest::clickProject(window, QStringLiteral("Home"));
             ASSERT_TRUE(testsupport::waitUntil([&] { return window.isShowingQuadrants(); }));
         },
         clickIntoTheReports},
        {"the first quadrant's rows", {}, {}, [] {}},
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.keys);
        // The store's last step is the review's star, given anew.
        ASSERT_NO_FATAL_FAILURE(clickTheReview());
        if (item(review)->starred())
            shelltest::chooseFromMenuBar(window, QStringLiteral("itemMenu"), QStringLiteral("toggleStarAction"));
        shelltest::chooseFromMenuBar(window, QStringLiteral("itemMenu"), QStringLiteral("toggleStarAction"));
        ASSERT_TRUE(item(review)->starred());
        if (step.giveKeys) {
            ASSERT_NO_FATAL_FAILURE(step.giveKeys());
        }
        const QString title = QStringLiteral("Tiles");
        if (step.typeInto) {
            ASSERT_NO_FATAL_FAILURE(step.typeInto(title));
            ASSERT_TRUE(testsupport::waitUntil([&] { return step.typed() == title; })) << step.typed().toStdString();
        }

        chooseEditCommand("undoAction");
        if (step.typeInto) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return step.typed().isEmpty(); })) << step.typed().toStdString();
            EXPECT_TRUE(item(review)->starred()) << "the star was taken back instead of the typing";
        } else {
            EXPECT_FALSE(item(review)->starred());
        }
        chooseEditCommand("redoAction");
        if (step.typeInto) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return step.typed() == title; })) << step.typed().toStdString();
        }
        EXPECT_TRUE(item(review)->starred());
        ASSERT_NO_FATAL_FAILURE(step.putAway());
    }

    // Once the new row's typing is taken back, the row has nothing left to undo and its adding step
    // is still open: the menu offers no Undo, and the star stays. A second click on the menu's
    // title puts the menu away.
    ASSERT_NO_FATAL_FAILURE(typeIntoANewRow(QStringLiteral("Grout")));
    chooseEditCommand("undoAction");
    ASSERT_TRUE(testsupport::waitUntil([&] { return row && row->text().isEmpty(); }));
    auto* editMenu = window.findChild<QMenu*>(QStringLiteral("editMenu"));
    ASSERT_NE(editMenu, nullptr);
    const QPoint editTitle = window.menuBar()->actionGeometry(editMenu->menuAction()).center();
    QTest::mouseClick(window.menuBar(), Qt::LeftButton, {}, editTitle);
    ASSERT_TRUE(testsupport::waitUntil([&] { return editMenu->isVisible() && shelltest::menuHasTheActivation(*editMenu); }));
    const QStringList entries = shelltest::entriesOf(*editMenu);
    EXPECT_TRUE(entries.contains(QStringLiteral("Undo (disabled)"))) << entries.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("Redo"))) << entries.join(QStringLiteral(", ")).toStdString();
    QTest::mouseClick(window.menuBar(), Qt::LeftButton, {}, editTitle);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !editMenu->isVisible(); }));
    EXPECT_TRUE(row && row->hasFocus()) << "the row lost the keys";
    EXPECT_TRUE(item(review)->starred());
    QTest::keyClick(row, Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !row || !row->isVisible(); }));
}

// The Gantt chart's Print button asks the sync server for the chart's PDF, with the session; the
// save panel proposes the project's chart as the name, and the file is saved where the user chose,
// or nowhere when the panel is cancelled.
TEST_F(EmbeddedPagesJourneyTest, TheGanttChartsPrintButtonSavesTheServersPdfWhereTheUserChose)
{
    server.addHandler(QStringLiteral("/gantt2/pdf/"), std::make_unique<GanttPdfHandler>(), {true, false});
    MainWindowController& window = startInLargeWindow();
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    window.selectProject(TODOList::findWithID(kHome, document().managedObjectContext()));
    clickTab(window.findChild<QTabBar*>(QStringLiteral("totalViewSegmentedControl")), QStringLiteral("Gantt"));
    ASSERT_TRUE(window.isShowingGantt());
    EmbeddedPageView* page = MainWindowPages::of(window).gantt().webView();
    ASSERT_TRUE(waitForScript(page, QStringLiteral("document.querySelectorAll('.bar-wrapper').length === 2")));
    ASSERT_TRUE(waitForSettled(page, QStringLiteral("#printButton")));

    const QString saved = home.file(QStringLiteral("Chart of Home.pdf"));
    const auto pdfsAsked = [&] { return server.requestLog().matching("GET", QStringLiteral("/gantt2/pdf/*")); };

    // Cancelled: the chart was fetched, and nothing is saved.
    SavePanelAnswer cancelled = answerSavePanel(std::nullopt);
    click(page, elementRect(page, QStringLiteral("#printButton")).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return cancelled->answered; }, 20s));
    EXPECT_EQ(cancelled->proposedName, QStringLiteral("Gantt_Home.pdf"));
    EXPECT_EQ(pdfsAsked().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(saved));

    SavePanelAnswer chosen = answerSavePanel(saved);
    click(page, elementRect(page, QStringLiteral("#printButton")).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return chosen->answered && QFileInfo(saved).size() > 0; }, 20s));
    EXPECT_EQ(chosen->proposedName, QStringLiteral("Gantt_Home.pdf"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), GanttPdfHandler::pdf());
    const QList<fakeserver::RecordedRequest> asked = pdfsAsked();
    ASSERT_EQ(asked.size(), 2);
    for (const fakeserver::RecordedRequest& request : asked) {
        EXPECT_EQ(request.queryValue(QStringLiteral("projects")), QString::number(kHome));
        EXPECT_EQ(request.request.sessionEmail, kEmail);
        EXPECT_EQ(request.status, 200);
    }
}

// A double click on a bar of the Gantt chart selects its item in the window's quadrants: in the
// project's chart, and in the chart of all projects, where the window shows the item's project.
TEST_F(EmbeddedPagesJourneyTest, AGanttBarsDoubleClickSelectsItsItem)
{
    MainWindowController& window = startInLargeWindow();
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    window.selectProject(TODOList::findWithID(kHome, document().managedObjectContext()));
    clickTab(window.findChild<QTabBar*>(QStringLiteral("totalViewSegmentedControl")), QStringLiteral("Gantt"));
    ASSERT_TRUE(window.isShowingGantt());
    EmbeddedPageView* page = MainWindowPages::of(window).gantt().webView();
    ASSERT_TRUE(waitForScript(page, QStringLiteral("document.querySelectorAll('.bar-wrapper').length === 2")));
    const QString tripBar = ganttBarOf(page, QStringLiteral("Plan trip")) + QStringLiteral(" .bar");
    ASSERT_TRUE(waitForSettled(page, tripBar));
    window.controllerForQuadrant(0)->clearSelection();
    ASSERT_TRUE(onlySelectedName(window).isEmpty());
    // What reached the page, for the message of a failure.
    evaluate(page, QStringLiteral("window.seen = []; for (const t of ['mousedown','mouseup','click','dblclick'])"
                                  " document.addEventListener(t, e => window.seen.push(t + ':' + e.detail + ':' + e.target.getAttribute('class')), true)"));
    doubleClick(page, elementRect(page, tripBar).center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return onlySelectedName(window) == trip.name; }))
        << evaluate(page, QStringLiteral("window.seen.join(' ')")).toString().toStdString();

    // The chart of all projects, beside the project list, leaves no project selected. It draws its
    // bars anew (the project's are marked to tell them apart).
    evaluate(page, QStringLiteral("document.querySelectorAll('.bar-wrapper').forEach(bar => bar.dataset.before = '1')"));
    shelltest::clickView(window, MainWindowController::GlobalGanttView);
    ASSERT_TRUE(window.isShowingGlobalGantt());
    page = MainWindowPages::of(window).gantt().webView();
    ASSERT_TRUE(waitForScript(page, QStringLiteral("document.querySelectorAll('.bar-wrapper').length === 2"
                                                   " && !document.querySelector('.bar-wrapper[data-before]')")));
    const QString reviewBar = ganttBarOf(page, review.name) + QStringLiteral(" .bar");
    ASSERT_TRUE(waitForSettled(page, reviewBar));
    doubleClick(page, elementRect(page, reviewBar).center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return onlySelectedName(window) == review.name; }));
    EXPECT_EQ(window.getSelectedProject(), TODOList::findWithID(kHome, document().managedObjectContext()));
}

// The project's Gantt chart stays current: it draws its bars anew in the colours another device gave
// the project's quadrants, and the Reload of the page's own menu (a right click on the chart) loads
// the chart anew, with its bars.
TEST_F(EmbeddedPagesJourneyTest, TheGanttChartFollowsTheProjectsColoursAndReloadsFromItsMenu)
{
    MainWindowController& window = startInLargeWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QXRestManager::sharedInstance().isOn() && server.realtime().openCount() > 0; }, 20s));
    window.selectProject(TODOList::findWithID(kHome, document().managedObjectContext()));
    clickTab(window.findChild<QTabBar*>(QStringLiteral("totalViewSegmentedControl")), QStringLiteral("Gantt"));
    ASSERT_TRUE(window.isShowingGantt());
    EmbeddedPageView* page = MainWindowPages::of(window).gantt().webView();
    ASSERT_TRUE(waitForScript(page, QStringLiteral("document.querySelectorAll('.bar-wrapper').length === 2")));
    const QString tripBar = ganttBarOf(page, trip.name) + QStringLiteral(" .bar");
    const auto tripColour = [&] { return evaluate(page, QStringLiteral("document.querySelector('%1')?.style.fill").arg(tripBar)).toString(); };
    const QString blue = QStringLiteral("rgb(0, 102, 204)");
    ASSERT_NE(tripColour(), blue);

    // Another device makes the first quadrant blue; the change channel brings the project over.
    server.projects().edit(kHome, {{"colorFirstQuadrant", "{0.0, 0.4, 0.8, 1.0}"}});
    ASSERT_GT(server.realtime().pushProject(kHome), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return tripColour() == blue; }, 10s)) << tripColour().toStdString();

    // Reload, from the menu a right click on the chart opens.
    evaluate(page, QStringLiteral("window.loadedBefore = true"));
    click(page, elementRect(page, QStringLiteral("#chart")).topLeft() + QPoint(4, 4), Qt::NoModifier, Qt::RightButton);
    ASSERT_TRUE(testsupport::waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* reload = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().remove(QLatin1Char('&')) == QLatin1String("Reload"))
            reload = action;
    ASSERT_NE(reload, nullptr);
    ASSERT_TRUE(reload->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(reload).center());
    EXPECT_TRUE(waitForScript(page, QStringLiteral("window.loadedBefore === undefined"
                                                   " && document.querySelectorAll('.bar-wrapper').length === 2")));
    EXPECT_EQ(tripColour(), blue);
}


// The item's conversation, from the Item menu, and the feed, with Ctrl+P while the keyboard is in
// it, are each printed to a PDF file chosen in the print panel, and the comment is in both; the
// calendar and the reports, each shown, are printed from the File menu.
// A colleague's comment in the review's conversation links to the trip, in the server's link form
// for the program; clicked, the window shows the trip.
TEST_F(EmbeddedPagesJourneyTest, AProgramLinkInAConversationShowsItsItem)
{
    const QString tripLink = server.baseUrl().toString() + QStringLiteral("/native/api/v1/item/%1/").arg(trip.serverID);
    commentOnTheReview(QStringLiteral("Booked together with %1 then").arg(tripLink));
    EmbeddedPageView* page = startWithTheReviewsConversation();
    ASSERT_NE(page, nullptr);
    MainWindowController& window = *wiring->window();
    const QString link = QStringLiteral(".comment .text a");
    ASSERT_TRUE(waitForScript(page, QStringLiteral("document.querySelector('%1')").arg(link)));
    ASSERT_TRUE(waitForScript(page, QStringLiteral("(() => { document.querySelector('%1').scrollIntoView({block: 'center'}); return true; })()").arg(link)));
    ASSERT_TRUE(waitForSettled(page, link));
    click(page, elementRect(page, link).center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return onlySelectedName(window) == trip.name; }));
}

// A colleague's comment in the review's conversation links to the review's file, to a file the
// review does not hold and to another project. The review's file is fetched from the server and
// opened on the desktop, the other file's address goes to the browser, and the project's link
// shows that project in the window.
TEST_F(EmbeddedPagesJourneyTest, AConversationsFileAndProjectLinksOpenTheFileAndShowTheProject)
{
    constexpr qint64 kGarden = 3002;
    shelltest::seedProject(server, kGarden, QStringLiteral("Garden"), kEmail);
    server.collaboration().owners.insert(kGarden, {kEmail});
    // The review's file, newer than the review, so that it is always fetched.
    fakeserver::FakeStoredFile quote;
    quote.id = 4001;
    quote.filename = QStringLiteral("quote.txt");
    quote.itemUri = server.items().uriFor(review.serverID);
    quote.content = QByteArrayLiteral("three hundred for the venue");
    quote.timestamp = server.items().find(review.serverID)->value(QStringLiteral("timestamp")).toInteger() + 60;
    server.state().files.files.insert(quote.id, quote);
    QJsonObject reviewOnServer = *server.items().find(review.serverID);
    reviewOnServer.insert(QStringLiteral("files"), QJsonArray{fakeserver::FileStoreHandler::fileObject(quote)});
    server.items().seed(reviewOnServer);
    saveStore(kEmail, [&](MyDocument& store) {
        ObjectContext* context = store.managedObjectContext();
        shelltest::syncedProject(store, kGarden, QStringLiteral("Garden"), kEmail)->setEdited_since(0);
        TODOItem* stored = TODOItem::findWithID(review.serverID, context);
        ItemFile* file = ItemFile::findWithID(quote.id, context, stored);
        file->updateFrom(fakeserver::FileStoreHandler::fileObject(quote), context);
        file->setItem(stored);
    });
    const QString base = server.baseUrl().toString();
    const QString fileLink = base + QStringLiteral("/api/v1/file/%1/file/").arg(quote.id);
    const QString otherFileLink = base + QStringLiteral("/api/v1/file/4999/file/");
    const QString gardenLink = base + QStringLiteral("/native/api/v1/project/%1/").arg(kGarden);
    commentOnTheReview(QStringLiteral("Quote: %1 (old one %2), and see %3").arg(fileLink, otherFileLink, gardenLink));
    shelltest::OpenedLinks desktop({QStringLiteral("http"), QStringLiteral("file")});

    EmbeddedPageView* page = startWithTheReviewsConversation();
    ASSERT_NE(page, nullptr);
    MainWindowController& window = *wiring->window();
    ASSERT_EQ(item(review)->files().size(), 1);
    const auto clickLink = [&](const QString& link, const char* id) {
        ASSERT_TRUE(markLink(page, QStringLiteral(".comment .text"), link, QLatin1String(id))) << link.toStdString();
        click(page, elementRect(page, QLatin1Char('#') + QLatin1String(id)).center());
    };

    clickLink(fileLink, "fileLink");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !desktop.links.isEmpty(); }, 10s));
    const QUrl opened(desktop.links.first());
    ASSERT_TRUE(opened.isLocalFile()) << desktop.links.first().toStdString();
    EXPECT_EQ(QFileInfo(opened.toLocalFile()).fileName(), quote.filename);
    QFile copy(opened.toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), quote.content);

    clickLink(otherFileLink, "otherFileLink");
    ASSERT_TRUE(testsupport::waitUntil([&] { return desktop.links.size() == 2; }));
    EXPECT_EQ(desktop.links.last(), otherFileLink) << "an address of no file of the item goes to the browser";
    EXPECT_EQ(onlySelectedName(window), review.name);

    clickLink(gardenLink, "gardenLink");
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return window.getSelectedProject() && window.getSelectedProject()->name() == QLatin1String("Garden");
    }));
    EXPECT_TRUE(window.isShowingQuadrants());
    EXPECT_EQ(desktop.links.size(), 2);
}

// The calendar printed to a folder that is not there: the window says that the PDF file could not
// be written and names it, and no file is made.
TEST_F(EmbeddedPagesJourneyTest, TheCalendarPrintedToAFolderThatIsNotThereIsSaidAndMakesNoFile)
{
    MainWindowController& window = startInLargeWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EmbeddedPageView* calendarPage = showHomesCalendar(window);
    ASSERT_NE(calendarPage, nullptr) << "Home's calendar shows";
    ASSERT_NO_FATAL_FAILURE(clickIntoTheCalendar(window, calendarPage));

    const QString nowhere = home.file(QStringLiteral("gone/calendar.pdf"));
    QSignalSpy written(calendarPage, &EmbeddedPageView::pdfPrintingFinished);
    shelltest::answerFileDialog(nowhere);
    shelltest::chooseFromMenuBar(window, QStringLiteral("fileMenu"), QStringLiteral("printAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return written.size() == 1; }, 20s));
    EXPECT_FALSE(written.first().at(1).toBool());
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.messages().contains(QStringLiteral("The calendar could not be saved")); }))
        << alerts.messages().join(", ").toStdString();
    EXPECT_EQ(alerts.shown.last().informativeText, QStringLiteral("The PDF file \"%1\" could not be written.").arg(nowhere));
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST_F(EmbeddedPagesJourneyTest, TheConversationTheFeedTheCalendarAndTheReportsArePrinted)
{
    commentOnTheReview(QStringLiteral("Budget looks fine"));
    MainWindowController& window = startInLargeWindow({}, ItemPanel::Shown);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().collaborationEnabled(); }));
    window.selectProject(TODOList::findWithID(kHome, document().managedObjectContext()));

    // The review's row clicked: its conversation shows the comment, and the Item menu prints it.
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(quadrant, nullptr);
    const auto rowOfReview = [&] { return int(quadrant->itemsArrayController().arrangedObjects().indexOf(item(review))); };
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowOfReview() >= 0; }));
    QTest::mouseClick(quadrant->viewport(), Qt::LeftButton, {},
                      quadrant->visualRect(quadrant->model()->index(rowOfReview(), QuadrantView::kNameAndDescriptionColumn)).center());
    ASSERT_EQ(window.getSelectedItem(), item(review));
    auto* chat = window.findChild<ItemChatViewController*>();
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return chat->findChild<EmbeddedPageView*>() != nullptr; }, 10s));
    ASSERT_TRUE(waitForScript(chat->findChild<EmbeddedPageView*>(), QStringLiteral("document.body.innerText.includes('Budget looks fine')")));
    const QString conversationPdf = printed(QStringLiteral("conversation.pdf"));
    answerPrintPanel(conversationPdf);
    shelltest::chooseFromMenuBar(window, QStringLiteral("itemMenu"), QStringLiteral("printConversationAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(conversationPdf).size() > 0; }, 20s));
    EXPECT_TRUE(pagetest::pdfText(conversationPdf).contains(QStringLiteral("Budget looks fine")));

    // The review's row alone, printed from the File menu: the other item of its quadrant is left out.
    QApplication::setActiveWindow(&window);
    const QString itemsPdf = printed(QStringLiteral("selected-items.pdf"));
    answerPrintPanel(itemsPdf);
    shelltest::chooseFromMenuBar(window, QStringLiteral("fileMenu"), QStringLiteral("printItemsAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(itemsPdf).size() > 0; }, 20s));
    const QString printedItems = pagetest::pdfText(itemsPdf);
    EXPECT_TRUE(printedItems.contains(review.name)) << printedItems.toStdString();
    EXPECT_FALSE(printedItems.contains(trip.name)) << printedItems.toStdString();
    // The print options open from the same menu and go with Escape.
    QApplication::setActiveWindow(&window);
    shelltest::chooseFromMenuBar(window, QStringLiteral("fileMenu"), QStringLiteral("printOptionsAction"));
    auto* printOptions = window.findChild<PrintDialogController*>();
    ASSERT_NE(printOptions, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return printOptions->isVisible(); }));
    QTest::keyClick(printOptions, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !printOptions->isVisible(); }));

    // The team feed shows it too; clicked into and printed with Ctrl+P.
    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("showTeamFeedAction"));
    ASSERT_TRUE(window.isShowingFeed());
    auto* feed = window.findChild<FeedViewController*>();
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(waitForScript(feed->webView(), QStringLiteral("document.body.innerText.includes('Budget looks fine')")));
    // The menu and the print panel took the activation; the window has it back, as when a person clicks into it.
    QApplication::setActiveWindow(&window);
    QWidget* feedInput = pagetest::inputTarget(feed->webView());
    QTest::mouseClick(feedInput, Qt::LeftButton, {}, QPoint(4, feedInput->height() - 4));
    ASSERT_TRUE(testsupport::waitUntil([&] { return feed->isAncestorOf(QApplication::focusWidget()); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus")
        << " active " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    const QString feedPdf = printed(QStringLiteral("feed.pdf"));
    answerPrintPanel(feedPdf);
    QTest::keyClick(feedInput, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(feedPdf).size() > 0; }, 20s));
    EXPECT_TRUE(pagetest::pdfText(feedPdf).contains(QStringLiteral("Budget looks fine")));

    // The project's calendar, clicked into, is printed from the File menu to the PDF file chosen.
    clickTab(window.findChild<QTabBar*>(QStringLiteral("totalViewSegmentedControl")), QStringLiteral("Calendar"));
    ASSERT_TRUE(window.isShowingCalendar());
    EmbeddedPageView* calendarPage = MainWindowPages::of(window).calendar().calendar().webView();
    ASSERT_NO_FATAL_FAILURE(clickIntoTheCalendar(window, calendarPage));
    const QString calendarPdf = printed(QStringLiteral("calendar.pdf"));
    QSignalSpy written(calendarPage, &EmbeddedPageView::pdfPrintingFinished);
    shelltest::answerFileDialog(calendarPdf);
    shelltest::chooseFromMenuBar(window, QStringLiteral("fileMenu"), QStringLiteral("printAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return written.size() == 1; }, 20s));
    EXPECT_TRUE(written.first().at(1).toBool());
    EXPECT_TRUE(pagetest::pdfText(calendarPdf).contains(review.name));

    // The reports, from the choices beside the project list, printed from the File menu too.
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {},
                      choices->visualRect(choices->model()->index(MainWindowController::ReportsView, 0)).center());
    ASSERT_TRUE(window.isShowingReports());
    MainWindowPages& pages = MainWindowPages::of(window);
    ASSERT_TRUE(waitForScript(pages.reports().webView(),
                              QStringLiteral("/^\\d+ project/.test(document.getElementById('subtitle')?.innerText)")));
    const QString reportPdf = printed(QStringLiteral("report.pdf"));
    answerPrintPanel(reportPdf);
    shelltest::chooseFromMenuBar(window, QStringLiteral("fileMenu"), QStringLiteral("printAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(reportPdf).size() > 0; }, 20s));
    EXPECT_TRUE(pagetest::pdfText(reportPdf).contains(QStringLiteral("1 project")));
}

// The master list, from the choices beside the project list, printed whole with Ctrl+P and its
// clicked row alone from the File menu. The window greys out with a word of patience while the
// document is made, and comes back when it is printed.
TEST_F(EmbeddedPagesJourneyTest, TheMasterListIsPrintedWholeOrItsSelectedRowWhileTheWindowWaitsGreyedOut)
{
    MainWindowController& window = startInLargeWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    shelltest::clickView(window, MainWindowController::MasterListView);
    ASSERT_TRUE(window.isShowingMasterList());
    auto* masterList = qobject_cast<MasterListViewController*>(window.centreView(CentreSlot::MasterList));
    ASSERT_NE(masterList, nullptr);
    MasterListTableView* table = masterList->table();
    const auto rowOf = [&](const SeededItem& seeded) { return int(masterList->dataSource().indexOf(item(seeded))); };
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf(review) >= 0 && rowOf(trip) >= 0; }));

    // What the grey overlay told while the document was made.
    auto* message = window.findChild<QLabel*>(QStringLiteral("middleTextField"));
    ASSERT_NE(message, nullptr);
    QStringList toldWhileGrey;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        if (window.isShowingGrayOverlay() && !message->isHidden() && !toldWhileGrey.contains(message->text()))
            toldWhileGrey.append(message->text());
    });
    watch.start(5);
    const QString patience = QStringLiteral("Generating the document. This may take a little while... Please be patient.");

    const QString wholePdf = printed(QStringLiteral("master-list.pdf"));
    answerPrintPanel(wholePdf);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(wholePdf).size() > 0; }, 20s));
    const QString whole = pagetest::pdfText(wholePdf);
    EXPECT_TRUE(whole.contains(review.name)) << whole.toStdString();
    EXPECT_TRUE(whole.contains(trip.name)) << whole.toStdString();
    EXPECT_EQ(toldWhileGrey, QStringList{patience});
    EXPECT_TRUE(testsupport::waitUntil([&] { return !window.isShowingGrayOverlay(); }));

    QApplication::setActiveWindow(&window);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(rowOf(trip), 0)).center());
    ASSERT_EQ(masterList->dataSource().selectedObjects(), QList<ManagedObject*>{item(trip)});
    const QString selectedPdf = printed(QStringLiteral("master-list-selected.pdf"));
    answerPrintPanel(selectedPdf);
    shelltest::chooseFromMenuBar(window, QStringLiteral("fileMenu"), QStringLiteral("printItemsAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(selectedPdf).size() > 0; }, 20s));
    const QString selected = pagetest::pdfText(selectedPdf);
    EXPECT_TRUE(selected.contains(trip.name)) << selected.toStdString();
    EXPECT_FALSE(selected.contains(review.name)) << selected.toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !window.isShowingGrayOverlay(); }));
}

// The feed panel makes its page the first time it opens, with Ctrl+Alt+3, and shows the team's feed;
// the View menu turns it to the selected project's feed, which follows a click on another project,
// and to the followed items, and closes it. One feed page serves the window's life.
TEST_F(EmbeddedPagesJourneyTest, TheFeedPageIsMadeWhenItsPanelOpensAndFollowsTheViewMenusFeedCommands)
{
    constexpr qint64 kGarden = 3002;
    shelltest::seedProject(server, kGarden, QStringLiteral("Garden"), kEmail);
    server.collaboration().owners.insert(kGarden, {kEmail});
    saveStore(kEmail, [&](MyDocument& store) {
        shelltest::syncedProject(store, kGarden, QStringLiteral("Garden"), kEmail)->setEdited_since(0);
    });
    MainWindowController& window = startInLargeWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().collaborationEnabled(); }));
    TODOList* homeProject = TODOList::findWithID(kHome, document().managedObjectContext());
    TODOList* garden = TODOList::findWithID(kGarden, document().managedObjectContext());
    ASSERT_NE(garden, nullptr);
    shelltest::clickProject(window, QStringLiteral("Home"));
    ASSERT_EQ(window.getSelectedProject(), homeProject);
    ASSERT_FALSE(window.isShowingFeed());
    EXPECT_EQ(window.findChild<FeedViewController*>(), nullptr) << "the closed panel starts no web engine";

    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &window, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isShowingFeed(); }));
    FeedViewController* feed = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (feed = window.findChild<FeedViewController*>()) != nullptr; }));
    EXPECT_EQ(feed->mode(), MainWindowController::TeamFeed);

    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("showProjectFeedAction"));
    EXPECT_EQ(feed->mode(), MainWindowController::ProjectFeed);
    EXPECT_EQ(feed->representedObject(), homeProject);
    EXPECT_EQ(defaults.integerValue(FeedViewController::kFeedModeKey), MainWindowController::ProjectFeed);

    // The project's feed follows the selection once it settles.
    shelltest::clickProject(window, QStringLiteral("Garden"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return feed->representedObject() == garden; }));
    EXPECT_EQ(feed->mode(), MainWindowController::ProjectFeed);

    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("showFollowedItemsFeedAction"));
    EXPECT_EQ(window.findChild<FeedViewController*>(), feed) << "one feed for the window's life";
    EXPECT_EQ(feed->mode(), MainWindowController::FollowedItemsFeed);

    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("closeFeedAction"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !window.isShowingFeed(); }));
}

} // namespace
