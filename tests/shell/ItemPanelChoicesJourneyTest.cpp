// The item panel leaves the item alone until the user chooses, in the test's process with the whole
// program's wiring and signed in to the fake sync server: the dates and reminder popovers opened and
// closed unchanged change nothing; the notes editor's check box button is reached with Tab and with
// the mouse without closing the editor, and the checklist shows line by line once it is closed; a
// folder dropped on the files panel uploads its hidden files too; and the files panel's commands,
// each from its button, key, double-click or context menu: upload, overwrite, rename, open, copy
// the links, a dropped web address, a screenshot, download and delete, and what it tells when the
// server or the space left keeps a file from it; a file dropped on a quadrant, uploaded to its new
// item when the user says so; the program's links and a file's address in the link field and the
// notes, which show their item or project or open the file; the followers strip: follow and
// unfollow with the button, invite and uninvite a person and invite all members from its menu, and
// its spinner, which turns only while a request about the shown item runs, and who follows the item
// once a comment in its conversation has changed it on the server; the owner button's menu,
// which offers a user without a team the page that adds collaborators; a day clicked in the due
// date's calendar, which opens again on another device's date; the all-day switch and the
// calendars of the due and start buttons; the icon picker, most used icons first; and a tag typed for
// two items with different tags.
#include "tests/shell/OpenedLinks.h"
#include "tests/support/PngBytes.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/shell/WindowProgram.h"
#include "tests/shell/WindowMenus.h"
#include "tests/support/CheckBoxClick.h"
#include "tests/support/LongWaitsHeldScheduler.h"
#include "tests/support/ScriptedScreenCapture.h"
#include "tests/webapps/pages/PageTestSupport.h"

#include "collaboration/CapManager.h"
#include "collaboration/CollaborationManager.h"
#include "collaboration/FollowersCollectionView.h"
#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "model/User.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandle.h"
#include "platform/widgets/AlertDialog.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/Popover.h"
#include "platform/widgets/TokenField.h"
#include "shell/WebBrowserWindowController.h"
#include "sync/FileManager.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "ui/item/CalendarDatePicker.h"
#include "ui/item/DateAndTimeViewController.h"
#include "ui/item/DatePickerWithPopup.h"
#include "ui/item/DateViewController.h"
#include "ui/item/DatesViewController.h"
#include "ui/item/IconCollectionView.h"
#include "ui/item/IKBViewController.h"
#include "ui/item/ItemAttributeButtons.h"
#include "ui/item/ItemFilesViewController.h"
#include "ui/item/ItemFollowersController.h"
#include "ui/item/ItemNotesFilesStack.h"
#include "ui/item/ItemPanelPopovers.h"
#include "ui/item/ItemViewController.h"
#include "ui/item/LinkTextField.h"
#include "ui/item/NotesViewController.h"
#include "ui/item/RemindersViewController.h"
#include "ui/lists/ItemCustomCell.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/CircleButton.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/SubTaskTextView.h"
#include "webapps/EmbeddedPageView.h"
#include "webapps/ItemChatViewController.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QImage>
#include <QJsonArray>
#include <QListView>
#include <QLineEdit>
#include <QMenu>
#include <QTextCursor>
#include <QTimer>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QtWebEngineWidgets/QWebEngineView>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kLaunch = 2001;
constexpr qint64 kMB = 1000 * 1000;

// Files the program hands to the desktop to open.
class OpenedFiles : public QObject
{
    Q_OBJECT
public:
    QStringList paths;
public Q_SLOTS:
    void open(const QUrl& url) { paths.append(url.toLocalFile()); }
};

class ItemPanelChoicesJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.restConfig().collaborationEnabled = true; // files are uploaded to a team's server
        QJsonObject user{{"email", kEmail}, {"full_name", "Tess Ter"}};
        user.insert(QStringLiteral("user_profile"),
                    QJsonObject{{"max_upload_size", 10 * kMB}, {"total_upload_size", 100 * kMB}, {"used_upload_size", 0}});
        server.setUser(user);
        shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail);
        server.collaboration().owners.insert(kLaunch, {kEmail});
        keepSessionOn(server, kEmail);

        saveStore(kEmail, [&](MyDocument& store) {
            TODOList* launch = shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail);
            // An item made on this computer and not sent yet: no dates, no reminder, no notes.
            store.newItemForProject(launch, QStringLiteral("Trip"), 0, 100)->setEdited_since(1);
        });
    }

    // The program, online, with the detail panel open and the synced item clicked in its quadrant;
    // `prepare` as for startProgram.
    ItemViewController& startWithTheItemShown(const std::function<void(MainWindowWiring&)>& prepare = {})
    {
        MainWindowController& window = startActiveWindow({1400, 900}, ItemPanel::Shown, prepare);
        waitForSyncOn();
        // The team's features come with the account after the connection: the item is clicked
        // after that, so that the panel opens the item's conversation.
        EXPECT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().collaborationEnabled(); }, 20s));
        TODOList* launch = TODOList::findWithID(kLaunch, document().managedObjectContext());
        window.selectProject(launch);
        item = window.getAllTODOItemsForTODOList(launch).value(0);
        EXPECT_NE(item, nullptr);
        EXPECT_TRUE(testsupport::waitUntil([&] { return item->serverID() > 0 && item->edited_since() == 0; }, 20s));
        serverID = item->serverID();

        auto* table = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
        const int row = int(table->itemsArrayController().arrangedObjects().indexOf(item));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, QuadrantView::kNameAndDescriptionColumn)).center());
        auto* panel = dynamic_cast<ItemViewController*>(&window.itemPanel());
        EXPECT_NE(panel, nullptr);
        EXPECT_EQ(panel->getItem(), item);
        // The conversation's page starts the web engine a tenth of a second after the click, which
        // holds the window for seconds on a loaded machine: the journey's steps come after that.
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return window.findChild<EmbeddedPageView*>(QStringLiteral("conversationWebView")) != nullptr; }, 20s));
        return *panel;
    }

    // The window is the active one again once a dialog of the desktop has closed.
    void backToTheWindow()
    {
        ASSERT_TRUE(testsupport::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        QApplication::setActiveWindow(wiring->window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(wiring->window()));
    }

    qint64 serverVersion() { return server.items().find(serverID)->value(QStringLiteral("version_id")).toInteger(); }

    // The names of the files the server holds, in order.
    QStringList storedNames()
    {
        QStringList names;
        for (const fakeserver::FakeStoredFile& file : server.state().files.files)
            names.append(file.filename);
        names.sort();
        return names;
    }

    QString write(const QString& path, const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Waits of five seconds and more wait for the test, for the journeys that pass them; the
    // program's end outlives the test's body.
    LongWaitsHeldScheduler fiveSecondWaits{std::chrono::seconds(5)};
    fakeserver::FakeSyncServer server;
    TODOItem* item = nullptr; // valid for the test's own run of the event loop
    qint64 serverID = 0;
};

TEST_F(ItemPanelChoicesJourneyTest, TheDatesAndReminderPopoversChangeNothingUntilTheUserChooses)
{
    ItemViewController& panel = startWithTheItemShown();
    ItemAttributeButtons* buttons = panel.attributesView();
    const qint64 versionBefore = serverVersion();

    // Each popover opened with a click and closed with Escape, nothing chosen.
    QTest::mouseClick(buttons->datesButton(), Qt::LeftButton);
    ASSERT_TRUE(buttons->buttonsPopover()->isShown());
    EXPECT_FALSE(buttons->datesViewController()->datesCheckBox()->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(buttons->buttonsPopover()->isShown());
    QTest::mouseClick(buttons->remindersButton(), Qt::LeftButton);
    ASSERT_TRUE(buttons->buttonsPopover()->isShown());
    EXPECT_FALSE(buttons->remindersViewController()->enabledCheckBox()->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(buttons->buttonsPopover()->isShown());

    EXPECT_FALSE(item->dueDate().isValid());
    EXPECT_FALSE(item->startDate().isValid());
    EXPECT_TRUE(item->frequency().isEmpty());
    EXPECT_EQ(item->reminder(), nullptr);
    EXPECT_EQ(item->edited_since(), 0) << "nothing to send";
    EXPECT_EQ(buttons->datesButton()->text(), QStringLiteral("..."));
    testsupport::spinEventLoop(4s); // longer than the send delay
    EXPECT_EQ(serverVersion(), versionBefore);
    EXPECT_FALSE(server.items().find(serverID)->contains(QStringLiteral("dueDate")));

    // A choice is what sets a value: the reminder switched on.
    QTest::mouseClick(buttons->remindersButton(), Qt::LeftButton);
    testsupport::clickCheckBox(buttons->remindersViewController()->enabledCheckBox());
    buttons->dismissItemPopover();
    ASSERT_NE(item->reminder(), nullptr);
    EXPECT_TRUE(item->reminder()->enabled());
}

// The start date, the recurrence and its end, switched on and off in the dates popover with
// clicks and keys, the end moved by a day in its field, each date's own picker opened by its button.
TEST_F(ItemPanelChoicesJourneyTest, TheStartDateTheRecurrenceAndItsEndAreSwitchedOnAndOffInTheDatesPopover)
{
    ItemViewController& panel = startWithTheItemShown();
    ItemAttributeButtons* buttons = panel.attributesView();
    QTest::mouseClick(buttons->datesButton(), Qt::LeftButton);
    DatesViewController* dates = buttons->datesViewController();
    testsupport::clickCheckBox(dates->datesCheckBox());
    ASSERT_EQ(item->dueDate(), dates->suggestedDueDate());
    const auto closePicker = [&] {
        Popover* picker = dates->getDatePopover();
        ASSERT_TRUE(picker->isShown());
        QTest::keyClick(picker, Qt::Key_Escape);
        ASSERT_FALSE(picker->isShown());
    };
    closePicker();

    // The start switch suggests a start an hour before the due date and opens its picker; off, the
    // start goes.
    testsupport::clickCheckBox(dates->hasStartDateCheckBox());
    EXPECT_EQ(item->startDate(), dates->suggestedStartDate());
    EXPECT_EQ(item->startDate(), item->dueDate().addSecs(-3600));
    closePicker();
    testsupport::clickCheckBox(dates->hasStartDateCheckBox());
    EXPECT_FALSE(item->startDate().isValid());

    // The recurrence chosen with the arrow keys; its end switched on suggests a date a year ahead.
    QComboBox* repeat = dates->frequencyComboBox();
    repeat->setFocus();
    QTest::keyClick(repeat, Qt::Key_Down);
    EXPECT_EQ(item->frequency(), QStringLiteral("Daily"));
    testsupport::clickCheckBox(dates->untilButton());
    EXPECT_EQ(item->untilDate(), dates->suggestedUntilDate());
    QDateTimeEdit* until = dates->untilDateDatePicker();
    EXPECT_TRUE(until->isVisible());
    // The end's own field: clicked, its day moved on with the up arrow, which the item takes at once.
    const QDate end = item->untilDate().toLocalTime().date();
    QTest::mouseClick(until, Qt::LeftButton, {}, QPoint(4, until->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), until);
    until->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(until, Qt::Key_Up);
    EXPECT_EQ(item->untilDate().toLocalTime().date(), end.addDays(1));
    EXPECT_EQ(until->date(), end.addDays(1));
    for (const char* opener : {"untilDatePopoverButton", "completionDatePopoverButton"}) {
        SCOPED_TRACE(opener);
        auto* button = dates->findChild<QToolButton*>(QString::fromLatin1(opener));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        Popover* picker = dates->getDateNoTimePopover();
        ASSERT_TRUE(picker->isShown());
        QTest::keyClick(picker, Qt::Key_Escape);
        ASSERT_FALSE(picker->isShown());
    }

    // Back to "Never": the recurrence and its end go together.
    repeat->setFocus();
    QTest::keyClick(repeat, Qt::Key_Up);
    EXPECT_EQ(item->frequency(), QStringLiteral("Never"));
    EXPECT_FALSE(item->untilDate().isValid());
    buttons->dismissItemPopover();
    EXPECT_TRUE(item->dueDate().isValid()) << "the due date stays";
}

// The due date's picker in the dates popover: a day clicked in its calendar is the item's due date
// at once and shows in the field beside; the server has it once the popover is put away. A due date
// that another device moved meanwhile is where the picker opens again, in its month and at its time.
TEST_F(ItemPanelChoicesJourneyTest, TheDueDatePickersCalendarTakesADayClickedAndOpensOnAnotherDevicesDate)
{
    ItemViewController& panel = startWithTheItemShown();
    ItemAttributeButtons* buttons = panel.attributesView();
    QTest::mouseClick(buttons->datesButton(), Qt::LeftButton);
    DatesViewController* dates = buttons->datesViewController();
    testsupport::clickCheckBox(dates->datesCheckBox());
    const QDateTime due = item->dueDate();
    ASSERT_EQ(due, dates->suggestedDueDate());
    Popover* popover = dates->getDatePopover();
    ASSERT_TRUE(popover->isShown());
    ASSERT_EQ(popover, dates->getDateAndTimePopover());
    CalendarDatePicker* picker = dates->dateAndTimeViewController()->datePicker();
    ASSERT_EQ(picker->dateTime(), due);
    DatePickerWithPopup* field = dates->dueDateDatePicker();

    // The day a week on, or a week before when the calendar shows no later week.
    auto* days = picker->calendar()->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    const QModelIndex dueCell = days->currentIndex();
    ASSERT_TRUE(dueCell.isValid());
    const int week = dueCell.row() + 1 < days->model()->rowCount() ? 1 : -1;
    const QDateTime clicked = due.addDays(7 * week);
    const QRect cell = days->visualRect(days->model()->index(dueCell.row() + week, dueCell.column()));
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(item->dueDate(), clicked);
    EXPECT_TRUE(popover->isShown());
    EXPECT_TRUE(testsupport::waitUntil([&] { return field->dateTime() == clicked; }))
        << field->dateTime().toString().toStdString();
    QTest::keyClick(popover, Qt::Key_Escape);
    ASSERT_FALSE(popover->isShown());
    buttons->dismissItemPopover();
    // Sent, and the send's answer in, before another device changes the item.
    QXRestManager& rest = QXRestManager::sharedInstance();
    const auto dateOnServer = [&] { return server.items().find(serverID)->value(QStringLiteral("dueDate")).toInteger(); };
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            return item->edited_since() == 0 && rest.syncingObjectsCount() == 0 && rest.manager().requestsInFlight() == 0
                && dateOnServer() == clicked.toSecsSinceEpoch();
        },
        20s))
        << "the server has " << dateOnServer() << ", not " << clicked.toSecsSinceEpoch();

    // Another device moves the due date to another month and time.
    const QDateTime moved = QDateTime(due.date().addMonths(2), QTime(9, 30));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() > 0; }, 20s));
    ASSERT_TRUE(server.items().edit(serverID, {{"dueDate", moved.toSecsSinceEpoch()}}));
    ASSERT_GT(server.realtime().pushItem(serverID), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->dueDate() == moved; }, 20s))
        << item->dueDate().toString().toStdString();

    // The button beside the due date opens the picker on it.
    QTest::mouseClick(buttons->datesButton(), Qt::LeftButton);
    QTest::mouseClick(dates->DOWDueDate(), Qt::LeftButton);
    ASSERT_TRUE(popover->isShown());
    EXPECT_EQ(picker->calendar()->selectedDate(), moved.date());
    EXPECT_EQ(picker->calendar()->monthShown(), moved.date().month());
    EXPECT_EQ(picker->timeEdit()->time(), QTime(9, 30));
    EXPECT_EQ(field->dateTime(), moved);
    QTest::keyClick(popover, Qt::Key_Escape);
    buttons->dismissItemPopover();
    EXPECT_EQ(item->dueDate(), moved) << "opened and closed, the picker changes nothing";
}

