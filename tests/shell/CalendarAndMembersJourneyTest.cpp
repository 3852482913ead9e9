// Calendar sync and the members panel as a user meets them, in the test's process with the whole
// program's wiring, signed in to the fake sync server and with a calendar store in memory: the user
// couples a project with a calendar in its settings, adds an item with a due date and finds its
// event in the calendar, moves the event and finds the item's new date here and on the server,
// renames and deletes the item and finds its event following, adds an event in the calendar and
// finds its item, invites a member from the members panel, and signs out, which leaves no project
// coupled. The inspector's members panel invites and withdraws through its share menu, its boxes
// and its menu, and says so when the server fails an invitation, a withdrawal, a member's removal
// or a read-only link.
// Pictures of the window, the settings and the panel are kept in the build folder's test-artifacts.
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"
#include "tests/shell/OpenedLinks.h"
#include "tests/support/TestSupport.h"

#include "collaboration/CollaborationManager.h"
#include "collaboration/CollaboratorTableModel.h"
#include "collaboration/SimpleCollaboratorsController.h"
#include "collaboration/Timing.h"
#include "model/Avatar.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/MemoryCalendarStore.h"
#include "platform/ObjectContext.h"
#include "platform/Predicate.h"
#include "platform/widgets/AlertDialog.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/CVTextFieldCell.h"
#include "shell/MainWindowWiring.h"
#include "shell/SignInCommands.h"
#include "sync/AccountManager.h"
#include "ui/signin/SyncViewController.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "ui/lists/InboxTableView.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/ProjectViewController.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/MainWindowController.h"
#include "webapps/CalendarSyncViewController.h"
#include "webapps/iCalController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;


const QString kEmail = QStringLiteral("tester@example.com");
const QString kColleague = QStringLiteral("sam@example.com");
constexpr qint64 kLaunch = 2001;

class CalendarAndMembersJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.restConfig().collaborationEnabled = true;
        server.setUser({{"email", kColleague}, {"full_name", "Sam Reed"}});
        shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail);
        server.collaboration().owners.insert(kLaunch, {kEmail});
        keepSessionOn(server, kEmail);

        // A store that knows the project, signed in as the tester.
        saveStore(kEmail, [&](MyDocument& store) {
            shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail);
        });
    }

    void TearDown() override
    {
        panel.reset();
        WindowProgram::TearDown();
    }

    // The whole program, with the calendar store in memory in place of the desktop's.
    MainWindowController& startProgram()
    {
        return WindowProgram::startProgram([this](MainWindowWiring& w) {
            w.setCalendarStoreOpener([this](QString*) {
                auto memory = std::make_unique<MemoryCalendarStore>();
                calendars = memory.get();
                calendars->addCalendar(QStringLiteral("Personal"));
                teamCalendar = calendars->addCalendar(QStringLiteral("Team calendar"));
                return memory;
            });
        });
    }

    TODOList* launchProject()
    {
        return TODOList::findWithID(kLaunch, document().managedObjectContext());
    }

    // The program's window at 1280 x 800 and active, once it is online with the team's features,
    // showing Launch.
    void startOnLaunch()
    {
        MainWindowController& window = startProgram();
        window.resize(1280, 800);
        QApplication::setActiveWindow(&window);
        QXRestManager& rest = QXRestManager::sharedInstance();
        ASSERT_TRUE(testsupport::waitUntil([&] { return rest.isOn() && rest.collaborationEnabled(); }));
        ASSERT_NE(launchProject(), nullptr);
        window.selectProject(launchProject());
    }

    std::optional<CalendarEvent> eventTitled(const QString& title) const
    {
        for (const CalendarEvent& event : calendars->allEvents(teamCalendar.identifier))
            if (event.title == title)
                return event;
        return std::nullopt;
    }

    // The calendar sync command of the Edit menu: the shown project's settings, once they show.
    CalendarSyncViewController* openCalendarSettings(MainWindowController& window)
    {
        shelltest::chooseFromMenuBar(window, QStringLiteral("editMenu"), QStringLiteral("calendarSyncAction"));
        QDialog* settingsWindow = window.calendarSettingsWindow();
        if (!settingsWindow || !testsupport::waitUntil([&] { return settingsWindow->isVisible(); }))
            return nullptr;
        return settingsWindow->findChild<CalendarSyncViewController*>();
    }

    static void savePicture(QWidget& widget, const QString& name)
    {
        const QString artifacts = testsupport::artifactsDirectory();
        QDir().mkpath(artifacts);
        EXPECT_TRUE(widget.grab().save(artifacts + QLatin1Char('/') + name));
    }

    fakeserver::FakeSyncServer server;
    MemoryCalendarStore* calendars = nullptr;     // the window's calendar sync owns it
    CalendarInfo teamCalendar;
    std::unique_ptr<SimpleCollaboratorsController> panel;
};

