// The item panel leaves the item alone until the user chooses, in the test's process with the whole
// program's wiring and signed in to the fake sync server: the dates and reminder popovers opened and
// closed unchanged change nothing; the notes editor's check box button is reached with Tab and with
// the mouse without closing the editor, and the checklist shows line by line once it is closed; a
// folder dropped on the files panel uploads its hidden files too.
#include "tests/shell/WindowProgram.h"
#include "tests/support/CheckBoxClick.h"

#include "collaboration/CapManager.h"
#include "model/ItemReminder.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/Popover.h"
#include "sync/AccountManager.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "ui/item/DatesViewController.h"
#include "ui/item/IconCollectionView.h"
#include "ui/item/ItemAttributeButtons.h"
#include "ui/item/ItemFilesViewController.h"
#include "ui/item/ItemNotesFilesStack.h"
#include "ui/item/ItemViewController.h"
#include "ui/item/LinkTextField.h"
#include "ui/item/NotesViewController.h"
#include "ui/item/RemindersViewController.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/CircleButton.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/SubTaskTextView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kLaunch = 2001;
constexpr qint64 kMB = 1000 * 1000;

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

    // The program, online, with the detail panel open and the synced item clicked in its quadrant.
    ItemViewController& startWithTheItemShown()
    {
        MainWindowController& window = startProgram();
        window.resize(1400, 900);
        if (!window.isShowingDetail())
            window.toggleShowDetail();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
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
        return *panel;
    }

    qint64 serverVersion() { return server.items().find(serverID)->value(QStringLiteral("version_id")).toInteger(); }

    QString write(const QString& path, const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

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

} // namespace