// Whole days: the all-day switch takes the times off the due and start dates, the buttons beside
// the dates open their calendars, and the arrow keys there move each date by a day; switched off
// again, the dates take their usual hours back.
TEST_F(ItemPanelChoicesJourneyTest, TheAllDaySwitchAndTheCalendarsOfTheDueAndStartButtonsPickWholeDays)
{
    ItemViewController& panel = startWithTheItemShown();
    ItemAttributeButtons* buttons = panel.attributesView();
    QTest::mouseClick(buttons->datesButton(), Qt::LeftButton);
    DatesViewController* dates = buttons->datesViewController();
    const auto closePicker = [&] {
        Popover* picker = dates->getDatePopover();
        ASSERT_TRUE(picker->isShown());
        QTest::keyClick(picker, Qt::Key_Escape);
        ASSERT_FALSE(picker->isShown());
    };
    testsupport::clickCheckBox(dates->datesCheckBox());
    closePicker();
    testsupport::clickCheckBox(dates->hasStartDateCheckBox());
    closePicker();
    const QDate due = item->dueDate().toLocalTime().date();

    // The due date goes to its midnight first; the start, which may not follow it, is then moved
    // before it and goes to the midnight of its own day.
    testsupport::clickCheckBox(dates->allDayCheckBox());
    EXPECT_TRUE(item->allDay());
    EXPECT_EQ(item->dueDate().toLocalTime(), QDateTime(due, QTime(0, 0)));
    const QDate start = item->startDate().toLocalTime().date();
    EXPECT_EQ(item->startDate().toLocalTime(), QDateTime(start, QTime(0, 0)));
    EXPECT_LE(start, due);

    // Each button opens the calendar without times, on its own date; the key moves that date alone.
    struct Pick
    {
        const char* button;
        QToolButton* (DatesViewController::*opener)() const;
        QDate shown;
        int key;
        QDate dueAfter;
        QDate startAfter;
    };
    const Pick picks[] = {
        {"due", &DatesViewController::DOWDueDate, due, Qt::Key_Right, due.addDays(1), start},
        {"start", &DatesViewController::DOWStartDate, start, Qt::Key_Left, due.addDays(1), start.addDays(-1)},
    };
    for (const Pick& pick : picks) {
        SCOPED_TRACE(pick.button);
        QTest::mouseClick((dates->*pick.opener)(), Qt::LeftButton);
        Popover* calendar = dates->getDateNoTimePopover();
        ASSERT_TRUE(calendar->isShown());
        EXPECT_EQ(dates->getDatePopover(), calendar) << "whole days show no time";
        CalendarDatePicker* picker = dates->dateViewController()->datePicker();
        EXPECT_EQ(picker->dateTime().date(), pick.shown);
        ASSERT_TRUE(testsupport::waitUntil([&] { return picker->isAncestorOf(QApplication::focusWidget()); }))
            << "the calendar has the keys";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(pick.key));
        EXPECT_EQ(item->dueDate().toLocalTime(), QDateTime(pick.dueAfter, QTime(0, 0)));
        EXPECT_EQ(item->startDate().toLocalTime(), QDateTime(pick.startAfter, QTime(0, 0)));
        QTest::keyClick(calendar, Qt::Key_Escape);
        ASSERT_FALSE(calendar->isShown());
    }

    testsupport::clickCheckBox(dates->allDayCheckBox());
    EXPECT_FALSE(item->allDay());
    EXPECT_EQ(item->dueDate().toLocalTime(), QDateTime(due.addDays(1), QTime(17, 0)));
    EXPECT_EQ(item->startDate().toLocalTime(), QDateTime(start.addDays(-1), QTime(16, 0)));
    buttons->dismissItemPopover();
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->edited_since() == 0; }, 20s)) << "sent";
    EXPECT_EQ(server.items().find(serverID)->value(QStringLiteral("allDay")).toBool(), false);
}

