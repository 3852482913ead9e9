// One item edited in the main window's detail panel, in the test's process with the whole
// program's wiring and signed in to the fake sync server: the user selects the item in its
// quadrant, types its title and a checklist of three notes lines with one ticked, sets a due date
// and a weekly reminder through the popovers, adds two tags and removes one, sets the completion and the
// effort, picks an icon, attaches a small file and opens the link field. The store and the server
// end up with every value, and after a restart the panel shows them again; there the star is set and
// undone, the info popover tells the item's dates and the progress popover's button completes it.
// An item that leaves its quadrant while the keys are in the panel leaves the window on its project.
// The dates popover of an item whose project another device deletes closes, the item left as it was.
// Pictures of the window are kept in the build folder's test-artifacts.
#include "tests/shell/WindowProgram.h"
#include "tests/shell/OpenedLinks.h"
#include "tests/shell/WindowMenus.h"
#include "tests/support/CheckBoxClick.h"
#include "tests/ui_signin/MemoryKeychain.h"
#include "tests/support/TestSupport.h"

#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "model/Utils.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/Popover.h"
#include "platform/widgets/TokenField.h"
#include "shell/MainWindowWiring.h"
#include "sync/AccountManager.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "ui/item/CalendarDatePicker.h"
#include "ui/item/DateAndTimeViewController.h"
#include "ui/item/DatePickerWithPopup.h"
#include "ui/item/DatesViewController.h"
#include "ui/item/EffortViewController.h"
#include "ui/item/IKBViewController.h"
#include "ui/item/ItemAttributeButtons.h"
#include "ui/item/ItemFilesViewController.h"
#include "ui/item/ItemNotesFilesStack.h"
#include "ui/item/ItemPanelPopovers.h"
#include "ui/item/ItemTitleEditor.h"
#include "ui/item/ItemViewController.h"
#include "ui/item/LinkTextField.h"
#include "ui/item/NotesViewController.h"
#include "ui/item/PopoverSlider.h"
#include "ui/item/ProgressViewController.h"
#include "ui/item/RemindersViewController.h"
#include "ui/item/TextLengthLimit.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/ProgressCircleLineButton.h"
#include "ui/main/SubTaskTextView.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>
#include <QTimeEdit>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kLaunch = 2001;
constexpr qint64 kMB = 1000 * 1000;


class ItemDetailsJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        QJsonObject user{{"email", kEmail}, {"full_name", "Tess Ter"}};
        user.insert(QStringLiteral("user_profile"),
                    QJsonObject{{"max_upload_size", 10 * kMB}, {"total_upload_size", 100 * kMB}, {"used_upload_size", 0}});
        server.setUser(user);
        shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail);
        server.collaboration().owners.insert(kLaunch, {kEmail});
        keepSessionOn(server, kEmail);

        // A store that knows the project, signed in as the tester.
        saveStore(kEmail, [&](MyDocument& store) {
            TODOList* launch = shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail);
            // An item made on this computer and not sent yet.
            store.newItemForProject(launch, QStringLiteral("Trip"), 0, 100)->setEdited_since(1);
        });
        // The tag manager replays its queues every 30 seconds from its first use in the process: after
        // other tests, a tick could land anywhere in a journey. Here the ticks come where a test lets
        // time pass.
        TagManager::sharedInstance().setReplayTimersRunning(false);
    }

    void TearDown() override
    {
        WindowProgram::TearDown();
        TagManager::sharedInstance().setReplayTimersRunning(true);
    }

    // The replay ticks that send the item's queued tag changes, one change a tick, each once the
    // item is neither being sent nor waiting for its upload; false when some are still queued after
    // `ticks` ticks.
    static bool replayQueuedTags(TODOItem* item, int ticks)
    {
        const auto idle = [item] {
            ItemUpdaterLoop* loop = QXRestManager::sharedInstance().itemLoop();
            return loop && item->edited_since() == 0 && !loop->objectsBeingSent().contains(item);
        };
        for (int tick = 0; tick < ticks && !item->queuedTagChanges().isEmpty(); ++tick) {
            if (!testsupport::waitUntil(idle, 20s))
                return false;
            TagManager::sharedInstance().sendItemTags();
        }
        return testsupport::waitUntil(idle, 20s) && item->queuedTagChanges().isEmpty();
    }

    // `online`: waits for instant sync. A second start in the same process finds the sync engine
    // stopped by the first one's end, so the restart reads the store only.
    MainWindowController& startProgram(bool online = true)
    {
        MainWindowController& window = startActiveWindow();
        if (online)
            waitForSyncOn();
        return window;
    }

    TODOList* launchProject() { return TODOList::findWithID(kLaunch, document().managedObjectContext()); }

    // The user clicks the item's row in its quadrant.
    static void clickItem(MainWindowController& window, TODOItem* item)
    {
        auto* table = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable%1").arg(item->quadrant()));
        ASSERT_NE(table, nullptr);
        const auto rowOf = [&] { return int(table->itemsArrayController().arrangedObjects().indexOf(item)); };
        ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf() >= 0; })) << "the quadrant lists the item";
        const int row = rowOf();
        const QRect rect = table->visualRect(table->model()->index(row, QuadrantView::kNameAndDescriptionColumn));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }

    static ItemViewController& panelOf(MainWindowController& window)
    {
        auto* panel = dynamic_cast<ItemViewController*>(&window.itemPanel());
        EXPECT_NE(panel, nullptr);
        return *panel;
    }

    static void releaseAt(PopoverSlider* slider, double fraction)
    {
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                          QPoint(int(2 + fraction * (slider->width() - 4)), slider->height() / 2));
    }

    static void savePicture(QWidget& widget, const QString& name)
    {
        const QString artifacts = testsupport::artifactsDirectory();
        QDir().mkpath(artifacts);
        EXPECT_TRUE(widget.grab().save(artifacts + QLatin1Char('/') + name));
    }

    std::optional<QJsonObject> onServer(qint64 serverID) { return server.items().find(serverID); }

    fakeserver::FakeSyncServer server;
    shelltest::OpenedLinks opened{{QStringLiteral("https")}};
};