TEST_F(CalendarAndMembersJourneyTest, ACoupledProjectAndItsCalendarFollowEachOtherAndAMemberIsInvited)
{
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().collaborationEnabled(); }));
    TODOList* launch = launchProject();
    ASSERT_NE(launch, nullptr);
    window.selectProject(launch);

    // The calendar sync command of the Edit menu opens the project's settings once the desktop allows.
    CalendarSyncViewController* settings = openCalendarSettings(window);
    ASSERT_NE(settings, nullptr);
    QDialog* settingsWindow = window.calendarSettingsWindow();
    EXPECT_EQ(settings->calendarSyncCheck()->text(), QStringLiteral("(Beta) Sync Project Launch"));

    alerts.answers = {AlertPresenter::kSecondButton}; // yes, despite the warning
    QTest::mouseClick(settings->calendarSyncCheck(), Qt::LeftButton, {}, QPoint(6, settings->calendarSyncCheck()->height() / 2));
    ASSERT_TRUE(settings->calendarSelectionComboBox()->isEnabled());
    settings->calendarSelectionComboBox()->setFocus();
    QTest::keyClick(settings->calendarSelectionComboBox(), Qt::Key_Down);
    EXPECT_EQ(settings->calendarSelectionComboBox()->currentText(), QStringLiteral("Team calendar"));
    savePicture(*settingsWindow, QStringLiteral("calendar-sync-journey-settings.png"));
    QTest::mouseClick(settings->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(settingsWindow->isVisible());
    EXPECT_EQ(defaults.value(iCalController::kICalControllerDictionary).toMap(),
              QVariantMap({{teamCalendar.identifier, kLaunch}}));

    // An item with a due date gets its event once the item has been sent.
    const QDateTime due(QDate::currentDate().addDays(3), QTime(10, 0));
    TODOItem* item = document().newItemForProject(launch, QStringLiteral("Ship the beta"));
    item->setDueDate(due);
    ASSERT_TRUE(testsupport::waitUntil([&] { return eventTitled(QStringLiteral("Ship the beta")).has_value(); }, 20s));
    CalendarEvent event = *eventTitled(QStringLiteral("Ship the beta"));
    EXPECT_EQ(event.end, due);
    EXPECT_EQ(event.start, due);
    ASSERT_TRUE(item->serverID() > 0);

    // The event moved a day later in the calendar: the item follows, here and on the server.
    const QDateTime moved = due.addDays(1);
    event.start = moved;
    event.end = moved;
    ASSERT_EQ(calendars->saveEvent(event), QString());
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->dueDate() == moved; }, 20s));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const std::optional<QJsonObject> onServer = server.items().find(item->serverID());
            return onServer && onServer->value(QStringLiteral("dueDate")).toInteger() == moved.toSecsSinceEpoch();
        },
        20s));
    EXPECT_EQ(item->state(), 0);
    savePicture(window, QStringLiteral("calendar-sync-journey.png"));

    // Renamed in its row, the item's event takes the new title; deleted with its key (and the
    // question answered), it takes its event out of the calendar.
    QuadrantView& quadrant = *dynamic_cast<QuadrantTables&>(window.quadrantsView()).table(item->quadrant());
    const auto clickItem = [&] {
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const int row = window.controllerForQuadrant(item->quadrant())->indexOf(item);
        ASSERT_GE(row, 0);
        QTest::mouseClick(quadrant.viewport(), Qt::LeftButton, {}, quadrant.visualRect(quadrant.model()->index(row, 0)).center());
        ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedItem() == item && QApplication::focusWidget() == &quadrant; }));
    };
    clickItem();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" 1.0"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->name() == QLatin1String("Ship the beta 1.0"); })) << item->name().toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return eventTitled(QStringLiteral("Ship the beta 1.0")).has_value(); }, 20s));
    EXPECT_FALSE(eventTitled(QStringLiteral("Ship the beta")).has_value());
    EXPECT_EQ(eventTitled(QStringLiteral("Ship the beta 1.0"))->end, moved);
    clickItem();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->state() == 2; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !eventTitled(QStringLiteral("Ship the beta 1.0")).has_value(); }, 20s));

    // An all-day event added in the calendar comes in as an item of the project, due on its day.
    CalendarEvent offsite;
    offsite.calendarIdentifier = teamCalendar.identifier;
    offsite.title = QStringLiteral("Team offsite");
    offsite.allDay = true;
    offsite.start = QDateTime(QDate::currentDate().addDays(5), QTime(0, 0));
    offsite.end = offsite.start.addDays(1);
    ASSERT_EQ(calendars->saveEvent(offsite), QString());
    TODOItem* fromCalendar = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (TODOItem* candidate : document().getAllItemsForTODOList(launch, Predicate()))
            if (candidate->name() == QLatin1String("Team offsite"))
                fromCalendar = candidate;
        return fromCalendar != nullptr;
    }, 20s));
    EXPECT_TRUE(fromCalendar->allDay());
    EXPECT_EQ(fromCalendar->dueDate().toLocalTime().date(), QDate::currentDate().addDays(5));
    EXPECT_EQ(fromCalendar->icon(), QStringLiteral("red_clock128.png"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.controllerForQuadrant(fromCalendar->quadrant())->indexOf(fromCalendar) >= 0; }));

    // A member invited from the members panel with the e-mail prompt.
    panel = std::make_unique<SimpleCollaboratorsController>(CollaborationManager::sharedInstance(),
                                                            QXRestManager::sharedInstance(),
                                                            AccountManager::sharedInstance(), alerts, defaults,
                                                            Timing::system());
    panel->resize(420, 320);
    panel->show();
    panel->setProject(launch);
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->rows().size() == 1; }));
    ASSERT_TRUE(panel->addButton()->isEnabled());
    QTest::mouseClick(panel->addButton(), Qt::LeftButton, {}, QPoint(8, panel->addButton()->height() / 2));
    ASSERT_NE(panel->emailAlert(), nullptr);
    QLineEdit* field = panel->emailAlert()->accessoryField();
    QTest::keyClicks(field, kColleague);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.sharingRequests().objects().size() == 1; }));
    const QJsonObject invitation = server.sharingRequests().objects().first();
    EXPECT_EQ(invitation.value("target_username").toString(), kColleague);
    EXPECT_EQ(invitation.value("source_username").toString(), kEmail);
    EXPECT_EQ(invitation.value("project").toString(), fakeserver::FakeSyncServer::projectUri(kLaunch));
    EXPECT_EQ(invitation.value("status").toString(), QStringLiteral("init"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->rows().size() == 2; }));
    EXPECT_TRUE(panel->findUserWithEmail(kColleague)->invited);
    savePicture(*panel, QStringLiteral("members-panel-journey.png"));
    EXPECT_TRUE(alerts.messages() == (QStringList{"Deprecated feature", "Confirm item deletion"})) << alerts.messages().join(", ").toStdString();

    // Signing out leaves no project coupled with a calendar.
    shelltest::chooseFromMenuBar(window, QStringLiteral("accountMenu"), QStringLiteral("signOutAction"));
    ASSERT_FALSE(AccountManager::sharedInstance().isLoggedIn());
    // The sign-in the command offers next is put away.
    SyncViewController& sheet = wiring->signInCommands()->sheet();
    if (sheet.isVisible())
        QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(defaults.contains(iCalController::kICalControllerDictionary));
}