// The icon picker puts the icons the open items use most first, each drawn when the picker shows;
// its groups fold with a click on their headers, and the arrow keys and Return pick an icon.
TEST_F(ItemPanelChoicesJourneyTest, TheIconPickerShowsTheMostUsedIconsFirstFoldsItsGroupsAndPicksWithTheKeys)
{
    const QString heart = QStringLiteral("red_heart128.png");
    const QString phone = QStringLiteral("blue_phone128.png");
    shelltest::saveStoreAt(storePath(), kEmail, [&](MyDocument& store) {
        for (const QString& icon : {phone, heart, heart})
            store.newItemForProject(nullptr, QStringLiteral("with ") + icon)->setIcon(icon);
    });
    ItemViewController& panel = startWithTheItemShown();
    IKBViewController* picker = panel.popovers()->ikbViewController();
    QSignalSpy counted(picker, &IKBViewController::frequentIconsLoaded);
    QTest::mouseClick(panel.iconButton(), Qt::LeftButton);
    ASSERT_TRUE(panel.popovers()->ikbPopover()->isShown());
    // Counted two turns of the event loop after the picker shows; a loaded machine may hold those
    // turns back for seconds while the panel's pages start.
    ASSERT_TRUE(testsupport::waitUntil([&] { return counted.size() > 0; }, 20s));
    EXPECT_EQ(picker->frequentIcons().mid(0, 2), (QStringList{heart, phone}));
    // Drawn: each shown icon's picture is read as it is painted. What the picker's window shows, as
    // a person sees it: its last painting, not the picker painted anew for the test.
    const QListView* frequent = picker->frequentView();
    const auto heartShown = [&] {
        QWidget* top = picker->window();
        const QRect cell = frequent->visualRect(frequent->model()->index(0, 0))
                               .translated(frequent->viewport()->mapTo(top, QPoint()));
        const QImage shown =
            top->screen()->grabWindow(top->winId(), cell.x(), cell.y(), cell.width(), cell.height()).toImage();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (qRed(shown.pixel(x, y)) > 150 && qGreen(shown.pixel(x, y)) < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(testsupport::waitUntil(heartShown)) << "the red heart is drawn in the first cell";

    // The header folds its group away and opens it again.
    auto* header = picker->findChild<QToolButton*>(QStringLiteral("frequentIconsHeader"));
    ASSERT_NE(header, nullptr);
    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_FALSE(frequent->isVisible());
    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_TRUE(frequent->isVisible());

    // A click on the first of all icons, the right arrow to the next, Return to take it.
    QListView* all = picker->allView();
    QTest::mouseClick(all->viewport(), Qt::LeftButton, {}, all->visualRect(all->model()->index(0, 0)).center());
    EXPECT_EQ(item->icon(), picker->browserData().at(0));
    QTest::keyClick(all, Qt::Key_Right);
    EXPECT_EQ(item->icon(), picker->browserData().at(1));
    QTest::keyClick(all, Qt::Key_Return);
    EXPECT_EQ(item->icon(), picker->browserData().at(1));
    EXPECT_TRUE(frequent->selectionModel()->selectedIndexes().isEmpty()) << "one choice across both groups";
    // A double click on a frequent icon takes it.
    QTest::mouseDClick(frequent->viewport(), Qt::LeftButton, {}, frequent->visualRect(frequent->model()->index(1, 0)).center());
    EXPECT_EQ(item->icon(), phone);
    EXPECT_TRUE(all->selectionModel()->selectedIndexes().isEmpty());
}

// A tag typed into the panel, refused when its name is not valid, then renamed, used as the
// window's filter and removed through the menu of its token.
TEST_F(ItemPanelChoicesJourneyTest, AnItemsTagIsRenamedUsedAsTheFilterAndRemovedFromTheMenuOfItsToken)
{
    ItemViewController& panel = startWithTheItemShown();
    MainWindowController& window = *wiring->window();
    TODOList* launch = TODOList::findWithID(kLaunch, document().managedObjectContext());
    document().newItemForProject(launch, QStringLiteral("Hotel"), 0, 200);
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(quadrant, nullptr);
    const auto shown = [&] { return shelltest::sortedShownNames(*quadrant); };
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{"Hotel", "Trip"}; })) << shown().join(", ").toStdString();

    TokenField* tags = panel.tagField();
    const auto type = [&](const QString& text) {
        QTest::mouseClick(tags->editor(), Qt::LeftButton);
        QTest::keyClicks(tags->editor(), text);
        QTest::keyClick(tags->editor(), Qt::Key_Return);
    };
    const auto chipMenu = [&](const QString& token, const QString& entry) { shelltest::chooseFromTokenMenu(*tags, token, entry); };

    type(QStringLiteral("urgent"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->getTagNames() == QStringList{"urgent"}; }))
        << item->getTagNames().join(", ").toStdString();
    // A key that types a letter outside ASCII, as a keyboard layout with accents sends it.
    QTest::mouseClick(tags->editor(), Qt::LeftButton);
    shelltest::typeEndingInEAcute(*tags->editor(), QStringLiteral("dringend"));
    ASSERT_FALSE(alerts.shown.isEmpty());
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Tag name 'dringend\u00e9' is not valid"));
    EXPECT_EQ(item->getTagNames(), QStringList{"urgent"}) << "the refused name is not added";

    // Renamed for every item that has it, with the new name typed into the question.
    alerts.answers = {AlertPresenter::kSecondButton};
    alerts.accessoryAnswers = {QStringLiteral("today")};
    chipMenu(QStringLiteral("urgent"), QStringLiteral("Rename Tag for All Items\u2026"));
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Renaming tag 'urgent' will affect 1 item."));
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->getTagNames() == QStringList{"today"}; }))
        << item->getTagNames().join(", ").toStdString();

    // The window shows only the items with that tag.
    chipMenu(QStringLiteral("today"), QStringLiteral("Filter by This Tag"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{"Trip"}; })) << shown().join(", ").toStdString();

    // Removed from every item after a question: Cancel keeps it, Delete removes it.
    alerts.answers = {AlertPresenter::kFirstButton};
    chipMenu(QStringLiteral("today"), QStringLiteral("Remove Tag from All Items"));
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Do you want to remove tag 'today'?"));
    EXPECT_EQ(item->getTagNames(), QStringList{"today"});
    alerts.answers = {AlertPresenter::kSecondButton};
    chipMenu(QStringLiteral("today"), QStringLiteral("Remove Tag from All Items"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return item->getTagNames().isEmpty(); })) << item->getTagNames().join(", ").toStdString();
}

// Two items with different tags selected together: a tag typed in the panel asks first whether both
// are to share the same tags; "No" leaves each its own, "Yes" gives both the tags the field shows.
TEST_F(ItemPanelChoicesJourneyTest, ATagTypedForTwoItemsWithDifferentTagsIsSharedOnlyWhenTheUserSaysSo)
{
    ItemViewController& panel = startWithTheItemShown();
    MainWindowController& window = *wiring->window();
    TODOList* launch = TODOList::findWithID(kLaunch, document().managedObjectContext());
    TODOItem* hotel = document().newItemForProject(launch, QStringLiteral("Hotel"), 0, 200);
    TagManager::sharedInstance().addTagName(QStringLiteral("booked"), hotel);
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(quadrant, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shelltest::sortedShownNames(*quadrant) == QStringList{"Hotel", "Trip"}; }));
    const int hotelRow = int(quadrant->itemsArrayController().arrangedObjects().indexOf(hotel));
    QTest::mouseClick(quadrant->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      quadrant->visualRect(quadrant->model()->index(hotelRow, QuadrantView::kNameAndDescriptionColumn)).center());
    ASSERT_EQ(quadrant->itemsArrayController().selectedObjects().size(), 2);

    TokenField* tags = panel.tagField();
    const auto type = [&](const QString& text) {
        QTest::mouseClick(tags->editor(), Qt::LeftButton);
        QTest::keyClicks(tags->editor(), text);
        QTest::keyClick(tags->editor(), Qt::Key_Return);
    };
    alerts.answers = {AlertPresenter::kFirstButton}; // "No"
    type(QStringLiteral("urgent"));
    ASSERT_TRUE(alerts.messages().contains(QStringLiteral("Multiple item tagging")));
    EXPECT_TRUE(item->getTagNames().isEmpty());
    EXPECT_EQ(hotel->getTagNames(), QStringList{"booked"});

    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    type(QStringLiteral("urgent"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->getTagNames().contains(QStringLiteral("urgent")); }))
        << item->getTagNames().join(", ").toStdString();
    EXPECT_EQ(hotel->getTagNames(), item->getTagNames());
}

TEST_F(ItemPanelChoicesJourneyTest, TheChecklistButtonAddsBoxesFromTheKeysAndTheMouseAndTheChecklistShowsLineByLine)
{
    ItemViewController& panel = startWithTheItemShown();
    MainWindowController& window = *wiring->window();
    ItemNotesFilesStack* stack = panel.notesFilesStack();
    QTest::mouseClick(stack->notesStackedView(), Qt::LeftButton);
    ASSERT_TRUE(stack->isNotesOpen());
    SubTaskTextView* notes = panel.notesViewController()->notesTextView();
    auto* addBox = panel.notesViewController()->findChild<QToolButton*>(QStringLiteral("addSubtaskButton"));
    ASSERT_NE(addBox, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), notes);

    // The button lies wholly in the panel's visible part, even with the panel at its narrowest,
    // and a click at its centre reaches it.
    auto* scroll = panel.widget()->findChild<QScrollArea*>(QStringLiteral("bottomView"));
    ASSERT_NE(scroll, nullptr);
    for (int width : {window.width(), window.minimumWidth()}) {
        window.resize(width, window.height());
        testsupport::spinEventLoop(100ms);
        const QRect shown(addBox->mapTo(scroll->viewport(), QPoint(0, 0)), addBox->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << width;
        EXPECT_EQ(window.childAt(addBox->mapTo(&window, addBox->rect().center())), addBox) << width;
    }

    // Tab reaches the button, Space adds a box and the typing goes on behind it.
    QTest::keyClicks(notes, QStringLiteral("milk"));
    QTest::keyClick(notes, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), addBox);
    EXPECT_TRUE(stack->isNotesOpen()) << "the focus is still in the editor";
    QTest::keyClick(addBox, Qt::Key_Space);
    EXPECT_EQ(QApplication::focusWidget(), notes);
    QTest::keyClicks(notes, QStringLiteral("eggs"));

    // A click adds one too and keeps the editor open.
    QTest::mouseClick(addBox, Qt::LeftButton);
    EXPECT_TRUE(stack->isNotesOpen());
    EXPECT_EQ(QApplication::focusWidget(), notes);
    QTest::keyClicks(notes, QStringLiteral("bread"));

    // Leaving the editor writes the notes; the summary shows one line for each line.
    QTest::mouseClick(panel.linkTextField(), Qt::LeftButton);
    EXPECT_FALSE(stack->isNotesOpen());
    const QString box(SubTaskTextView::kOpenBox);
    const QString checklist = QStringLiteral("milk\n") + box + QStringLiteral(" eggs\n") + box + QStringLiteral(" bread");
    EXPECT_EQ(item->descriptionText(), checklist);
    EXPECT_TRUE(testsupport::waitUntil([&] { return stack->notesStackedView()->text() == checklist; }))
        << stack->notesStackedView()->text().toStdString();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return server.items().find(serverID)->value(QStringLiteral("descriptionText")).toString() == checklist; }, 20s));
}