TEST_F(ItemDetailsJourneyTest, EveryEditInThePanelIsStoredSentAndShownAgainAfterARestart)
{
    MainWindowController& window = startProgram();
    TODOList* launch = launchProject();
    ASSERT_NE(launch, nullptr);
    window.selectProject(launch);
    const QList<TODOItem*> items = window.getAllTODOItemsForTODOList(launch);
    ASSERT_EQ(items.size(), 1);
    TODOItem* item = items.first();
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->serverID() > 0 && item->edited_since() == 0; }, 20s));
    const qint64 serverID = item->serverID();

    // The user selects the item; the panel shows it.
    clickItem(window, item);
    ItemViewController& panel = panelOf(window);
    ASSERT_EQ(panel.getItem(), item);
    ASSERT_TRUE(panel.widget()->isVisible());
    const QString open(SubTaskTextView::kOpenBox);
    const QString ticked(SubTaskTextView::kTickedBox);

    // The title, typed and left.
    ItemTitleEditor* title = panel.nameTextView();
    QTest::mouseClick(title->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Pack for Rome"));
    panel.linkTextField()->setFocus();
    EXPECT_EQ(item->name(), QStringLiteral("Pack for Rome"));

    // Notes: a checklist of three lines, the first one ticked with a click on its box.
    QTest::mouseClick(panel.notesFilesStack()->notesStackedView(), Qt::LeftButton);
    ASSERT_TRUE(panel.notesFilesStack()->isNotesOpen());
    SubTaskTextView* notes = panel.notesViewController()->notesTextView();
    QTest::mouseClick(panel.notesViewController()->findChild<QToolButton*>(QStringLiteral("addSubtaskButton")),
                      Qt::LeftButton);
    QTest::keyClicks(notes, QStringLiteral("passport"));
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, QStringLiteral("tickets"));
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, QStringLiteral("towel"));
    QTextCursor first(notes->document());
    QTest::mouseClick(notes->viewport(), Qt::LeftButton, {}, notes->cursorRect(first).center() + QPoint(3, 0));
    panel.linkTextField()->setFocus();
    const QString checklist = ticked + " passport\n" + open + " tickets\n" + open + " towel";
    EXPECT_EQ(item->descriptionText(), checklist);

    // A due date: switched on in the dates popover, then the next day is picked in its calendar.
    ItemAttributeButtons* buttons = panel.attributesView();
    QTest::mouseClick(buttons->datesButton(), Qt::LeftButton);
    DatesViewController* dates = buttons->datesViewController();
    testsupport::clickCheckBox(dates->datesCheckBox());
    auto* days = dates->dateAndTimeViewController()->datePicker()->calendar()->findChild<QTableView*>(
        QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Right);
    const QDateTime due = dates->suggestedDueDate().addDays(1);
    EXPECT_EQ(item->dueDate(), due);
    dates->getDatePopover()->close();

    // Tab from the dates switch to the due date field opens the field's own date-and-time picker
    // beside it: a day on and back there.
    DatePickerWithPopup* dueField = dates->dueDateDatePicker();
    ASSERT_EQ(QApplication::focusWidget(), dates->datesCheckBox());
    ASSERT_TRUE(testsupport::waitUntil([&] { return dueField->dateTime() == due; })) << "the field shows the new date";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // the picker takes the keys at once
    ASSERT_NE(dueField->dateAndTimePopover(), nullptr);
    ASSERT_TRUE(dueField->dateAndTimePopover()->isShown());
    EXPECT_EQ(dueField->dateAndTimeViewController()->datePicker()->dateTime(), due);
    auto* fieldDays = dueField->dateAndTimeViewController()->datePicker()->calendar()->findChild<QTableView*>(
        QStringLiteral("qt_calendar_calendarview"));
    ASSERT_EQ(QApplication::focusWidget(), fieldDays);
    QTest::keyClick(fieldDays, Qt::Key_Right);
    EXPECT_EQ(item->dueDate(), due.addDays(1));
    QTest::keyClick(fieldDays, Qt::Key_Left);
    EXPECT_EQ(item->dueDate(), due);
    QTest::keyClick(dueField->dateAndTimePopover(), Qt::Key_Escape);
    EXPECT_FALSE(dueField->dateAndTimePopover()->isShown());
    buttons->dismissItemPopover();

    // A reminder at 9:30 on the due day, repeated weekly until the item is completed.
    QTest::mouseClick(buttons->remindersButton(), Qt::LeftButton);
    RemindersViewController* reminders = buttons->remindersViewController();
    testsupport::clickCheckBox(reminders->enabledCheckBox());
    QTest::mouseClick(reminders->DOWButton(), Qt::LeftButton);
    QTimeEdit* time = reminders->dateTimeViewController()->datePicker()->timeEdit();
    time->setFocus();
    time->setTime(QTime(9, 30));
    reminders->datePopover()->close();
    const int weekly = int(ItemReminder::repeatStrings().indexOf(QStringLiteral("Weekly if not completed")));
    shelltest::chooseFromPopUp(*reminders->repeatComboBox(), weekly);
    EXPECT_TRUE(buttons->buttonsPopover()->isShown()) << "choosing the repeat leaves the reminder's popover open";
    buttons->dismissItemPopover();
    ASSERT_NE(item->reminder(), nullptr);
    const QDateTime remindAt = item->reminder()->reminder_date();
    EXPECT_EQ(remindAt.toLocalTime().time(), QTime(9, 30));
    EXPECT_TRUE(item->reminder()->enabled());
    EXPECT_EQ(item->reminder()->repeat_after(), weekly);

    // Two tags added and one removed.
    TokenField* tags = panel.tagField();
    tags->setFocus();
    QTest::keyClicks(tags->editor(), QStringLiteral("work"));
    QTest::keyClick(tags->editor(), Qt::Key_Return);
    QTest::keyClicks(tags->editor(), QStringLiteral("home"));
    QTest::keyClick(tags->editor(), Qt::Key_Return);
    EXPECT_EQ(item->getTagNames(), (QStringList{"home", "work"}));
    QToolButton* homeTag = tags->chip(int(tags->tokens().indexOf(QStringLiteral("home"))));
    homeTag->setFocus();
    QTest::keyClick(homeTag, Qt::Key_Delete);
    panel.linkTextField()->setFocus();
    EXPECT_EQ(item->getTagNames(), QStringList{"work"});

    // Completion and effort from their sliders.
    QTest::mouseClick(buttons->progressButton(), Qt::LeftButton);
    releaseAt(buttons->progressViewController()->slider(), 0.5);
    EXPECT_EQ(item->completionPercentage(), 50);
    QTest::mouseClick(buttons->effortButton(), Qt::LeftButton);
    releaseAt(buttons->effortViewController()->slider(), 1.0);
    EXPECT_EQ(item->effort(), 9);
    EXPECT_FALSE(buttons->buttonsPopover()->isShown());

    // An icon from the picker.
    QTest::mouseClick(panel.iconButton(), Qt::LeftButton);
    ASSERT_TRUE(panel.popovers()->ikbPopover()->isShown());
    QListView* icons = panel.popovers()->ikbViewController()->allView();
    icons->setCurrentIndex(icons->model()->index(1, 0));
    const QString icon = panel.popovers()->ikbViewController()->browserData().at(1);
    EXPECT_EQ(item->icon(), icon);

    // A small file.
    QFile attachment(home.file(QStringLiteral("hotel.pdf")));
    ASSERT_TRUE(attachment.open(QIODevice::WriteOnly));
    attachment.write("booking 42");
    attachment.close();
    QTest::mouseClick(panel.notesFilesStack()->filesStackedView(), Qt::LeftButton);
    ASSERT_TRUE(panel.itemFilesViewController()->uploadFileURLs({QUrl::fromLocalFile(attachment.fileName())}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->files().size() == 1; }, 20s));

    // The link, typed into the empty field and opened with a click.
    LinkTextField* link = panel.linkTextField();
    QTest::mouseClick(link, Qt::LeftButton);
    QTest::keyClicks(link, QStringLiteral("https://example.org/rome"));
    QTest::keyClick(link, Qt::Key_Return);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(opened.links, QStringList{"https://example.org/rome"});
    savePicture(window, QStringLiteral("item-details-journey.png"));

    // Every value reaches the server like any user edit.
    EXPECT_FALSE(QXRestManager::sharedInstance().hasObjectsBeingEditing());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const std::optional<QJsonObject> sent = onServer(serverID);
            return sent && sent->value("macResourceURL").toString() == QLatin1String("https://example.org/rome")
                   && sent->value("reminder").toObject().value("reminder_date").toInteger() == remindAt.toSecsSinceEpoch()
                   && item->edited_since() == 0;
        },
        40s));
    // The tag field sends each change as it is made; one made while the one before is still on its
    // way waits in the item's queue for the replay ticks. With them, the changes that waited reach
    // the server in the order they were made.
    ASSERT_TRUE(replayQueuedTags(item, 4)) << item->queuedTagChanges().toStdString();
    const QJsonObject sent = *onServer(serverID);
    EXPECT_EQ(sent.value("reminder").toObject().value("repeat_after").toInt(), weekly);
    EXPECT_EQ(sent.value("name").toString(), QStringLiteral("Pack for Rome"));
    EXPECT_EQ(sent.value("descriptionText").toString(), checklist);
    EXPECT_EQ(sent.value("dueDate").toInteger(), due.toSecsSinceEpoch());
    EXPECT_EQ(sent.value("completionPercentage").toInt(), 50);
    EXPECT_EQ(sent.value("effort").toInt(), 9);
    EXPECT_EQ(sent.value("icon").toString(), icon);
    QStringList serverTags;
    for (const QJsonValue& tag : sent.value("tags").toArray())
        serverTags.append(tag.toObject().value("name").toString());
    EXPECT_EQ(serverTags, QStringList{"work"});
    ASSERT_EQ(server.state().files.files.size(), 1);
    EXPECT_EQ(server.state().files.files.first().content, QByteArray("booking 42"));
    EXPECT_EQ(server.state().files.files.first().filename, QStringLiteral("hotel.pdf"));

    // After a restart the panel shows it all again.
    quit();
    MainWindowController& again = startProgram(false);
    TODOItem* kept = TODOItem::findWithID(serverID, document().managedObjectContext());
    ASSERT_NE(kept, nullptr);
    again.selectProject(launchProject());
    clickItem(again, kept);
    ItemViewController& shown = panelOf(again);
    ASSERT_EQ(shown.getItem(), kept);
    ItemAttributeButtons* keptButtons = shown.attributesView();
    EXPECT_EQ(shown.nameTextView()->toPlainText(), QStringLiteral("Pack for Rome"));
    EXPECT_EQ(shown.notesFilesStack()->notesStackedView()->text(), checklist) << "one line for each line of the checklist";
    EXPECT_EQ(shown.notesFilesStack()->filesStackedView()->text(), QStringLiteral("1 file"));
    EXPECT_EQ(keptButtons->progressButton()->text(), QStringLiteral("50%"));
    EXPECT_EQ(keptButtons->effortButton()->text(), QStringLiteral("2+m"));
    EXPECT_EQ(keptButtons->datesButton()->text(), Utils::timeUntil(due, QDateTime::currentDateTime()));
    EXPECT_EQ(keptButtons->remindersButton()->text(), Utils::timeUntil(remindAt, QDateTime::currentDateTime()));
    EXPECT_EQ(shown.tagField()->tokens(), QStringList{"work"});
    EXPECT_EQ(shown.linkTextField()->text(), QStringLiteral("https://example.org/rome"));
    EXPECT_EQ(kept->icon(), icon);
    EXPECT_FALSE(shown.iconButton()->icon().isNull());
    // The picture shows the window as a person sees it once it has settled: the notes' summary laid
    // out with its three lines, and the counts under the project list, which follow the first paint.
    QPushButton* notesSummary = shown.notesFilesStack()->notesStackedView();
    EXPECT_TRUE(testsupport::waitUntil([&] { return notesSummary->height() >= notesSummary->sizeHint().height(); }))
        << notesSummary->height() << " of " << notesSummary->sizeHint().height() << " pixels";
    auto* counts = again.findChild<QLabel*>(QStringLiteral("projectCounts"));
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return counts->text() == QLatin1String("1 project, 1 open item"); }))
        << counts->text().toStdString();
    savePicture(again, QStringLiteral("item-details-after-restart.png"));

    // The star beside the title stars the item; Undo in the Edit menu takes the star off again.
    auto* star = shown.widget()->findChild<QToolButton*>(QStringLiteral("starButton"));
    ASSERT_NE(star, nullptr);
    QTest::mouseClick(star, Qt::LeftButton);
    EXPECT_TRUE(kept->starred());
    shelltest::chooseFromMenuBar(again, QStringLiteral("editMenu"), QStringLiteral("undoAction"));
    EXPECT_FALSE(kept->starred());

    // The info button tells when the item was made and that nobody has completed it yet; Escape puts
    // it away. The progress popover's button then completes the item.
    auto* info = shown.widget()->findChild<QToolButton*>(QStringLiteral("infoButton"));
    ASSERT_NE(info, nullptr);
    QTest::mouseClick(info, Qt::LeftButton);
    Popover* infoPopover = shown.popovers()->itemInfoPopover();
    ASSERT_TRUE(testsupport::waitUntil([&] { return infoPopover && infoPopover->isShown(); }));
    const auto infoValue = [&](const char* name) {
        auto* value = infoPopover->findChild<QLabel*>(QString::fromLatin1(name));
        return value ? value->text() : QStringLiteral("(none)");
    };
    EXPECT_EQ(infoValue("itemInfoCreated"), QLocale().toString(kept->creationDate().toLocalTime(), QLocale::ShortFormat));
    EXPECT_EQ(infoValue("itemInfoCompletedBy"), QStringLiteral("-"));
    QTest::keyClick(infoPopover, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !infoPopover->isShown(); }));
    QTest::mouseClick(keptButtons->progressButton(), Qt::LeftButton);
    auto* complete = keptButtons->progressViewController()->findChild<QPushButton*>(QStringLiteral("markAsCompletedButton"));
    ASSERT_NE(complete, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return complete->isVisible(); }));
    QTest::mouseClick(complete, Qt::LeftButton);
    EXPECT_EQ(kept->completionPercentage(), 100);
    EXPECT_EQ(kept->state(), 1);
}