// The calendar's side of a coupled project: an all-day item lasts its whole day there, an item with
// a start only is an event that ends where it starts, and an all-day event moved a day in the
// calendar moves its item's day. A calendar store that stops answering is said in the status bar;
// once the coupled calendar is gone from it, the project is coupled with none.
TEST_F(CalendarAndMembersJourneyTest, AllDayAndStartOnlyItemsKeepTheirDaysAndAGoneCalendarUncouples)
{
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    TODOList* launch = launchProject();
    ASSERT_NE(launch, nullptr);
    window.selectProject(launch);
    CalendarSyncViewController* settings = openCalendarSettings(window);
    ASSERT_NE(settings, nullptr);
    alerts.answers = {AlertPresenter::kSecondButton}; // yes, despite the warning
    QTest::mouseClick(settings->calendarSyncCheck(), Qt::LeftButton, {}, QPoint(6, settings->calendarSyncCheck()->height() / 2));
    settings->calendarSelectionComboBox()->setFocus();
    QTest::keyClick(settings->calendarSelectionComboBox(), Qt::Key_Down);
    ASSERT_EQ(settings->calendarSelectionComboBox()->currentText(), QStringLiteral("Team calendar"));
    QTest::mouseClick(settings->doneButton(), Qt::LeftButton);
    ASSERT_EQ(defaults.value(iCalController::kICalControllerDictionary).toMap(), QVariantMap({{teamCalendar.identifier, kLaunch}}));

    const QDate day = QDate::currentDate().addDays(3);
    const QDateTime dayStart(day, QTime(0, 0));
    TODOItem* allDay = document().newItemForProject(launch, QStringLiteral("Offsite"));
    allDay->setAllDay(true);
    allDay->setDueDate(dayStart);
    const QDateTime start(day.addDays(1), QTime(9, 30));
    TODOItem* startOnly = document().newItemForProject(launch, QStringLiteral("Kick-off"));
    startOnly->setStartDate(start);
    struct Case
    {
        const char* name;
        QString title;
        bool allDay;
        QDateTime start;
        QDateTime end;
    };
    const Case cases[] = {
        {"an all-day item lasts its day", QStringLiteral("Offsite"), true, dayStart, QDateTime(day.addDays(1), QTime(0, 0))},
        {"a start only ends where it starts", QStringLiteral("Kick-off"), false, start, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::waitUntil([&] { return eventTitled(c.title).has_value(); }, 20s));
        const CalendarEvent event = *eventTitled(c.title);
        EXPECT_EQ(event.allDay, c.allDay);
        EXPECT_EQ(event.start.toLocalTime(), c.start);
        EXPECT_EQ(event.end.toLocalTime(), c.end);
    }
    // The imports that the new events bring change neither item.
    testsupport::spinEventLoop(3s);
    EXPECT_EQ(allDay->dueDate().toLocalTime(), dayStart);
    EXPECT_EQ(startOnly->startDate().toLocalTime(), start);
    EXPECT_FALSE(startOnly->dueDate().isValid());

    // The all-day event moved a day later in the calendar: its item is due that day.
    CalendarEvent moved = *eventTitled(QStringLiteral("Offsite"));
    moved.start = moved.start.toLocalTime().addDays(1);
    moved.end = moved.end.toLocalTime().addDays(1);
    ASSERT_EQ(calendars->saveEvent(moved), QString());
    EXPECT_TRUE(testsupport::waitUntil([&] { return allDay->dueDate().toLocalTime().date() == day.addDays(1); }, 20s))
        << allDay->dueDate().toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(allDay->allDay());

    // The calendar store stops answering while the item is renamed: the status bar says so, and
    // the event keeps its title until the store answers again.
    calendars->setReachable(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return startOnly->serverID() > 0; }, 20s));
    startOnly->setName(QStringLiteral("Kick-off meeting"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return window.statusBarMessage().startsWith(QStringLiteral("Calendar sync could not read your calendars: ")); }, 20s))
        << window.statusBarMessage().toStdString();
    calendars->setReachable(true);
    EXPECT_TRUE(eventTitled(QStringLiteral("Kick-off")).has_value());

    // The coupled calendar deleted in the calendar store: the project is coupled with none.
    calendars->removeCalendar(teamCalendar.identifier);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return defaults.value(iCalController::kICalControllerDictionary).toMap().isEmpty(); }, 20s));
}