TEST_F(ItemPanelChoicesJourneyTest, AFolderDroppedOnTheFilesPanelUploadsItsHiddenFilesToo)
{
    ItemViewController& panel = startWithTheItemShown();
    ASSERT_TRUE(testsupport::waitUntil([] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); }, 20s));
    QTest::mouseClick(panel.notesFilesStack()->filesStackedView(), Qt::LeftButton);
    ASSERT_TRUE(panel.notesFilesStack()->isFilesOpen());
    const QString trip = home.file(QStringLiteral("Trip"));
    write(trip + QStringLiteral("/plan.txt"), "day one");
    write(trip + QStringLiteral("/.packing"), "towel");
    write(trip + QStringLiteral("/maps/inner.txt"), "not taken: a subfolder");

    IconCollectionView* files = panel.itemFilesViewController()->collectionView();
    QMimeData dragged;
    dragged.setUrls({QUrl::fromLocalFile(trip)});
    const QPoint at = files->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(files->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(files->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Upload file?")));

    ASSERT_TRUE(testsupport::waitUntil([&] { return item->files().size() == 2; }, 20s));
    QStringList stored;
    for (const fakeserver::FakeStoredFile& file : server.state().files.files)
        stored.append(file.filename);
    stored.sort();
    EXPECT_EQ(stored, (QStringList{".packing", "plan.txt"}));
}

// The entry `name` of the context menu that a right click at `at` on `view` pops up, clicked.
// `onceActive` for an entry that opens a field for typing (see shelltest::menuHasTheActivation).
void chooseFromContextMenu(QAbstractItemView* view, const QPoint& at, const QString& name, bool onceActive = false)
{
    EXPECT_TRUE(shelltest::chooseFromContextMenu(view, at, name, onceActive))
        << name.toStdString() << " is not an enabled entry of the menu";
}

TEST_F(ItemPanelChoicesJourneyTest, TheFilesPanelsCommandsWorkFromTheirButtonsKeysAndMenu)
{
    ItemViewController& panel = startWithTheItemShown();
    ScriptedScreenCapture capture;
    OpenedFiles opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    struct Unregister
    {
        ~Unregister() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    } unregister;
    ASSERT_TRUE(testsupport::waitUntil([] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); }, 20s));
    QTest::mouseClick(panel.notesFilesStack()->filesStackedView(), Qt::LeftButton);
    ASSERT_TRUE(panel.notesFilesStack()->isFilesOpen());
    ItemFilesViewController* filesPanel = panel.itemFilesViewController();
    IconCollectionView* files = filesPanel->collectionView();
    auto* upload = filesPanel->findChild<QPushButton*>(QStringLiteral("uploadButton"));
    ASSERT_NE(upload, nullptr);
    const auto fileAt = [&](int row) { return files->visualRect(files->model()->index(row, 0)).center(); };

    // The upload button's file dialog; the same file again asks before it overwrites.
    const QString plan = write(home.file(QStringLiteral("plan.txt")), "day one");
    shelltest::answerFileDialog(plan);
    QTest::mouseClick(upload, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->files().size() == 1 && files->model()->rowCount() == 1; }, 20s));
    EXPECT_EQ(storedNames(), QStringList{"plan.txt"});
    write(plan, "day one and two");
    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    shelltest::answerFileDialog(plan);
    QTest::mouseClick(upload, Qt::LeftButton);
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Confirm overwriting file")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server.state().files.files.isEmpty() && server.state().files.files.first().content == "day one and two"; }, 20s));
    EXPECT_EQ(storedNames(), QStringList{"plan.txt"});
    // The upload's answer gives the grid fresh rows, which would take away a name editor opened
    // before it: the rename starts once the program has taken in every answer.
    ASSERT_TRUE(testsupport::waitUntil([] { return FileManager::shared().currentTaskCount() == 0; }, 20s));
    auto* stop = filesPanel->findChild<QPushButton*>(QStringLiteral("cancelTransfersButton"));
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isVisible()) << "Stop goes with the upload it could stop";
    testsupport::spinEventLoop();

    // Return on the selected file edits its name; the rename is asked and then sent.
    backToTheWindow();
    // A click on empty space first: the upload may have left the file selected, and a click on a
    // selected tile opens its name by itself on the next turn, which would end the Return's editing.
    const QPoint emptySpace(files->viewport()->width() - 4, files->viewport()->height() - 4);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, emptySpace);
    ASSERT_TRUE(testsupport::waitUntil([&] { return files->selectionModel()->selectedIndexes().isEmpty(); }));
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, fileAt(0));
    QTest::keyClick(files, Qt::Key_Return);
    QLineEdit* nameEditor = nullptr;
    // The grid's own name field, not another field the focus passed through.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        nameEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return nameEditor && files->isAncestorOf(nameEditor);
    }));
    nameEditor->selectAll();
    QTest::keyClicks(nameEditor, QStringLiteral("route.txt"));
    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    QTest::keyClick(nameEditor, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return storedNames() == QStringList{"route.txt"}; }, 20s));
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Confirm renaming file")));
    // The context menu's Rename opens the same field; Escape leaves the name as it was.
    ASSERT_TRUE(testsupport::waitUntil([] { return FileManager::shared().currentTaskCount() == 0; }, 20s));
    chooseFromContextMenu(files, fileAt(0), QStringLiteral("renameFileAction"), true);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        nameEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return nameEditor && files->isAncestorOf(nameEditor);
    }));
    EXPECT_EQ(nameEditor->text(), QStringLiteral("route.txt"));
    const int questions = int(alerts.messages().size());
    QTest::keyClick(nameEditor, Qt::Key_Escape);
    testsupport::spinEventLoop();
    EXPECT_EQ(int(alerts.messages().size()), questions);
    EXPECT_EQ(storedNames(), QStringList{"route.txt"});

    // A double click opens the file from a fresh copy.
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, fileAt(0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return opened.paths.size() == 1; }, 20s));
    EXPECT_TRUE(opened.paths.first().endsWith(QLatin1String("/route.txt"))) << opened.paths.first().toStdString();

    // The context menu copies the file's private link; a drop of that address uploads a copy,
    // which asks before it overwrites the file of the same name.
    chooseFromContextMenu(files, fileAt(0), QStringLiteral("copyPrivateLinkAction"));
    const QString link = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(link.startsWith(server.baseUrl().toString(QUrl::StripTrailingSlash) + QStringLiteral("/api/v1/file/")))
        << link.toStdString();
    chooseFromContextMenu(files, fileAt(0), QStringLiteral("copyPublicLinkAction"));
    EXPECT_NE(QGuiApplication::clipboard()->text(), link);
    QMimeData address;
    address.setText(link);
    const QPoint at = files->viewport()->rect().center();
    QMimeData picture;
    picture.setImageData(QImage(4, 4, QImage::Format_RGB32));
    for (QMimeData* dragged : {&picture, &address}) {
        const bool taken = dragged == &address; // files and text only
        QDragEnterEvent enter(at, Qt::CopyAction, dragged, Qt::LeftButton, {});
        QApplication::sendEvent(files->viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), taken);
        QDragMoveEvent move(at, Qt::CopyAction, dragged, Qt::LeftButton, {});
        QApplication::sendEvent(files->viewport(), &move);
        EXPECT_EQ(move.isAccepted(), taken);
    }
    alerts.answers = {AlertPresenter::kFirstButton}; // "Cancel": the stored file stays as it is
    const int asked = int(alerts.messages().size());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &address, Qt::LeftButton, {});
    QApplication::sendEvent(files->viewport(), &drop);
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.messages().size() > asked; }, 20s));
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Confirm overwriting file"));
    EXPECT_EQ(storedNames(), QStringList{"route.txt"});

    // The screenshot button uploads the drawn area under the screenshot's name.
    QTest::mouseClick(filesPanel->findChild<QPushButton*>(QStringLiteral("screenshotButton")), Qt::LeftButton);
    ASSERT_EQ(capture.pendingCount(), 1);
    QImage area(40, 30, QImage::Format_RGB32);
    area.fill(Qt::darkCyan);
    ASSERT_TRUE(capture.answer({area}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return storedNames().size() == 2; }, 20s));
    EXPECT_TRUE(storedNames().first().startsWith(QLatin1String("Screen Shot "))) << storedNames().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(storedNames().first().endsWith(QLatin1String(".png")));

    // Download… saves the selected file into the folder the dialog names.
    ASSERT_TRUE(testsupport::waitUntil([&] { return files->model()->rowCount() == 2; }, 20s));
    const int route = files->model()->index(0, 0).data().toString() == QLatin1String("route.txt") ? 0 : 1;
    const QString saved = home.file(QStringLiteral("saved"));
    QDir().mkpath(saved);
    shelltest::answerFileDialog(saved);
    chooseFromContextMenu(files, fileAt(route), QStringLiteral("downloadFilesAction"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFile::exists(saved + QStringLiteral("/route.txt")); }, 20s));

    // Delete on the selected file asks, then deletes it on the server.
    backToTheWindow();
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, fileAt(route));
    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    QTest::keyClick(files, Qt::Key_Delete);
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Confirm file deletion")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return storedNames().size() == 1 && item->files().size() == 1; }, 20s));
    EXPECT_TRUE(storedNames().first().startsWith(QLatin1String("Screen Shot ")));

    // Escape leaves the files for the notes.
    backToTheWindow();
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, QPoint(files->viewport()->width() - 4, files->viewport()->height() - 4));
    ASSERT_EQ(QApplication::focusWidget(), files);
    QTest::keyClick(files, Qt::Key_Escape);
    EXPECT_FALSE(panel.notesFilesStack()->isFilesOpen());
}