// A text pasted into the notes past their limit, as from another program with Ctrl+V: the notes keep
// their first 20,000 characters and say so once; typing on at the limit adds nothing and says
// nothing more. The next item that overflows is told again, and the store keeps both cut texts.
// Escape in the notes ends their editing: what was typed is kept and sent, and the panel shows the
// notes' summary again. While the notes are open, the pointer turns into a hand over a checklist box.
TEST_F(ItemDetailsJourneyTest, EscapeInTheNotesKeepsWhatWasTypedAndClosesTheEditor)
{
    MainWindowController& window = startProgram();
    shelltest::clickProject(window, QStringLiteral("Launch"));
    TODOItem* item = window.getAllTODOItemsForTODOList(launchProject()).value(0);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->serverID() > 0 && item->edited_since() == 0; }, 20s));
    clickItem(window, item);
    ItemViewController& panel = panelOf(window);
    ASSERT_EQ(panel.getItem(), item);

    QTest::mouseClick(panel.notesFilesStack()->notesStackedView(), Qt::LeftButton);
    ASSERT_TRUE(panel.notesFilesStack()->isNotesOpen());
    SubTaskTextView* notes = panel.notesViewController()->notesTextView();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == notes; }));
    QTest::mouseClick(panel.notesViewController()->findChild<QToolButton*>(QStringLiteral("addSubtaskButton")),
                      Qt::LeftButton);
    QTest::keyClicks(notes, QStringLiteral("passport"));
    const auto pointerOver = [&](int position) {
        QTextCursor at(notes->document());
        at.setPosition(position);
        const QPointF point = notes->cursorRect(at).center() + QPoint(3, 0);
        QMouseEvent move(QEvent::MouseMove, point, notes->viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(notes->viewport(), &move);
        return notes->viewport()->cursor().shape();
    };
    EXPECT_EQ(pointerOver(0), Qt::PointingHandCursor) << "over the box";
    EXPECT_EQ(pointerOver(4), Qt::IBeamCursor) << "over the text";

    QTest::keyClick(notes, Qt::Key_Escape);
    EXPECT_FALSE(panel.notesFilesStack()->isNotesOpen());
    const QString checklist = QString(SubTaskTextView::kOpenBox) + QStringLiteral(" passport");
    EXPECT_EQ(item->descriptionText(), checklist);
    ASSERT_TRUE(testsupport::waitUntil([&] { return onServer(item->serverID())->value(QStringLiteral("descriptionText")).toString() == checklist; }, 20s));
}