// The inspector of the selected project opens the same settings from its own button, and the
// inbox's context menu opens the inbox's.
TEST_F(CalendarAndMembersJourneyTest, TheInspectorsCalendarButtonAndTheInboxMenuOpenTheirCalendarSettings)
{
    ASSERT_NO_FATAL_FAILURE(startOnLaunch());
    MainWindowController& window = *wiring->window();
    TODOList* launch = launchProject();
    auto* button = window.findChild<QPushButton*>(QStringLiteral("projectCalendarButton"));
    ASSERT_NE(button, nullptr);
    // The inspector takes a new selection once it has settled, and stays disabled until then: a
    // click before that would fall on a disabled button, as it would for a person.
    auto* inspector = dynamic_cast<ProjectViewController*>(&window.projectInspector());
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return inspector->project() == launch && button->isVisible() && button->isEnabled(); }, 20s));
    QTest::mouseClick(button, Qt::LeftButton);
    QDialog* settingsWindow = window.calendarSettingsWindow();
    ASSERT_NE(settingsWindow, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return settingsWindow->isVisible(); }, 20s)) << alerts.messages().join(", ").toStdString();
    auto* settings = settingsWindow->findChild<CalendarSyncViewController*>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->calendarSyncCheck()->text(), QStringLiteral("(Beta) Sync Project Launch"));
    QTest::mouseClick(settings->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(settingsWindow->isVisible());

    shelltest::clickView(window, MainWindowController::InboxView);
    auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return inbox->tableView()->isVisible(); }));
    ASSERT_TRUE(shelltest::chooseFromContextMenu(inbox->tableView(), QPoint(40, 10), QStringLiteral("inboxCalendarSyncAction")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return settingsWindow->isVisible(); }, 20s)) << alerts.messages().join(", ").toStdString();
    EXPECT_EQ(settings->calendarSyncCheck()->text(), QStringLiteral("(Beta) Sync Inbox"));
    QTest::mouseClick(settings->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(settingsWindow->isVisible());
}