// What keeps a file from the server is told in the files panel: a file beyond the space left, an
// upload, a screenshot or a rename the server refuses (the name goes back), an address that gives no
// file; a file fetched from a dropped address is asked about first; Stop ends a slow upload.
TEST_F(ItemPanelChoicesJourneyTest, TheFilesPanelTellsWhatKeptAFileFromTheServer)
{
    // 1,000 bytes of space left.
    QJsonObject user{{"email", kEmail}, {"full_name", "Tess Ter"}};
    user.insert(QStringLiteral("user_profile"),
                QJsonObject{{"max_upload_size", 10 * kMB}, {"total_upload_size", 100 * kMB}, {"used_upload_size", 100 * kMB - 1000}});
    server.setUser(user);
    server.state().media.insert(QStringLiteral("pin.png"), {QByteArrayLiteral("image/png"), QByteArray(200, 'p')});
    ItemViewController& panel = startWithTheItemShown();
    ScriptedScreenCapture capture;
    ASSERT_TRUE(testsupport::waitUntil([] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); }, 20s));
    QTest::mouseClick(panel.notesFilesStack()->filesStackedView(), Qt::LeftButton);
    ASSERT_TRUE(panel.notesFilesStack()->isFilesOpen());
    ItemFilesViewController* filesPanel = panel.itemFilesViewController();
    IconCollectionView* files = filesPanel->collectionView();
    auto* upload = filesPanel->findChild<QPushButton*>(QStringLiteral("uploadButton"));
    auto* screenshot = filesPanel->findChild<QPushButton*>(QStringLiteral("screenshotButton"));
    auto* stop = filesPanel->findChild<QPushButton*>(QStringLiteral("cancelTransfersButton"));
    ASSERT_TRUE(upload && screenshot && stop);
    const auto chooseInDialog = [&](const QString& path) {
        shelltest::answerFileDialog(path);
        QTest::mouseClick(upload, Qt::LeftButton);
        backToTheWindow();
    };
    const auto dropAddress = [&](const QString& address) {
        QMimeData data;
        data.setText(address);
        const QPoint at = files->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(files->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(files->viewport(), &drop);
    };
    const auto toldAbout = [&](const QString& message) {
        return testsupport::waitUntil([&] { return alerts.messages().contains(message); }, 20s);
    };

    // More than the space left: nothing is sent.
    chooseInDialog(write(home.file(QStringLiteral("big.bin")), QByteArray(5000, 'b')));
    ASSERT_TRUE(toldAbout(QStringLiteral("No space left")));
    EXPECT_EQ(server.requestLog().count("POST", "/api/v1/file/"), 0);

    // Uploads the server refuses, from the button and from the screenshot.
    server.failures().failNext("POST", QStringLiteral("file/"), 500);
    chooseInDialog(write(home.file(QStringLiteral("plan.txt")), "day one"));
    ASSERT_TRUE(toldAbout(QStringLiteral("Error uploading")));
    server.failures().failNext("POST", QStringLiteral("file/"), 500);
    QTest::mouseClick(screenshot, Qt::LeftButton);
    ASSERT_EQ(capture.pendingCount(), 1);
    QImage area(40, 30, QImage::Format_RGB32);
    area.fill(Qt::darkCyan);
    ASSERT_TRUE(capture.answer({area}));
    ASSERT_TRUE(toldAbout(QStringLiteral("Error during upload")));
    EXPECT_EQ(storedNames(), QStringList());

    // A rename the server refuses: the old name comes back.
    chooseInDialog(home.file(QStringLiteral("plan.txt")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return storedNames() == QStringList{"plan.txt"} && item->files().size() == 1; }, 20s));
    ASSERT_TRUE(testsupport::waitUntil([] { return FileManager::shared().currentTaskCount() == 0; }, 20s));
    testsupport::spinEventLoop();
    const QPoint firstFile = files->visualRect(files->model()->index(0, 0)).center();
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, QPoint(files->viewport()->width() - 4, files->viewport()->height() - 4));
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, firstFile);
    QTest::keyClick(files, Qt::Key_Return);
    QLineEdit* nameEditor = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        nameEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return nameEditor && files->isAncestorOf(nameEditor);
    }));
    nameEditor->selectAll();
    QTest::keyClicks(nameEditor, QStringLiteral("route.txt"));
    server.failures().failNext("POST", QStringLiteral("file/*/rename/"), 500);
    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    QTest::keyClick(nameEditor, Qt::Key_Return);
    ASSERT_TRUE(toldAbout(QStringLiteral("Confirm renaming file")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestLog().count("POST", "/api/v1/file/*/rename/") == 1; }, 20s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->files().first()->filename() == QLatin1String("plan.txt"); }, 20s));
    EXPECT_EQ(files->model()->index(0, 0).data().toString(), QStringLiteral("plan.txt"));
    EXPECT_EQ(storedNames(), QStringList{"plan.txt"});
    backToTheWindow();

    // Addresses dropped on the panel: one that gives no file is told; the file of another is asked
    // about, then uploaded, or told when the server refuses it.
    dropAddress(server.baseUrl().toString() + QStringLiteral("/media/missing.png"));
    ASSERT_TRUE(toldAbout(QStringLiteral("Problem with the URL")));
    alerts.answers = {AlertPresenter::kFirstButton}; // "Upload"
    dropAddress(server.baseUrl().toString() + QStringLiteral("/media/pin.png"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return storedNames() == QStringList({"pin.png", "plan.txt"}); }, 20s))
        << storedNames().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Upload file?")));
    server.state().media.insert(QStringLiteral("pin2.png"), {QByteArrayLiteral("image/png"), QByteArray(100, 'q')});
    server.failures().failNext("POST", QStringLiteral("file/"), 500);
    alerts.answers = {AlertPresenter::kFirstButton}; // "Upload"
    dropAddress(server.baseUrl().toString() + QStringLiteral("/media/pin2.png"));
    ASSERT_TRUE(toldAbout(QStringLiteral("Error uploading file")));
    EXPECT_EQ(storedNames(), QStringList({"pin.png", "plan.txt"}));

    // Stop ends an upload whose answer is slow, and goes with it.
    ASSERT_TRUE(testsupport::waitUntil([] { return FileManager::shared().currentTaskCount() == 0; }, 20s));
    server.failures().delayReplyNext("POST", QStringLiteral("file/"), 5s);
    chooseInDialog(write(home.file(QStringLiteral("note.txt")), "later"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return stop->isVisible(); }, 20s));
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !stop->isVisible() && FileManager::shared().currentTaskCount() == 0; }));
}

// The conversation's upload menu works through the item's files panel, which opens for it: a file
// chosen in the dialog, a file dropped on the conversation (asked about once) and a screenshot under
// its dated name.
TEST_F(ItemPanelChoicesJourneyTest, TheConversationsUploadMenuAndDropsUploadThroughTheFilesPanel)
{
    ItemViewController& panel = startWithTheItemShown();
    ScriptedScreenCapture capture;
    ASSERT_TRUE(testsupport::waitUntil([] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); }, 20s));
    auto* chat = wiring->window()->findChild<ItemChatViewController*>();
    ASSERT_NE(chat, nullptr);
    auto* upload = chat->findChild<QToolButton*>(QStringLiteral("uploadButton"));
    ASSERT_NE(upload, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return upload->isVisible(); }, 20s));
    ItemNotesFilesStack* stack = panel.notesFilesStack();
    ASSERT_FALSE(stack->isFilesOpen());

    // Upload File... opens the files panel and its dialog.
    const QString plan = write(home.file(QStringLiteral("plan.txt")), "day one");
    shelltest::answerFileDialog(plan);
    shelltest::chooseFromButtonMenu(upload, QStringLiteral("Upload File..."));
    EXPECT_TRUE(stack->isFilesOpen());
    ASSERT_TRUE(testsupport::waitUntil([&] { return storedNames() == QStringList{"plan.txt"}; }, 20s));
    ASSERT_TRUE(testsupport::waitUntil([] { return FileManager::shared().currentTaskCount() == 0; }, 20s));

    // A file dropped on the conversation is asked about once, then uploaded to the item.
    backToTheWindow();
    const QString route = write(home.file(QStringLiteral("route.txt")), "north then east");
    QWidget* page = chat->findChild<EmbeddedPageView*>();
    ASSERT_NE(page, nullptr);
    QWidget* target = page->focusProxy() ? page->focusProxy() : page;
    QMimeData dragged;
    dragged.setUrls({QUrl::fromLocalFile(route)});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    alerts.answers = {AlertPresenter::kFirstButton}; // "Upload"
    const qsizetype asked = alerts.messages().size();
    QDropEvent drop(QPointF(at), Qt::CopyAction, &dragged, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    ASSERT_TRUE(testsupport::waitUntil([&] { return storedNames() == QStringList({"plan.txt", "route.txt"}); }, 20s));
    EXPECT_EQ(alerts.messages().mid(asked), QStringList{"Upload file?"});
    ASSERT_TRUE(testsupport::waitUntil([] { return FileManager::shared().currentTaskCount() == 0; }, 20s));

    // Upload Screenshot... uploads the drawn area as "Screen Shot <date> at <time>.png".
    backToTheWindow();
    IconCollectionView* files = panel.itemFilesViewController()->collectionView();
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, QPoint(files->viewport()->width() - 4, files->viewport()->height() - 4));
    ASSERT_EQ(QApplication::focusWidget(), files);
    QTest::keyClick(files, Qt::Key_Escape);
    ASSERT_FALSE(stack->isFilesOpen());
    shelltest::chooseFromButtonMenu(upload, QStringLiteral("Upload Screenshot..."));
    EXPECT_TRUE(stack->isFilesOpen());
    ASSERT_EQ(capture.pendingCount(), 1);
    QImage area(40, 30, QImage::Format_RGB32);
    area.fill(Qt::darkCyan);
    ASSERT_TRUE(capture.answer({area}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return storedNames().size() == 3; }, 20s));
    static const QRegularExpression screenshotName(
        QStringLiteral("^Screen Shot \\d{4}-\\d{2}-\\d{2} at \\d{1,2}\\.\\d{2}\\.\\d{2} (AM|PM)\\.png$"));
    EXPECT_EQ(storedNames().filter(screenshotName).size(), 1) << storedNames().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return item->files().size() == 3; }, 20s));
}

// A click on the item's link opens it; the Edit button beside it makes it editable with the link
// selected, and what is typed there becomes the item's link.
TEST_F(ItemPanelChoicesJourneyTest, TheLinkOpensWithAClickAndIsEditedFromItsButton)
{
    ItemViewController& panel = startWithTheItemShown();
    shelltest::OpenedLinks browser;
    LinkTextField* link = panel.linkTextField();
    QToolButton* edit = panel.editLinkButton();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());

    // The empty field turns editable with a click; Return keeps the link.
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(link->editionMode());
    QTest::keyClicks(link, QStringLiteral("https://example.org/old"));
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_FALSE(link->editionMode());
    EXPECT_EQ(item->macResourceURL(), QStringLiteral("https://example.org/old"));
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(browser.links, QStringList{"https://example.org/old"});

    // Edit selects the whole link; the typing replaces it and nothing opens.
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(link->editionMode());
    EXPECT_EQ(QApplication::focusWidget(), link);
    EXPECT_EQ(link->selectedText(), QStringLiteral("https://example.org/old"));
    QTest::keyClicks(link, QStringLiteral("https://example.org/new"));
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_FALSE(link->editionMode());
    EXPECT_EQ(item->macResourceURL(), QStringLiteral("https://example.org/new"));
    EXPECT_EQ(browser.links.size(), 1);

    // The next click opens the new link, and the server has it.
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(browser.links, (QStringList{"https://example.org/old", "https://example.org/new"}));
    EXPECT_FALSE(QXRestManager::sharedInstance().hasObjectsBeingEditing());
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return server.items().find(serverID)->value(QStringLiteral("macResourceURL")).toString() == QLatin1String("https://example.org/new"); },
        20s));

    // A link of another kind is opened only once the user says so.
    shelltest::OpenedLinks otherKind({QStringLiteral("ftp")});
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(link, QStringLiteral("ftp://example.org/plans.txt"));
    QTest::keyClick(link, Qt::Key_Return);
    ASSERT_EQ(item->macResourceURL(), QStringLiteral("ftp://example.org/plans.txt"));
    for (const int answer : {AlertPresenter::kSecondButton, AlertPresenter::kFirstButton}) { // Cancel, then Open
        alerts.answers = {answer};
        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_EQ(alerts.messages().value(alerts.messages().size() - 1), QStringLiteral("Open link?"));
    }
    EXPECT_EQ(otherKind.links, QStringList{"ftp://example.org/plans.txt"});
    EXPECT_EQ(browser.links.size(), 2);
}

