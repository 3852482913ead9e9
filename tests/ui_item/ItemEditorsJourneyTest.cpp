// One item edited through every editor of the item panel, as a person would with keyboard and mouse:
// its title, a checklist in its notes, a due date and a reminder from the popovers, two tags added
// and one removed, progress and effort, an icon, a small file and its link. The fake server ends up
// with every value, and after a restart the editors show them again.
#include "../sync/ProjectSyncFixture.h"
#include "DatePrinting.h"
#include "tests/support/CheckBoxClick.h"
#include "tests/support/TestSupport.h"

#include "exchange/AlertUploadQuestions.h"
#include "exchange/ItemLinkOpener.h"
#include "model/ItemFile.h"
#include "model/ItemLifecycle.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/Popover.h"
#include "platform/widgets/TokenField.h"
#include "support/ManualScheduler.h"
#include "support/ScriptedAlertPresenter.h"
#include "sync/FileManager.h"
#include "sync/QXRemindersManager.h"
#include "ui/item/CalendarDatePicker.h"
#include "ui/item/DateAndTimeViewController.h"
#include "ui/item/DatesViewController.h"
#include "ui/item/EffortViewController.h"
#include "ui/item/IKBViewController.h"
#include "ui/item/ItemAttributeButtons.h"
#include "ui/item/ItemFilesViewController.h"
#include "ui/item/ItemLinkEditor.h"
#include "ui/item/ItemNotesFilesStack.h"
#include "ui/item/ItemPanelPopovers.h"
#include "ui/item/ItemTagController.h"
#include "ui/item/ItemTitleEditor.h"
#include "ui/item/LinkTextField.h"
#include "ui/item/NotesViewController.h"
#include "ui/item/PopoverSlider.h"
#include "ui/item/ProgressViewController.h"
#include "ui/item/RemindersViewController.h"
#include "ui/main/ProgressCircleLineButton.h"
#include "ui/item/TextLengthLimit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The unit for the upload limits that the test user's profile gets in SetUp().
constexpr qint64 kMB = FileManager::kMegabyte;