TEST_F(ItemDetailsJourneyTest, NotesPastedPastTheirLimitAreCutWithOneWarningPerItem)
{
    saveStore(kEmail, [](MyDocument& store) {
        store.newItemForProject(TODOList::findWithID(kLaunch, store.managedObjectContext()), QStringLiteral("Packing list"),
                                0, 200);
    });
    MainWindowController& window = startProgram(false);
    shelltest::clickProject(window, QStringLiteral("Launch"));
    const QList<TODOItem*> items = window.getAllTODOItemsForTODOList(launchProject());
    ASSERT_EQ(items.size(), 2);
    ItemViewController& panel = panelOf(window);
    constexpr int limit = TextLengthLimit::kMaximumLength;
    QString copied(limit - 10, QLatin1Char('a'));
    copied += QStringLiteral("0123456789ABCDEFGHIJ");

    // Other questions of the start (the archive's) may come in between.
    const auto warnings = [&] { return alerts.messages().count(QStringLiteral("Notes are too long")); };
    const auto lastWarning = [&] {
        for (auto alert = alerts.shown.crbegin(); alert != alerts.shown.crend(); ++alert)
            if (alert->message == QLatin1String("Notes are too long"))
                return alert->informativeText;
        return QString();
    };

    for (TODOItem* item : items) {
        SCOPED_TRACE(item->name().toStdString());
        const qsizetype warningsBefore = warnings();
        clickItem(window, item);
        ASSERT_EQ(panel.getItem(), item);
        QTest::mouseClick(panel.notesFilesStack()->notesStackedView(), Qt::LeftButton);
        SubTaskTextView* notes = panel.notesViewController()->notesTextView();
        ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == notes; }));
        QGuiApplication::clipboard()->setText(copied);
        QTest::keyClick(notes, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(testsupport::waitUntil([&] { return warnings() > warningsBefore; }));
        EXPECT_EQ(notes->toPlainText(), copied.left(limit));
        EXPECT_EQ(warnings(), warningsBefore + 1);
        EXPECT_EQ(lastWarning(), QStringLiteral("For now we are truncating your notes to 20000 characters"));

        QTest::keyClicks(notes, QStringLiteral("xy"));
        testsupport::spinEventLoop();
        EXPECT_EQ(notes->toPlainText(), copied.left(limit));
        EXPECT_EQ(warnings(), warningsBefore + 1) << "the same item overflowing again is not told twice";
        panel.linkTextField()->setFocus();
        EXPECT_EQ(item->descriptionText(), copied.left(limit));
    }
    EXPECT_EQ(window.getAllTODOItemsForTODOList(launchProject()).size(), 2) << "the paste went into the notes only";
}