// The program's own links and the address of the item's file, in the link field and in the notes:
// the file's address opens the item's file, fetched from the server, on the desktop; an item's link
// clicked in the notes shows that item in its project, with the notes typed before it kept; a
// project's link shows that project.
TEST_F(ItemPanelChoicesJourneyTest, TheProgramsLinksInTheLinkAndTheNotesShowTheirItemProjectOrFile)
{
    constexpr qint64 kHome = 2002;
    shelltest::seedProject(server, kHome, QStringLiteral("Home"), kEmail);
    server.collaboration().owners.insert(kHome, {kEmail});
    // The fence, an item of another project, is one the server has already, so that its link is
    // there from the start. Made here, it would go out in a send after the trip's (a batch holds the
    // new items of one project): at once when the change channel opens, but a refusal or a lost
    // reply puts it off by a send tick or a poll, 15 or 60 s while the channel is open.
    const qint64 fenceOnServer = server.items()
                                     .seed({{"name", "Paint the fence"},
                                            {"state", 0},
                                            {"idd", 1},
                                            {"quadrant", 0},
                                            {"creator_username", kEmail},
                                            {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kHome)}}})
                                     .value(QStringLiteral("id"))
                                     .toInteger();
    saveStore(kEmail, [&](MyDocument& store) {
        TODOList* homeProject = shelltest::syncedProject(store, kHome, QStringLiteral("Home"), kEmail);
        shelltest::syncedItem(store, homeProject, QStringLiteral("Paint the fence"), 0, 100, fenceOnServer, 1)
            ->setCreatorUsername(kEmail);
    });
    ItemViewController& panel = startWithTheItemShown();
    MainWindowController& window = *wiring->window();
    shelltest::OpenedLinks desktop({QStringLiteral("http"), QStringLiteral("file")});
    TODOList* homeProject = TODOList::findWithID(kHome, document().managedObjectContext());
    ASSERT_NE(homeProject, nullptr);
    const ObjectHandle<TODOItem> fence(window.getAllTODOItemsForTODOList(homeProject).value(0));
    ASSERT_TRUE(fence);
    ASSERT_EQ(fence->serverID(), fenceOnServer);
    ASSERT_TRUE(testsupport::waitUntil([] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); }, 20s));
    const QString base = server.baseUrl().toString();
    LinkTextField* link = panel.linkTextField();
    const auto typeLinkAndOpenIt = [&](const QString& text) {
        QTest::mouseClick(panel.editLinkButton(), Qt::LeftButton);
        ASSERT_TRUE(link->editionMode());
        QTest::keyClicks(link, text);
        QTest::keyClick(link, Qt::Key_Return);
        ASSERT_FALSE(link->editionMode());
        QTest::mouseClick(link, Qt::LeftButton);
    };

    // A file uploaded to the trip; its address in the link field opens it.
    QTest::mouseClick(panel.notesFilesStack()->filesStackedView(), Qt::LeftButton);
    auto* upload = panel.itemFilesViewController()->findChild<QPushButton*>(QStringLiteral("uploadButton"));
    ASSERT_NE(upload, nullptr);
    shelltest::answerFileDialog(write(home.file(QStringLiteral("tickets.txt")), "two to Lisbon"));
    QTest::mouseClick(upload, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->files().size() == 1; }, 20s));
    ASSERT_TRUE(testsupport::waitUntil([] { return FileManager::shared().currentTaskCount() == 0; }, 20s));
    backToTheWindow();
    const qint64 fileID = item->files().first()->idd();
    typeLinkAndOpenIt(base + QStringLiteral("/api/v1/file/%1/file/").arg(fileID));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !desktop.links.isEmpty(); }, 20s));
    const QUrl opened(desktop.links.first());
    ASSERT_TRUE(opened.isLocalFile()) << desktop.links.first().toStdString();
    QFile copy(opened.toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArrayLiteral("two to Lisbon"));
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("tickets.txt"));

    // The fence's link typed into the trip's notes and clicked there: the window shows the fence
    // in its project, and the trip keeps its notes.
    const QString fenceLink = base + QStringLiteral("/native/api/v1/item/%1/").arg(fence->serverID());
    QTest::mouseClick(panel.notesFilesStack()->notesStackedView(), Qt::LeftButton);
    ASSERT_TRUE(panel.notesFilesStack()->isNotesOpen());
    SubTaskTextView* notes = panel.notesViewController()->notesTextView();
    ASSERT_EQ(QApplication::focusWidget(), notes);
    QTest::keyClicks(notes, QStringLiteral("Ask first: ") + fenceLink);
    QTextCursor inLink(notes->document());
    inLink.setPosition(int(notes->toPlainText().indexOf(fenceLink)) + 8);
    // The editor grows to its text at a later turn of the event loop.
    ASSERT_TRUE(testsupport::waitUntil([&] { return notes->viewport()->rect().contains(notes->cursorRect(inLink).center()); }));
    QTest::mouseClick(notes->viewport(), Qt::LeftButton, {}, notes->cursorRect(inLink).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedItem() == fence.get(); }));
    EXPECT_EQ(window.getSelectedProject(), homeProject);
    EXPECT_EQ(panel.getItem(), fence.get());
    EXPECT_EQ(item->descriptionText(), QStringLiteral("Ask first: ") + fenceLink);

    // The trip's project's link in the fence's link field shows that project.
    typeLinkAndOpenIt(base + QStringLiteral("/native/api/v1/project/%1/").arg(kLaunch));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() && window.getSelectedProject()->id_() == kLaunch; }));
    EXPECT_TRUE(window.isShowingQuadrants());
    EXPECT_EQ(desktop.links.size(), 1) << "the program's own links stay in the program";
}

// Files dragged from the file manager onto an empty quadrant become its items, each asked about
// first: the one the user has uploaded is attached to its new item on the server once the item is
// there; the other stays a link to the file on this computer.
TEST_F(ItemPanelChoicesJourneyTest, AFileDroppedOnAQuadrantIsUploadedToItsNewItemOnlyWhenTheUserSaysSo)
{
    startWithTheItemShown();
    MainWindowController& window = *wiring->window();
    ASSERT_TRUE(testsupport::waitUntil([] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); }, 20s));
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable1"));
    ASSERT_NE(quadrant, nullptr);
    ASSERT_EQ(quadrant->itemsArrayController().count(), 0);
    const auto itemNamed = [&](const QString& name) -> TODOItem* {
        for (ManagedObject* row : quadrant->itemsArrayController().arrangedObjects())
            if (static_cast<TODOItem*>(row)->name() == name)
                return static_cast<TODOItem*>(row);
        return nullptr;
    };
    struct Case
    {
        const char* file;
        int answer;
        bool uploaded;
    };
    for (const Case& c : {Case{"draft.txt", AlertPresenter::kThirdButton /* "Don't upload" */, false},
                          Case{"receipt.pdf", AlertPresenter::kFirstButton /* "Upload" */, true}}) {
        SCOPED_TRACE(c.file);
        const QString path = write(home.file(QLatin1String(c.file)), QByteArray("content of ") + c.file);
        QMimeData dragged;
        dragged.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = quadrant->viewport()->rect().center();
        const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, &dragged, Qt::LeftButton, {});
        QApplication::sendEvent(quadrant->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, actions, &dragged, Qt::LeftButton, {});
        QApplication::sendEvent(quadrant->viewport(), &move);
        alerts.answers = {c.answer};
        const qsizetype asked = alerts.messages().size();
        QDropEvent drop(QPointF(at), actions, &dragged, Qt::LeftButton, {});
        QApplication::sendEvent(quadrant->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(alerts.messages().mid(asked), QStringList{"Upload file?"});

        const QString title = QFileInfo(path).completeBaseName();
        ASSERT_TRUE(testsupport::waitUntil([&] { return itemNamed(title) != nullptr; }));
        const ObjectHandle<TODOItem> made(itemNamed(title));
        EXPECT_EQ(QUrl(made->macResourceURL()).toLocalFile(), path);
        ASSERT_TRUE(testsupport::waitUntil([&] { return made && made->serverID() > 0; }, 20s));
        if (!c.uploaded)
            continue;
        const QString itemUri = server.items().uriFor(made->serverID());
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                for (const fakeserver::FakeStoredFile& file : server.state().files.files)
                    if (file.filename == QLatin1String(c.file) && file.itemUri == itemUri)
                        return file.content == QByteArray("content of ") + c.file;
                return false;
            },
            20s));
        EXPECT_TRUE(testsupport::waitUntil([&] { return made && made->files().size() == 1; }, 20s));
    }
    ASSERT_TRUE(testsupport::waitUntil([] { return FileManager::shared().currentTaskCount() == 0; }, 20s));
    EXPECT_EQ(storedNames(), QStringList{"receipt.pdf"}) << "the file the user kept here is not sent";
    EXPECT_TRUE(itemNamed(QStringLiteral("draft"))->files().isEmpty());
}

// The entries `path` (a submenu's title, then its entry ...) of the menu that `open` pops up (a
// click, a key), clicked one after the other with the mouse.
void chooseFromMenuPoppedUpBy(const std::function<void()>& open, const QStringList& path)
{
    int step = 0;
    bool lost = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || step >= path.size())
            return;
        for (QAction* action : menu->actions())
            if (action->text() == path.at(step) && action->isEnabled()) {
                QTest::mouseMove(menu, menu->actionGeometry(action).center());
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                ++step;
                return;
            }
        lost = true;
        poll.stop();
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    poll.start(50);
    open();
    EXPECT_TRUE(testsupport::waitUntil([&] { return lost || step == path.size(); })) << path.join(QLatin1Char('/')).toStdString();
    poll.stop();
    EXPECT_FALSE(lost) << path.value(step).toStdString() << " is not an enabled entry of the menu";
    testsupport::waitUntil([] { return QApplication::activePopupWidget() == nullptr; });
}