// The editors of the item panel, side by side in one window, on one REST client and store.
struct Editors
{
    // Builds the widgets, then the controllers that work on them, and binds these to the one array
    // controller. The layout makes the window the parent of the listed widgets. The notes and
    // files panels are not in that list, because they go into the stack.
    Editors(QXRestManager& rest, AccountManager& account, ObjectContext* context, const Clock& clock,
            ScriptedAlertPresenter& alerts, FileManager& files, UploadQuestions& questions, const ItemLinkOpener& opener)
    {
        auto* layout = new QVBoxLayout(&window);
        title = new ItemTitleEditor(rest, alerts);
        title->setMaximumHeight(40);
        buttons = new ItemAttributeButtons(rest, clock);
        tagField = new TokenField;
        tags = std::make_unique<ItemTagController>(tagField, rest, alerts);
        link = new LinkTextField;
        links = std::make_unique<ItemLinkEditor>(link, rest, opener);
        notes = new NotesViewController(rest);
        filesPanel = new ItemFilesViewController(files, account, rest, alerts, questions, {});
        stack = new ItemNotesFilesStack(notes, filesPanel);
        iconButton = new QToolButton;
        iconButton->setText(QStringLiteral("Icon"));
        // Does nothing itself; it is there to take the focus away from an editor.
        elsewhere = new QPushButton(QStringLiteral("Elsewhere"));
        for (QWidget* widget : std::initializer_list<QWidget*>{title, link, buttons, tagField, iconButton, stack, elsewhere})
            layout->addWidget(widget);
        popovers = std::make_unique<ItemPanelPopovers>(rest, context, &window);
        // The limit asks for the item when it needs it, not now, as none is shown yet. The lambda
        // keeps this object's address, so an Editors must stay where it was made.
        limit = std::make_unique<TextLengthLimit>(alerts, [this] { return notes->getItem(); });
        limit->watch(title->document());
        limit->watch(notes->notesTextView()->document());
        // One selection in this controller drives all these editors. The tag controller is left
        // out, as show() gives it the item itself.
        for (ArrayController* controller : {&list}) {
            title->setRepresentedObject(controller);
            buttons->setRepresentedObject(controller);
            links->setRepresentedObject(controller);
            stack->setRepresentedObject(controller);
            popovers->setRepresentedObject(controller);
        }
        window.resize(520, 720);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // The content is set before the selection, since an array controller can only select objects
    // it holds. The tag controller takes the item directly and has to be told separately, or its
    // field would stay on the previous item.
    void show(TODOItem* item)
    {
        list.setContent({item});
        list.setSelectedObjects({item});
        tags->setRepresentedObject({item});
    }

    // Members are destroyed from the bottom up: the controllers go first, then the window with the
    // widgets they work on, and last the list they are bound to.
    ArrayController list;
    QWidget window;
    ItemTitleEditor* title = nullptr;
    ItemAttributeButtons* buttons = nullptr;
    TokenField* tagField = nullptr;
    std::unique_ptr<ItemTagController> tags;
    LinkTextField* link = nullptr;
    std::unique_ptr<ItemLinkEditor> links;
    NotesViewController* notes = nullptr;
    ItemFilesViewController* filesPanel = nullptr;
    ItemNotesFilesStack* stack = nullptr;
    QToolButton* iconButton = nullptr;
    QPushButton* elsewhere = nullptr;
    std::unique_ptr<ItemPanelPopovers> popovers;
    std::unique_ptr<TextLengthLimit> limit;
};

// Adds the file queue and the editors to the sync fixture. Both are built on the current client,
// so startClient() makes them anew at the start and after each restart.
class ItemEditorsJourneyTest : public ProjectSyncFixture
{
protected:
    void SetUp() override
    {
        ProjectSyncFixture::SetUp();
        goOnline();
        addProject(QStringLiteral("Travel"));
        // The profile is added to the user the server already has, which keeps the other fields.
        // It must be in place before startClient(), which loads the user from the server.
        QJsonObject user = server.user(kEmail);
        user.insert(QStringLiteral("user_profile"),
                    QJsonObject{{"max_upload_size", 10 * kMB}, {"total_upload_size", 100 * kMB}, {"used_upload_size", 0}});
        server.setUser(user);
        // This hook is global and captures the fixture, so TearDown() removes it again. It turns
        // alerts raised through Utils into ones the scripted presenter can answer.
        Utils::setAlertPresenter([this](const Utils::Alert& alert) {
            Alert shown;
            shown.message = alert.messageText;
            shown.buttons = alert.buttons;
            return alerts.runModal(shown);
        });
        ItemLinkOpener::Hooks hooks;
        // Records the address in place of starting a browser, and reports success.
        hooks.openUrl = [this](const QUrl& url) {
            opened.append(url.toString());
            return true;
        };
        opener = std::make_unique<ItemLinkOpener>(hooks);
        startClient();
    }

    void TearDown() override
    {
        // The editors refer to the file queue, and both refer to the client and account, so they
        // are destroyed in this order before the base fixture takes those down.
        editors.reset();
        files.reset();
        Utils::setAlertPresenter({});
        ProjectSyncFixture::TearDown();
    }