// The inspector lists the selected project's members, each name standing level with its avatar,
// drawn at the table's icon size whole inside its row.
TEST_F(CalendarAndMembersJourneyTest, TheInspectorsMembersStandLevelWithTheirAvatars)
{
    ASSERT_NO_FATAL_FAILURE(startOnLaunch());
    MainWindowController& window = *wiring->window();
    auto* members = window.findChild<SimpleCollaboratorsController*>();
    ASSERT_NE(members, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->rows().size() == 1; }, 20s));
    QTableView* table = members->table();
    const QModelIndex name = table->model()->index(0, CollaboratorTableModel::NameColumn);
    auto* cell = qobject_cast<CVTextFieldCell*>(table->itemDelegateForIndex(name));
    ASSERT_NE(cell, nullptr) << "names are drawn by the centring cell";
    EXPECT_FALSE(name.data().toString().isEmpty());

    // Nobody has a picture on the server: the member shows the hourglass of a picture to come,
    // both of its bars inside the row (a 40-point picture in the 26-point row loses them).
    ASSERT_TRUE(testsupport::waitUntil([&] { return name.data(Qt::DecorationRole).value<QImage>() == Avatar::sandClockImage(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->isVisible(); }));
    const QImage shown = table->viewport()->grab().toImage();
    const QRect row = table->visualRect(name);
    const QColor background = shown.pixelColor(row.topLeft());
    const auto inked = [&](int x, int y) {
        const QColor pixel = shown.pixelColor(x, y);
        return std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green())
            + std::abs(pixel.blue() - background.blue()) > 48;
    };
    QRect picture; // the ink left of the name, where the picture stands
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x < row.left() + table->iconSize().width() + 4; ++x)
            if (inked(x, y))
                picture |= QRect(x, y, 1, 1);
    savePicture(*table, QStringLiteral("members-with-hourglass.png"));
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_GT(picture.top(), row.top()) << "picture " << picture.top() << ".." << picture.bottom() << ", row " << row.top() << ".." << row.bottom();
    EXPECT_LT(picture.bottom(), row.bottom()) << "picture " << picture.top() << ".." << picture.bottom() << ", row " << row.top() << ".." << row.bottom();
    EXPECT_GE(picture.height(), table->iconSize().height() / 2);
}