// The same for the menu that a click on `strip` (or on a button beside it) pops up.
void chooseFromStripMenu(QWidget* strip, const QStringList& path)
{
    chooseFromMenuPoppedUpBy([strip] { QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(4, 4)); }, path);
}

TEST_F(ItemPanelChoicesJourneyTest, TheFollowersStripFollowsInvitesAndUninvitesFromItsButtonAndMenu)
{
    const QString ann = QStringLiteral("ann@example.com");
    server.setUser({{"email", ann}, {"full_name", "Ann Lee"}});
    server.collaboration().collaborators.insert(kEmail, {ann});
    server.collaboration().owners.insert(kLaunch, {kEmail, ann});
    ItemViewController& panel = startWithTheItemShown();
    ASSERT_TRUE(testsupport::waitUntil([] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); }, 20s));
    ItemFollowersController* followers = panel.followersController();
    QPushButton* follow = followers->followUnfollowButton();
    QWidget* strip = followers->followersCollectionView()->viewport();
    const auto onServer = [&] {
        QStringList emails = server.collaboration().followers.value(serverID);
        emails.sort();
        return emails;
    };
    const auto shown = [&] {
        QStringList emails;
        for (const User& user : followers->followers())
            emails.append(user.email);
        return emails;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return follow->isEnabled() && !followers->performingAction(); }, 20s));

    // Requests the server refuses change nothing, and the spinner stops with their answer.
    const auto refused = [&](const char* request, const std::function<void()>& ask) {
        SCOPED_TRACE(request);
        server.failures().failNext("GET", QStringLiteral("item/%1/%2/*").arg(serverID).arg(QLatin1String(request)), 500);
        ask();
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestLog().count("GET", QStringLiteral("/api/v1/item/%1/%2/*").arg(serverID).arg(QLatin1String(request))) > 0; }, 20s));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !followers->performingAction(); }, 20s));
        EXPECT_EQ(follow->text(), QStringLiteral("Follow"));
        EXPECT_EQ(onServer(), QStringList());
    };
    refused("follow", [&] { QTest::mouseClick(follow, Qt::LeftButton); });
    refused("invite", [&] { chooseFromStripMenu(strip, {QStringLiteral("Ann Lee")}); });

    // The button follows and unfollows, and says which it will do next.
    ASSERT_EQ(follow->text(), QStringLiteral("Follow"));
    QTest::mouseClick(follow, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return follow->text() == QLatin1String("Unfollow"); }, 20s));
    EXPECT_EQ(onServer(), QStringList{kEmail});
    EXPECT_EQ(shown(), QStringList{kEmail});
    QTest::mouseClick(follow, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return follow->text() == QLatin1String("Follow"); }, 20s));
    EXPECT_EQ(onServer(), QStringList());
    // The remove button has nobody to offer.
    EXPECT_EQ(shelltest::entriesOfMenuOpenedBy([&] { QTest::mouseClick(followers->uninviteFollowerButton(), Qt::LeftButton); }),
              QStringList{"Not Followers (disabled)"});

    // With nobody following, a click on the strip offers the people to invite.
    chooseFromStripMenu(strip, {QStringLiteral("Ann Lee")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{ann}; }, 20s));
    EXPECT_EQ(onServer(), QStringList{ann});

    // An uninvitation the server refuses leaves Ann following, on the server and in the strip.
    server.failures().failNext("GET", QStringLiteral("item/%1/uninvite/*").arg(serverID), 500);
    chooseFromStripMenu(strip, {QStringLiteral("Uninvite..."), QStringLiteral("Ann Lee")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestLog().count("GET", QStringLiteral("/api/v1/item/%1/uninvite/*").arg(serverID)) > 0; }, 20s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !followers->performingAction(); }, 20s));
    EXPECT_EQ(onServer(), QStringList{ann});
    EXPECT_EQ(shown(), QStringList{ann});

    // With followers, the menu has both ways.
    chooseFromStripMenu(strip, {QStringLiteral("Uninvite..."), QStringLiteral("Ann Lee")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown().isEmpty(); }, 20s));
    EXPECT_EQ(onServer(), QStringList());

    // Every member, after the question, one after the other.
    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    chooseFromStripMenu(strip, {QStringLiteral("Invite all project members")});
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Invite all project members?")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return onServer() == QStringList({ann, kEmail}); }, 20s)) << onServer().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return follow->text() == QLatin1String("Unfollow"); }, 20s));

    // The buttons beside the strip, once it shows both: one removes a follower, the other invites one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown().size() == 2; }, 20s)) << shown().join(QLatin1Char('|')).toStdString();
    chooseFromStripMenu(followers->uninviteFollowerButton(), {QStringLiteral("Ann Lee")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return onServer() == QStringList{kEmail}; }, 20s))
        << onServer().join(QLatin1Char('|')).toStdString();
    // The invite menu offers whom the strip does not show.
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{kEmail}; }, 20s)) << shown().join(QLatin1Char('|')).toStdString();
    chooseFromStripMenu(followers->inviteFollowerButton(), {QStringLiteral("Ann Lee")});
    EXPECT_TRUE(testsupport::waitUntil([&] { return onServer() == QStringList({ann, kEmail}); }, 20s))
        << onServer().join(QLatin1Char('|')).toStdString();

    // The keyboard on the strip: Return and the menu key pop up the same menu.
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown().size() == 2; }, 20s)) << shown().join(QLatin1Char('|')).toStdString();
    QListView* view = followers->followersCollectionView();
    view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == view; }));
    chooseFromMenuPoppedUpBy([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); },
                             {QStringLiteral("Uninvite..."), QStringLiteral("Ann Lee")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return onServer() == QStringList{kEmail}; }, 20s))
        << onServer().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{kEmail}; }, 20s)) << shown().join(QLatin1Char('|')).toStdString();
    view->setFocus(Qt::TabFocusReason);
    chooseFromMenuPoppedUpBy([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu); },
                             {QStringLiteral("Uninvite..."), QStringLiteral("Unfollow")});
    EXPECT_TRUE(testsupport::waitUntil([&] { return onServer().isEmpty(); }, 20s)) << onServer().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return follow->text() == QLatin1String("Follow"); }, 20s));
}

// The owner button beside the title assigns the item: to a person of the team from its menu, to an
// address typed into its e-mail sheet, and to nobody after a question from the menu that the avatar
// on the item's row opens.
TEST_F(ItemPanelChoicesJourneyTest, TheOwnerMenuAssignsTheItemToAPersonAnAddressOrNobody)
{
    const QString ann = QStringLiteral("ann@example.com");
    const QString bob = QStringLiteral("bob@example.com");
    server.setUser({{"email", ann}, {"full_name", "Ann Lee"}});
    server.collaboration().collaborators.insert(kEmail, {ann});
    ItemViewController& panel = startWithTheItemShown();
    MainWindowController& window = *wiring->window();
    ASSERT_TRUE(testsupport::waitUntil([] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); }, 20s));
    ASSERT_TRUE(testsupport::waitUntil([] { return !CollaborationManager::sharedInstance().getCachedCollaborators().isEmpty(); }, 20s));
    auto* owner = panel.widget()->findChild<QToolButton*>(QStringLiteral("avatarImageView"));
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->text(), QStringLiteral("Assign"));
    const auto ownerOnServer = [&] { return server.items().find(serverID)->value(QStringLiteral("owner_username")).toString(); };

    // Ann, of the team but not in the project, from the menu: the item is hers, and she is not
    // invited to the project for it.
    chooseFromStripMenu(owner, {QStringLiteral("Ann Lee")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return ownerOnServer() == ann; }, 20s)) << ownerOnServer().toStdString();
    EXPECT_EQ(item->ownerUsername(), ann);
    EXPECT_TRUE(server.sharingRequests().objects().isEmpty());
    EXPECT_TRUE(owner->text().isEmpty()) << "the button shows the owner's picture";

    // An address typed into the sheet: Ok waits for a valid one, Return takes it.
    chooseFromStripMenu(owner, {QStringLiteral("Type Email...")});
    auto* sheet = window.findChild<AlertDialog*>(QStringLiteral("ownerEmailSheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
    QLineEdit* field = sheet->accessoryField();
    QTest::keyClicks(field, QStringLiteral("bob@"));
    EXPECT_FALSE(sheet->button(0)->isEnabled());
    QTest::keyClicks(field, QStringLiteral("example.com"));
    EXPECT_TRUE(sheet->button(0)->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ownerOnServer() == bob; }, 20s)) << ownerOnServer().toStdString();
    EXPECT_FALSE(sheet->isVisible());
    backToTheWindow();

    // The avatar on the item's row opens the same menu; Clear Owner asks first.
    auto* table = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(table, nullptr);
    const int row = int(table->itemsArrayController().arrangedObjects().indexOf(item));
    const QRect rowRect = table->visualRect(table->model()->index(row, QuadrantView::kNameAndDescriptionColumn));
    const QRectF avatar = table->itemCell().layout(rowRect, table->itemCell().contentForItem(*item)).avatar;
    ASSERT_FALSE(avatar.isEmpty()) << "the row shows no avatar";
    alerts.answers = {AlertPresenter::kSecondButton}; // "Cancel"
    shelltest::chooseFromMenuOpenedBy(
        [&] { QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, avatar.center().toPoint()); }, QStringLiteral("Clear Owner"));
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Clear Item Owner?")));
    EXPECT_EQ(item->ownerUsername(), bob);
    alerts.answers = {AlertPresenter::kFirstButton}; // "Yes"
    chooseFromStripMenu(owner, {QStringLiteral("Clear Owner")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return ownerOnServer().isEmpty(); }, 20s)) << ownerOnServer().toStdString();
    EXPECT_EQ(owner->text(), QStringLiteral("Assign"));
}

// A user with nobody to assign to: the owner menu offers to add collaborators to the account, which
// opens that page of the server in the program's browser window, and the item keeps no owner.
TEST_F(ItemPanelChoicesJourneyTest, TheOwnerMenuOfAUserWithoutATeamOpensThePageThatAddsCollaborators)
{
    ItemViewController& panel = startWithTheItemShown();
    MainWindowController& window = *wiring->window();
    ASSERT_TRUE(testsupport::waitUntil([] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); }, 20s));
    auto* owner = panel.widget()->findChild<QToolButton*>(QStringLiteral("avatarImageView"));
    ASSERT_NE(owner, nullptr);
    chooseFromStripMenu(owner, {QStringLiteral("Add collaborators to your account...")});
    auto* browser = window.findChild<WebBrowserWindowController*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_TRUE(testsupport::waitUntil([&] { return browser->webView()->url().path() == QLatin1String("/manage/edit_collaborators/"); }, 20s))
        << browser->webView()->url().toString().toStdString();
    EXPECT_TRUE(item->ownerUsername().isEmpty());
    browser->closeSheet();
}