// ---- The shown item leaves its list while the keys are in the panel ------------------------------

enum class ItemLeaves { MovedToTrash, Completed, DeletedOnAnotherDevice };

struct LeavingCase
{
    const char* name;
    ItemLeaves how;
    int state; // the item's state afterwards
};

class ItemLeavingWithTheKeysInThePanel : public ItemDetailsJourneyTest, public ::testing::WithParamInterface<LeavingCase>
{
};

// The user has closed the item's notes with Escape, so the keys are on the notes' summary in the
// panel, when the item leaves its quadrant: moved to the trash or completed with its key, or
// deleted on another device. The panel's editors go with it, and the window stays on the project
// with the keys in its detail pane; it does not switch to the inbox.
TEST_P(ItemLeavingWithTheKeysInThePanel, TheWindowStaysOnTheProject)
{
    const LeavingCase& c = GetParam();
    MainWindowController& window = startProgram();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().acceptedCount() > 0; }, 20s)) << c.name;
    shelltest::clickProject(window, QStringLiteral("Launch"));
    TODOItem* item = window.getAllTODOItemsForTODOList(launchProject()).value(0);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->serverID() > 0 && item->edited_since() == 0; }, 20s));
    const qint64 serverID = item->serverID();
    clickItem(window, item);
    ItemViewController& panel = panelOf(window);
    ASSERT_EQ(panel.getItem(), item);
    QTest::mouseClick(panel.notesFilesStack()->notesStackedView(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == panel.notesViewController()->notesTextView(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_EQ(QApplication::focusWidget(), panel.notesFilesStack()->notesStackedView()) << c.name;

    switch (c.how) {
    case ItemLeaves::MovedToTrash:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace, Qt::ControlModifier);
        break;
    case ItemLeaves::Completed:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
        break;
    case ItemLeaves::DeletedOnAnotherDevice:
        ASSERT_TRUE(server.items().edit(serverID, {{"state", 3}}));
        ASSERT_GT(server.realtime().pushItem(serverID), 0);
        break;
    }
    auto* table = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return item->state() == c.state && table->itemsArrayController().indexOf(item) < 0 && panel.getItem() == nullptr;
    }, 10s)) << c.name << ": state " << item->state();
    // The list of views chooses on the next turn of the event loop what the keys' arrival picks.
    testsupport::spinEventLoop(200ms);
    EXPECT_EQ(window.viewType(), MainWindowController::ProjectView) << c.name;
    EXPECT_EQ(window.getSelectedProject(), launchProject()) << c.name;
    auto* detail = window.findChild<QWidget*>(QStringLiteral("detailView"));
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(QApplication::focusWidget() && detail->isAncestorOf(QApplication::focusWidget()))
        << c.name << ": the keys went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ItemLeavingWithTheKeysInThePanel,
    ::testing::Values(LeavingCase{"moved to the trash", ItemLeaves::MovedToTrash, 2},
                      LeavingCase{"completed", ItemLeaves::Completed, 1},
                      LeavingCase{"deleted on another device", ItemLeaves::DeletedOnAnotherDevice, 3}),
    [](const ::testing::TestParamInfo<LeavingCase>& info) {
        QString name = QString::fromLatin1(info.param.name);
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
        return name.toStdString();
    });