    void startClient()
    {
        bool loaded = false;
        // Success and failure both end the wait, so a refused request does not run into the
        // timeout here.
        account->reloadMe([&](const User&) { loaded = true; }, [&](const std::optional<SyncError>&) { loaded = true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return loaded; }));
        // Keeps reminders from being sent at a moment of the timer's choosing; the test sends them
        // with sendReminders().
        rest->remindersManager().timer().stop();
        files = std::make_unique<FileManager>(*rest, *account);
        files->setScheduler(scheduler);
        // Cached files stay inside the test's own folder, so none are left from another run.
        files->setCachesFolder(folder.file(QStringLiteral("caches")));
        editors = std::make_unique<Editors>(*rest, *account, context, clock, alerts, *files, questions, *opener);
        // The slider only reports a percentage; this command applies it to the item, using the
        // driven clock for the time. The document is looked up at each call.
        editors->buttons->progressViewController()->setCompletionCommand([this](TODOItem* item, int percentage) {
            ItemLifecycle::markWithCompletionPercentage(item, percentage, *document, clock.now());
        });
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editors->window));
    }

    // The program restarts with its editors and file queue made anew.
    void restart()
    {
        // Same order as in TearDown(), and before the base restart, so that neither object refers
        // to a client that is being replaced.
        editors.reset();
        files.reset();
        // Without this macro a fatal failure in the base restart would end only that function, and
        // startClient() would go on with a half-built client.
        ASSERT_NO_FATAL_FAILURE(ProjectSyncFixture::restart());
        startClient();
    }

    // Clicks at a fraction of the slider's length, leaving 2 pixels free at either end. For a
    // width of 104, 0.5 gives x = 2 + 50 = 52 and 1.0 gives x = 102, still inside the widget.
    static void releaseAt(PopoverSlider* slider, double fraction)
    {
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                          QPoint(int(2 + fraction * (slider->width() - 4)), slider->height() / 2));
    }

    // Moves the focus to the spare button, for editors that store their text when they lose it.
    void leaveField() { editors->elsewhere->setFocus(); }

    ManualScheduler scheduler;
    ScriptedAlertPresenter alerts;
    AlertUploadQuestions questions{[] { return true; }};
    std::unique_ptr<ItemLinkOpener> opener;
    std::unique_ptr<FileManager> files;
    std::unique_ptr<Editors> editors;
    QStringList opened;
};