// The members panel of the inspector, worked with the mouse and the keyboard: a colleague is
// invited from the share menu, the invitation is withdrawn with a click on the colleague's box and
// made again from the list of all collaborators, the table's menu removes and invites the selected
// colleague, and converts the project to a team project; Show Their Items then narrows the
// quadrants to the colleague's items, and the share menu's Type Email... invites a newcomer.
TEST_F(CalendarAndMembersJourneyTest, TheMembersPanelInvitesAndWithdrawsThroughItsMenusAndBoxes)
{
    server.collaboration().collaborators.insert(kEmail, {kColleague});
    server.collaboration().teammates.insert(kEmail, {kColleague});
    ASSERT_NO_FATAL_FAILURE(startOnLaunch());
    MainWindowController& window = *wiring->window();
    TODOList* launch = launchProject();
    auto* members = window.findChild<SimpleCollaboratorsController*>();
    ASSERT_NE(members, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->rows().size() == 1 && members->isVisible(); }, 20s));
    QTableView* table = members->table();
    // Two items of the project: one Sam's, one the tester's.
    document().newItemForProject(launch, QStringLiteral("Brief"), 0, 200)->setOwnerUsername(kColleague);
    document().newItemForProject(launch, QStringLiteral("Budget"), 0, 100)->setOwnerUsername(kEmail);
    auto* firstQuadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(firstQuadrant, nullptr);
    const auto shown = [&] { return shelltest::sortedShownNames(*firstQuadrant); };
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{"Brief", "Budget"}; })) << shown().join(", ").toStdString();
    const auto invitationStatus = [&] {
        const QList<QJsonObject> requests = server.sharingRequests().objects();
        return requests.isEmpty() ? QString() : requests.last().value("status").toString();
    };
    const auto boxOf = [&](const QString& email) {
        for (int row = 0; row < members->rows().size(); ++row)
            if (members->rows().at(row).email == email)
                return table->visualRect(table->model()->index(row, CollaboratorTableModel::InviteStateColumn)).center();
        ADD_FAILURE() << "no row for " << email.toStdString();
        return QPoint();
    };
    // The table's menu pops up at the row; its entry `name` is clicked once it shows.
    const auto chooseFromTableMenu = [&](const QString& email, const QString& name) {
        const QPoint at = boxOf(email) + QPoint(table->columnWidth(CollaboratorTableModel::InviteStateColumn), 0);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &rightClick);
        auto* menu = members->findChild<QMenu*>(QStringLiteral("teamContextMenu"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return menu->isVisible(); }));
        QAction* entry = menu->findChild<QAction*>(name);
        ASSERT_NE(entry, nullptr) << name.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        ASSERT_TRUE(testsupport::waitUntil([&] { return !menu->isVisible(); }));
    };

    // The arrow of the invite button offers the team: Sam, chosen, is invited; an invitation the
    // server fails is said and leaves Sam out.
    const auto chooseFromShareMenu = [&](const QString& entry) {
        shelltest::chooseFromMenuOpenedBy(
            [&] {
                QTest::mouseClick(members->addButton(), Qt::LeftButton, {},
                                  QPoint(members->addButton()->width() - 4, members->addButton()->height() / 2));
            },
            entry);
    };
    const auto inviteSam = [&] { chooseFromShareMenu(QStringLiteral("Sam Reed")); };
    server.failures().failNext("POST", QStringLiteral("sharing_request/"), 500);
    inviteSam();
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.messages().contains(QStringLiteral("Failure while inviting account. Please try later")); }, 10s))
        << alerts.messages().join(", ").toStdString();
    EXPECT_TRUE(server.sharingRequests().objects().isEmpty());
    EXPECT_FALSE(members->findUserWithEmail(kColleague).has_value());
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->addButton()->isEnabled(); }));
    inviteSam();
    ASSERT_TRUE(testsupport::waitUntil([&] { return invitationStatus() == QStringLiteral("init"); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->findUserWithEmail(kColleague).has_value(); }));
    EXPECT_TRUE(members->findUserWithEmail(kColleague)->invited);

    // A click on Sam's box withdraws the invitation; Sam leaves the members. A withdrawal the
    // server fails is said and keeps the invitation.
    server.failures().failNext("PUT", QStringLiteral("sharing_request/*"), 500);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, boxOf(kColleague));
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.messages().contains(QStringLiteral("Failure while uninviting account. Please try later")); }, 10s))
        << alerts.messages().join(", ").toStdString();
    EXPECT_EQ(invitationStatus(), QStringLiteral("init"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const std::optional<User> sam = members->findUserWithEmail(kColleague);
        return sam && sam->invited;
    }));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, boxOf(kColleague));
    ASSERT_TRUE(testsupport::waitUntil([&] { return invitationStatus() == QStringLiteral("rejected"); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !members->findUserWithEmail(kColleague).has_value(); }));

    // All collaborators, picked with the keyboard, list Sam again; a click on the box invites once more.
    auto* mode = members->findChild<QComboBox*>(QStringLiteral("membersModePopUp"));
    ASSERT_NE(mode, nullptr);
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Down);
    EXPECT_EQ(mode->currentText(), QStringLiteral("All Collaborators"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->findUserWithEmail(kColleague).has_value(); }));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, boxOf(kColleague));
    ASSERT_TRUE(testsupport::waitUntil([&] { return invitationStatus() == QStringLiteral("init"); }));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const std::optional<User> sam = members->findUserWithEmail(kColleague);
        return sam && sam->invited;
    }));

    // The table's menu: Remove Selected withdraws the invitation after the question, Invite Selected makes it again.
    alerts.answers = {AlertPresenter::kFirstButton};
    chooseFromTableMenu(kColleague, QStringLiteral("removeSelectedAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return invitationStatus() == QStringLiteral("rejected"); }));
    const qsizetype requestsBefore = server.sharingRequests().objects().size();
    alerts.answers = {AlertPresenter::kFirstButton};
    chooseFromTableMenu(kColleague, QStringLiteral("inviteSelectedAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.sharingRequests().objects().size() == requestsBefore + 1; }, 10s));
    EXPECT_EQ(invitationStatus(), QStringLiteral("init"));
    EXPECT_EQ(server.sharingRequests().objects().last().value("target_username").toString(), kColleague);

    // Converted to a team project after the question.
    ASSERT_TRUE(launch->accountURI().isEmpty());
    alerts.answers = {AlertPresenter::kSecondButton};
    chooseFromTableMenu(kColleague, QStringLiteral("convertToTeamProjectAction"));
    EXPECT_EQ(launch->accountURI(), QStringLiteral("YES")) << "the team's mark, sent with the next sync";
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Converting to Team Project"))) << alerts.messages().join(", ").toStdString();

    // Sam's row clicked beside the box, then Show Their Items: the quadrants keep Sam's item only.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      boxOf(kColleague) + QPoint(table->columnWidth(CollaboratorTableModel::InviteStateColumn), 0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->currentOwnerUsernames() == QStringList{kColleague}; }));
    auto* showTheirItems = members->findChild<QPushButton*>(QStringLiteral("membersFilterButton"));
    ASSERT_NE(showTheirItems, nullptr);
    QTest::mouseClick(showTheirItems, Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{"Brief"}; })) << shown().join(", ").toStdString();

    // Type Email... of the share menu asks for the address of someone who is not a collaborator yet.
    const QString newcomer = QStringLiteral("lee@example.com");
    chooseFromShareMenu(QStringLiteral("Type Email..."));
    AlertDialog* prompt = members->emailAlert();
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return prompt->isVisible(); }));
    QTest::keyClicks(prompt->accessoryField(), newcomer);
    QTest::keyClick(prompt->accessoryField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return server.sharingRequests().objects().last().value("target_username").toString() == newcomer; }, 10s));
    EXPECT_EQ(invitationStatus(), QStringLiteral("init"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return members->findUserWithEmail(newcomer).has_value(); }));
}