// ---- The item's project deleted on another device while a date is picked --------------------------

// The due date's calendar is open in the dates popover when another device deletes the item's
// project, and the item with it. The popover and its calendar close, since there is nothing left
// to edit: the item stays deleted with the date it had, nothing waits to be sent for it, and the
// window goes on to another view.
TEST_F(ItemDetailsJourneyTest, TheDatesPopoverOfAnItemWhoseProjectIsDeletedOnAnotherDeviceClosesUnchanged)
{
    MainWindowController& window = startProgram();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().acceptedCount() > 0; }, 20s));
    shelltest::clickProject(window, QStringLiteral("Launch"));
    TODOItem* made = window.getAllTODOItemsForTODOList(launchProject()).value(0);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return made->serverID() > 0 && made->edited_since() == 0; }, 20s));
    const qint64 serverID = made->serverID();
    const auto item = [&] { return TODOItem::findWithID(serverID, document().managedObjectContext()); };
    // The item has a due date, given on another device.
    const QDateTime due(QDate::currentDate().addDays(10), QTime(17, 0));
    ASSERT_TRUE(server.items().edit(serverID, {{"dueDate", due.toSecsSinceEpoch()}}));
    ASSERT_GT(server.realtime().pushItem(serverID), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return item()->dueDate() == due && item()->edited_since() == 0; }, 20s));

    clickItem(window, item());
    ItemViewController& panel = panelOf(window);
    ASSERT_EQ(panel.getItem(), item());
    ItemAttributeButtons* buttons = panel.attributesView();
    QTest::mouseClick(buttons->datesButton(), Qt::LeftButton);
    ASSERT_TRUE(buttons->buttonsPopover()->isShown());
    DatesViewController* dates = buttons->datesViewController();
    QTest::mouseClick(dates->DOWDueDate(), Qt::LeftButton);
    Popover* calendar = dates->getDatePopover();
    ASSERT_TRUE(calendar->isShown());
    const QList<fakeserver::RecordedRequest> before = server.requestLog().all();
    const int deletedAfter = before.isEmpty() ? 0 : before.last().sequence;

    ASSERT_TRUE(server.projects().edit(kLaunch, {{"state", 3}}));
    ASSERT_GT(server.realtime().pushProject(kLaunch), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return item()->state() == 3; }, 20s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !calendar->isShown() && !buttons->buttonsPopover()->isShown(); }))
        << "the calendar " << calendar->isShown() << ", the dates popover " << buttons->buttonsPopover()->isShown();
    EXPECT_EQ(panel.getItem(), nullptr);

    testsupport::spinEventLoop(4s); // longer than the send delay
    EXPECT_EQ(item()->edited_since(), 0) << "nothing to send";
    EXPECT_EQ(item()->dueDate(), due);
    QStringList sent;
    for (const fakeserver::RecordedRequest& record : server.requestLog().all())
        if (record.sequence > deletedAfter && record.method() != "GET")
            sent << QString::fromLatin1(record.method()) + QLatin1Char(' ') + record.path();
    EXPECT_EQ(sent, QStringList());
    EXPECT_EQ(onServer(serverID)->value(QStringLiteral("dueDate")).toInteger(), due.toSecsSinceEpoch());

    // The window goes on: the inbox, clicked, shows.
    shelltest::clickView(window, MainWindowController::InboxView);
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.viewType() == MainWindowController::InboxView; }));
}

} // namespace