// The server makes the item's new owner one of its followers a moment after it stored the change.
// The user follows the item, then assigns it from the owner menu: the strip shows what it knew
// until, five seconds after the assignment, it asks the server again and shows her too, with
// nothing more done by the user. Once she has stopped following on her own device, a comment the
// user writes in the item's conversation has the panel read the item again, and the strip lets her go.
TEST_F(ItemPanelChoicesJourneyTest, AnItemAssignedFromTheOwnerMenuOrCommentedOnShowsItsFollowersSoonAfter)
{
    // The conversation's page posts its comments with the session alone.
    server.setRequireClientHeaders(false);
    const QString ann = QStringLiteral("ann@example.com");
    server.setUser({{"email", ann}, {"full_name", "Ann Lee"}});
    server.collaboration().collaborators.insert(kEmail, {ann});
    server.collaboration().owners.insert(kLaunch, {kEmail, ann});
    ItemViewController& panel = startWithTheItemShown([&](MainWindowWiring& wiring) { wiring.setScheduler(fiveSecondWaits); });
    ASSERT_TRUE(testsupport::waitUntil([] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); }, 20s));
    ASSERT_TRUE(testsupport::waitUntil([] { return !CollaborationManager::sharedInstance().getCachedCollaborators().isEmpty(); }, 20s));
    ItemFollowersController* followers = panel.followersController();
    QPushButton* follow = followers->followUnfollowButton();
    const auto shown = [&] {
        QStringList emails;
        for (const User& user : followers->followers())
            emails.append(user.email);
        return emails;
    };
    const QString followersPage = QStringLiteral("/api/v1/item/%1/followers/*").arg(serverID);
    ASSERT_TRUE(testsupport::waitUntil([&] { return follow->isEnabled() && !followers->performingAction(); }, 20s));
    QTest::mouseClick(follow, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{kEmail} && !followers->performingAction(); }, 20s));

    auto* owner = panel.widget()->findChild<QToolButton*>(QStringLiteral("avatarImageView"));
    ASSERT_NE(owner, nullptr);
    const int asked = server.requestLog().count("GET", followersPage);
    chooseFromStripMenu(owner, {QStringLiteral("Ann Lee")});
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return server.items().find(serverID)->value(QStringLiteral("owner_username")).toString() == ann; }, 20s));
    // The item's reply names no followers: the panel reads them from the server again.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return server.requestLog().count("GET", followersPage) > asked && !followers->performingAction();
    }, 20s));
    server.collaboration().followers[serverID] = QStringList{kEmail, ann};
    testsupport::spinEventLoop(300ms);
    EXPECT_EQ(shown(), QStringList{kEmail});

    ASSERT_EQ(fiveSecondWaits.heldCount(5s), 1);
    fiveSecondWaits.passLongWait(5s);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList({ann, kEmail}); }, 20s)) << shown().join(", ").toStdString();
    EXPECT_EQ(follow->text(), QStringLiteral("Unfollow"));

    // Ann unfollows on her device; the comment, typed into the conversation's input and sent with
    // Return, changes the item on the server, and the panel then shows who follows it now.
    server.collaboration().followers[serverID] = QStringList{kEmail};
    auto* chat = panel.widget()->findChild<ItemChatViewController*>();
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return chat->webView() != nullptr; }, 20s));
    ASSERT_TRUE(pagetest::waitForScript(chat->webView(), QStringLiteral("window.reloadComments && document.querySelector('.note')")));
    QTextEdit* input = chat->commentInput();
    QTest::mouseClick(input->viewport(), Qt::LeftButton, {}, QPoint(6, 6));
    ASSERT_EQ(QApplication::focusWidget(), input);
    QTest::keyClicks(input, QStringLiteral("Booked for Friday"));
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server.comments().objects().isEmpty(); }, 20s));
    EXPECT_EQ(server.comments().objects().first().value(QStringLiteral("text")).toString(), QStringLiteral("Booked for Friday"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{kEmail} && !followers->performingAction(); }, 20s))
        << shown().join(", ").toStdString();
    EXPECT_EQ(item->lastCommentID(), server.comments().objects().first().value(QStringLiteral("id")).toInteger());
}

// The user's own picture, changed on the account's page that the Account menu opens: once that page
// has shown, the owner button of the user's item shows the new picture, where without it the old one
// would stay for minutes.
TEST_F(ItemPanelChoicesJourneyTest, TheUsersPictureChangedOnTheAccountPageShowsOnTheirItemsOwnerButton)
{
    const auto png = [](Qt::GlobalColor colour) { return testsupport::pngOf(colour, QSize(32, 32), QImage::Format_RGB32); };
    server.collaboration().avatars.insert(kEmail, png(Qt::red));
    saveStore(kEmail, [](MyDocument& store) {
        for (TODOItem* own : TODOList::findWithID(kLaunch, store.managedObjectContext())->contains())
            own->setOwnerUsername(kEmail);
    });
    ItemViewController& panel = startWithTheItemShown();
    MainWindowController& window = *wiring->window();
    auto* owner = panel.widget()->findChild<QToolButton*>(QStringLiteral("avatarImageView"));
    ASSERT_NE(owner, nullptr);
    const auto shownColour = [&] {
        const QImage shown = owner->icon().pixmap(owner->iconSize()).toImage();
        return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownColour() == QColor(Qt::red); }, 10s));

    // On the page, the user uploads another picture, then closes the window.
    server.collaboration().avatars.insert(kEmail, png(Qt::blue));
    shelltest::chooseFromMenuBar(window, QStringLiteral("accountMenu"), QStringLiteral("changeAvatarAction"));
    auto* browser = window.findChild<WebBrowserWindowController*>();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return browser->webView()->url().path() == QLatin1String("/avatar/change/") && !browser->webView()->isLoading(); },
        10s));
    QTest::keyClick(browser, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !browser->isVisible(); }));
    backToTheWindow();

    // The item, selected anew, shows the new picture.
    auto* table = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(table, nullptr);
    const QRect row = table->visualRect(table->model()->index(
        int(table->itemsArrayController().arrangedObjects().indexOf(item)), QuadrantView::kNameAndDescriptionColumn));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, row.center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel.getItem() == nullptr; }));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel.getItem() == item; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownColour() == QColor(Qt::blue); }, 10s)) << shownColour().name().toStdString();
}

// The spinner beside the followers strip turns while a request about the shown item runs, whichever
// item its answer finds shown: an answer that comes once nothing or another item is shown stops it,
// and a later request of the item shown then keeps it turning until its own answer.
TEST_F(ItemPanelChoicesJourneyTest, TheFollowersSpinnerTurnsOnlyWhileARequestForTheShownItemRuns)
{
    ItemViewController& panel = startWithTheItemShown();
    ASSERT_TRUE(testsupport::waitUntil([] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); }, 20s));
    MainWindowController& window = *wiring->window();
    ItemFollowersController* followers = panel.followersController();
    QPushButton* follow = followers->followUnfollowButton();
    QProgressBar* spinner = followers->followersProgressIndicator();
    const auto turning = [&] { return followers->performingAction() || spinner->isVisibleTo(followers); };
    ASSERT_TRUE(testsupport::waitUntil([&] { return follow->isEnabled() && !turning(); }, 20s));

    // A second item of the project, sent as any new one is.
    TODOList* launch = TODOList::findWithID(kLaunch, document().managedObjectContext());
    ObjectHandle<TODOItem> hall = document().newItemForProject(launch, QStringLiteral("Book the hall"), 0, 50);
    ObjectHandle<TODOItem> trip = item;
    ASSERT_TRUE(testsupport::waitUntil([&] { return hall->serverID() > 0 && hall->edited_since() == 0; }, 20s));
    auto* table = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(table, nullptr);
    const auto show = [&](TODOItem* shown) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return table->itemsArrayController().arrangedObjects().contains(shown); }));
        const int row = int(table->itemsArrayController().arrangedObjects().indexOf(shown));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, QuadrantView::kNameAndDescriptionColumn)).center());
        ASSERT_TRUE(testsupport::waitUntil([&] { return panel.getItem() == shown; }));
    };
    const auto followedByMe = [](const TODOItem* followed) {
        const QVariantList users = followed->followers();
        return std::any_of(users.begin(), users.end(), [](const QVariant& user) { return user.value<User>().email == kEmail; });
    };

    // Trip followed, its answer held back; the panel shows no item when it comes (a click on an
    // empty quadrant), and the spinner stops with it.
    server.failures().delayReplyNext("GET", QStringLiteral("item/%1/follow/*").arg(trip->serverID()), 3s);
    QTest::mouseClick(follow, Qt::LeftButton);
    EXPECT_TRUE(turning());
    auto* empty = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable1"));
    ASSERT_NE(empty, nullptr);
    QTest::mouseClick(empty->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel.getItem() == nullptr; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return followedByMe(trip); }, 20s));
    EXPECT_FALSE(turning());
    show(trip);
    EXPECT_TRUE(testsupport::waitUntil([&] { return follow->text() == QLatin1String("Unfollow") && !turning(); }, 20s));

    // Trip unfollowed, its answer held back a little; the hall shown and followed, its answer held
    // back longer. Trip's answer comes while the hall's request runs: the spinner goes on turning,
    // and stops with the hall's own answer.
    server.failures().delayReplyNext("GET", QStringLiteral("item/%1/unfollow/*").arg(trip->serverID()), 2s);
    server.failures().delayReplyNext("GET", QStringLiteral("item/%1/follow/*").arg(hall->serverID()), 6s);
    QTest::mouseClick(follow, Qt::LeftButton);
    EXPECT_TRUE(turning());
    show(hall);
    ASSERT_TRUE(testsupport::waitUntil([&] { return follow->isEnabled() && follow->text() == QLatin1String("Follow") && !turning(); }, 20s));
    QTest::mouseClick(follow, Qt::LeftButton);
    EXPECT_TRUE(turning());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !followedByMe(trip); }, 20s));
    EXPECT_TRUE(followedByMe(hall) || turning()) << "the hall's request still runs";
    ASSERT_TRUE(testsupport::waitUntil([&] { return followedByMe(hall); }, 20s));
    EXPECT_FALSE(turning());
    EXPECT_EQ(follow->text(), QStringLiteral("Unfollow"));
}

} // namespace

#include "ItemPanelChoicesJourneyTest.moc"