// The server refuses, then allows, the removal of a member: the refusal is said with its details and
// keeps the member, here and on the server; the removal then takes the member out of the panel.
// The person chosen in the window's owner pop-up is the one the panel selects at its next refresh,
// and a read-only link the server refuses is said in its sheet.
TEST_F(CalendarAndMembersJourneyTest, RefusedMemberRemovalsAndLinksAreSaidAndTheOwnerPopUpPicksTheRow)
{
    server.collaboration().owners.insert(kLaunch, {kEmail, kColleague});
    server.collaboration().collaborators.insert(kEmail, {kColleague});
    ASSERT_NO_FATAL_FAILURE(startOnLaunch());
    MainWindowController& window = *wiring->window();
    auto* members = window.findChild<SimpleCollaboratorsController*>();
    ASSERT_NE(members, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->rows().size() == 2 && members->isVisible(); }, 20s));
    QTableView* table = members->table();
    const auto rowOf = [&](const QString& email) {
        for (int row = 0; row < members->rows().size(); ++row)
            if (members->rows().at(row).email == email)
                return row;
        return -1;
    };

    // The window's owner pop-up picks Sam: a click on the panel's Refresh selects Sam's row.
    auto* popUp = window.findChild<QComboBox*>(QStringLiteral("delegatedToPopUp"));
    ASSERT_NE(popUp, nullptr);
    const auto samInPopUp = [&] {
        for (int index = 0; index < popUp->count(); ++index)
            if (popUp->itemData(index, Qt::ToolTipRole).toString() == kColleague)
                return index;
        return -1;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return samInPopUp() >= 0; }, 10s)) << "the collaborators arrive";
    shelltest::chooseFromPopUp(*popUp, samInPopUp());
    auto* refresh = members->findChild<QAbstractButton*>(QStringLiteral("membersRefreshButton"));
    ASSERT_NE(refresh, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return refresh->isEnabled(); }, 10s));
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->currentOwnerUsernames() == QStringList{kColleague}; }, 10s))
        << members->currentOwnerUsernames().join(", ").toStdString();

    // Remove Selected from the table's menu, the question answered Ok.
    const auto removeSam = [&] {
        const QPoint at = table->visualRect(table->model()->index(rowOf(kColleague), CollaboratorTableModel::NameColumn)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        ASSERT_EQ(members->currentOwnerUsernames(), QStringList{kColleague});
        alerts.answers = {AlertPresenter::kFirstButton};
        shelltest::chooseFromMenuOpenedBy(
            [&] {
                QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
                QApplication::sendEvent(table->viewport(), &rightClick);
            },
            [](QAction* entry) { return entry->objectName() == QLatin1String("removeSelectedAction"); },
            QStringLiteral("Remove Selected"));
    };
    server.failures().failNext("POST", QStringLiteral("sharing_request/"), 500);
    removeSam();
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.messages().contains(QStringLiteral("Error removing project member")); }, 10s))
        << alerts.messages().join(", ").toStdString();
    const QString said = alerts.shown.last().informativeText;
    EXPECT_TRUE(said.startsWith(QStringLiteral("Project member sam@example.com couldn't be removed at this moment. Please try again later.\n\nDetails: ")))
        << said.toStdString();
    EXPECT_TRUE(server.collaboration().owners.value(kLaunch).contains(kColleague));
    EXPECT_GE(rowOf(kColleague), 0);

    removeSam();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server.collaboration().owners.value(kLaunch).contains(kColleague); }, 10s));
    EXPECT_TRUE(testsupport::waitUntil([&] { return rowOf(kColleague) < 0; }, 10s)) << "the panel loads the members again";
    EXPECT_EQ(members->rows().size(), 1);

    // A read-only link the server refuses: the sheet says so and copies nothing.
    auto* inspector = dynamic_cast<ProjectViewController*>(&window.projectInspector());
    ASSERT_NE(inspector, nullptr);
    auto* links = window.findChild<QAbstractButton*>(QStringLiteral("projectLinksButton"));
    ASSERT_NE(links, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return links->isVisible() && links->isEnabled(); }, 20s));
    QGuiApplication::clipboard()->clear();
    server.failures().failNext("GET", QStringLiteral("project/%1/readonly/").arg(kLaunch), 500);
    shelltest::chooseFromButtonMenu(links, QStringLiteral("Share Read-only Link…"));
    auto* sheet = window.findChild<QDialog*>(QStringLiteral("readOnlyProjectSheet"));
    ASSERT_NE(sheet, nullptr);
    auto* information = sheet->findChild<QLabel*>(QStringLiteral("readOnlyProjectInformation"));
    ASSERT_NE(information, nullptr);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return information->text() == QStringLiteral("Error getting link to sharing project"); }, 10s))
        << information->text().toStdString();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("readOnlyProjectDoneButton")), Qt::LeftButton);
}