TEST_F(ItemEditorsJourneyTest, EveryEditReachesTheServerAndComesBackAfterARestart)
{
    // The item starts on the server and is pulled from there, so it has a server ID from the
    // beginning, by which it can be found after the restart.
    const qint64 serverID = server.items().seed(serverItem(kProjectID, QStringLiteral("Trip"))).value("id").toInteger();
    TODOItem* item = pullItem(serverID);
    editors->show(item);
    // The Unicode ballot boxes, empty and checked, that begin each line of the checklist.
    const QString open(QChar(0x2610));
    const QString ticked(QChar(0x2611));

    // The title.
    editors->title->setFocus();
    // Selects the name "Trip", so that typing replaces it.
    editors->title->selectAll();
    QTest::keyClicks(editors->title, QStringLiteral("Pack for Rome"));
    leaveField();

    // Notes: a checklist of three lines, the first one ticked.
    editors->stack->showNotes();
    QTextEdit* notes = editors->notes->notesTextView();
    // Only the three words are typed. The button starts the list and Return continues it, and the
    // boxes and the spaces behind them come from the editor.
    QTest::mouseClick(editors->notes->findChild<QToolButton*>(QStringLiteral("addSubtaskButton")), Qt::LeftButton);
    QTest::keyClicks(notes, QStringLiteral("passport"));
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, QStringLiteral("tickets"));
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, QStringLiteral("towel"));
    // Ticks the first line by hand: Control-Home goes to the start, Delete removes the empty box,
    // and the checked one is typed in its place.
    QTest::keyClick(notes, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(notes, Qt::Key_Delete);
    // QTest::keyClicks() turns characters into Latin-1, which has no ballot box, so the character
    // is sent as the text of a key event.
    QTest::sendKeyEvent(QTest::Click, notes, Qt::Key_unknown, ticked, Qt::NoModifier);
    leaveField();
    const QString checklist = ticked + " passport\n" + open + " tickets\n" + open + " towel";
    EXPECT_EQ(item->descriptionText(), checklist);
    EXPECT_FALSE(editors->stack->isNotesOpen());

    // A due date: switched on in the dates popover, then the next day picked in its calendar.
    QTest::mouseClick(editors->buttons->datesButton(), Qt::LeftButton);
    DatesViewController* dates = editors->buttons->datesViewController();
    testsupport::clickCheckBox(dates->datesCheckBox());
    // This is the name Qt gives the day table inside a QCalendarWidget; the arrow keys have to go
    // to that table.
    auto* days = dates->dateAndTimeViewController()->datePicker()->calendar()->findChild<QTableView*>(
        QStringLiteral("qt_calendar_calendarview"));
    QTest::keyClick(days, Qt::Key_Right);
    // Ticking the box sets the suggested date and the Right key moves one day on, hence the added
    // day.
    const QDateTime due = dates->suggestedDueDate().addDays(1);
    EXPECT_EQ(item->dueDate(), due);
    dates->getDatePopover()->close();
    editors->buttons->dismissItemPopover();

    // A reminder at 9:30 on the due day.
    QTest::mouseClick(editors->buttons->remindersButton(), Qt::LeftButton);
    context->processPendingChanges();
    RemindersViewController* reminders = editors->buttons->remindersViewController();
    testsupport::clickCheckBox(reminders->enabledCheckBox());
    // Lets the popover redraw from the change made by the check box before its date button is
    // clicked.
    context->processPendingChanges();
    QTest::mouseClick(reminders->DOWButton(), Qt::LeftButton);
    QTimeEdit* time = reminders->dateTimeViewController()->datePicker()->timeEdit();
    time->setFocus();
    // Only the time is set. The day is left as the editor proposed it, and the check below expects
    // the due day.
    time->setTime(QTime(9, 30));
    reminders->datePopover()->close();
    editors->buttons->dismissItemPopover();
    const QDateTime remindAt(due.toLocalTime().date(), QTime(9, 30));
    EXPECT_EQ(item->reminder()->reminder_date(), remindAt);

    // Two tags added and one removed.
    editors->tagField->setFocus();
    QTest::keyClicks(editors->tagField->editor(), QStringLiteral("work"));
    QTest::keyClick(editors->tagField->editor(), Qt::Key_Return);
    QTest::keyClicks(editors->tagField->editor(), QStringLiteral("home"));
    QTest::keyClick(editors->tagField->editor(), Qt::Key_Return);
    // "work" was typed first, yet the item lists "home" before it.
    EXPECT_EQ(item->getTagNames(), (QStringList{"home", "work"}));
    // The chip is looked up by its name, so the test does not rely on the order of the chips.
    QToolButton* home = editors->tagField->chip(int(editors->tagField->tokens().indexOf(QStringLiteral("home"))));
    home->setFocus();
    QTest::keyClick(home, Qt::Key_Delete);
    leaveField();
    EXPECT_EQ(item->getTagNames(), QStringList{"work"});

    // Progress and effort from their sliders.
    QTest::mouseClick(editors->buttons->progressButton(), Qt::LeftButton);
    // The middle of the slider stands for 50 percent.
    releaseAt(editors->buttons->progressViewController()->slider(), 0.5);
    EXPECT_EQ(item->completionPercentage(), 50);
    QTest::mouseClick(editors->buttons->effortButton(), Qt::LeftButton);
    releaseAt(editors->buttons->effortViewController()->slider(), 1.0);
    // The far end of the slider gives 9, which the effort button shows as "2+m" after the restart.
    EXPECT_EQ(item->effort(), 9);
    EXPECT_FALSE(editors->buttons->buttonsPopover()->isShown());

    // An icon.
    editors->popovers->showImagesWindow(editors->iconButton);
    QListView* icons = editors->popovers->ikbViewController()->allView();
    icons->setCurrentIndex(icons->model()->index(1, 0));
    // The grid's rows follow browserData(), so row 1 in the view and entry 1 here are the same
    // icon.
    const QString icon = editors->popovers->ikbViewController()->browserData().at(1);
    EXPECT_EQ(item->icon(), icon);

    // A small file.
    QFile attachment(folder.file(QStringLiteral("hotel.pdf")));
    ASSERT_TRUE(attachment.open(QIODevice::WriteOnly));
    // These are 10 bytes, far below the 10 MB allowed for one upload.
    attachment.write("booking 42");
    attachment.close();
    editors->stack->showFiles();
    ASSERT_TRUE(editors->filesPanel->uploadFileURLs({QUrl::fromLocalFile(attachment.fileName())}));
    // The call above only accepts the file; it appears on the item once the event loop has run.
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->files().size() == 1; }));

    // The link, typed into the empty field and opened with a click.
    QTest::mouseClick(editors->link, Qt::LeftButton);
    QTest::keyClicks(editors->link, QStringLiteral("https://example.org/rome"));
    QTest::keyClick(editors->link, Qt::Key_Return);
    // The first click went into an empty field and let the user type. Now that the field holds a
    // link, the same click opens it.
    QTest::mouseClick(editors->link, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"https://example.org/rome"});

    QDir().mkpath(testsupport::artifactsDirectory());
    editors->window.grab().save(testsupport::artifactsDirectory() + QStringLiteral("/item-editors-journey.png"));

    // Everything is sent like any user edit.
    EXPECT_FALSE(rest->hasObjectsBeingEditing());
    context->processPendingChanges();
    // However many edits were made, the mark is 1; it drops to 0 once the item has been sent,
    // which the wait below relies on.
    EXPECT_EQ(item->edited_since(), 1);
    loop->sendModifiedItems();
    // Reminders go by their own call, as sending the modified items does not stand in for it and
    // the timer is stopped.
    rest->remindersManager().sendReminders();
    settle();
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->edited_since() == 0; }));
    EXPECT_EQ(item->files().size(), 1) << "the server's item lists its file";
    const QJsonObject onServer = *server.items().find(serverID);
    EXPECT_EQ(onServer.value("name").toString(), QStringLiteral("Pack for Rome"));
    EXPECT_EQ(onServer.value("descriptionText").toString(), checklist);
    // Dates are compared as whole seconds since the epoch, the form in which the server holds
    // them.
    EXPECT_EQ(onServer.value("dueDate").toInteger(), due.toSecsSinceEpoch());
    EXPECT_EQ(onServer.value("completionPercentage").toInt(), 50);
    EXPECT_EQ(onServer.value("effort").toInt(), 9);
    EXPECT_EQ(onServer.value("icon").toString(), icon);
    EXPECT_EQ(onServer.value("macResourceURL").toString(), QStringLiteral("https://example.org/rome"));
    EXPECT_EQ(serverTagNames(onServer), QStringList{"work"});
    EXPECT_EQ(onServer.value("reminder").toObject().value("reminder_date").toInteger(), remindAt.toSecsSinceEpoch());
    ASSERT_EQ(server.state().files.files.size(), 1);
    EXPECT_EQ(server.state().files.files.first().content, QByteArray("booking 42"));
    expectStoreEqualsServer();

    // After a restart the editors show it all again.
    restart();
    // The old pointer belonged to the store as it was before the restart, so the item is looked up
    // again by its server ID.
    item = TODOItem::findWithID(serverID, context);
    ASSERT_NE(item, nullptr);
    editors->show(item);
    context->processPendingChanges();
    EXPECT_EQ(editors->title->toPlainText(), QStringLiteral("Pack for Rome"));
    EXPECT_EQ(editors->stack->notesStackedView()->text(), checklist) << "one line for each line of the checklist";
    EXPECT_EQ(editors->stack->filesStackedView()->text(), QStringLiteral("1 file"));
    EXPECT_EQ(editors->buttons->progressButton()->text(), QStringLiteral("50%"));
    EXPECT_EQ(editors->buttons->effortButton()->text(), QStringLiteral("2+m"));
    // The button shows the time left and not the date. The expected text comes from the same
    // driven clock, so it cannot shift while the test runs.
    EXPECT_EQ(editors->buttons->datesButton()->text(), Utils::timeUntil(due, clock.now()));
    EXPECT_EQ(editors->buttons->remindersButton()->text(), Utils::timeUntil(remindAt, clock.now()));
    EXPECT_EQ(editors->tagField->tokens(), QStringList{"work"});
    EXPECT_EQ(editors->link->text(), QStringLiteral("https://example.org/rome"));
    EXPECT_EQ(item->icon(), icon);
    editors->window.grab().save(testsupport::artifactsDirectory() + QStringLiteral("/item-editors-after-restart.png"));
}

} // namespace