// The inspector's Links menu shares a read-only link: the sheet gets it from the server and copies
// it, its Open in Browser button hands it to the browser, and Done puts the sheet away.
TEST_F(CalendarAndMembersJourneyTest, TheInspectorsReadOnlyLinkIsCopiedAndOpenedInTheBrowser)
{
    shelltest::OpenedLinks opened{{QStringLiteral("http")}};
    ASSERT_NO_FATAL_FAILURE(startOnLaunch());
    MainWindowController& window = *wiring->window();
    TODOList* launch = launchProject();
    auto* inspector = dynamic_cast<ProjectViewController*>(&window.projectInspector());
    ASSERT_NE(inspector, nullptr);
    auto* links = window.findChild<QAbstractButton*>(QStringLiteral("projectLinksButton"));
    ASSERT_NE(links, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return inspector->project() == launch && links->isVisible() && links->isEnabled(); }, 20s));
    QGuiApplication::clipboard()->clear();
    shelltest::chooseFromButtonMenu(links, QStringLiteral("Share Read-only Link…"));
    auto* sheet = window.findChild<QDialog*>(QStringLiteral("readOnlyProjectSheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
    auto* information = sheet->findChild<QLabel*>(QStringLiteral("readOnlyProjectInformation"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return information->text() == QStringLiteral("Link to sharing has been copied to the clipboard"); }, 10s))
        << information->text().toStdString();
    const QString link = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(link.startsWith(QLatin1String("http"))) << link.toStdString();

    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("readOnlyProjectOpenButton")), Qt::LeftButton);
    EXPECT_EQ(opened.links, QStringList{link});
    const QPointer<QDialog> shown(sheet);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("readOnlyProjectDoneButton")), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !shown || !shown->isVisible(); })) << "Done puts the sheet away";
}

} // namespace
