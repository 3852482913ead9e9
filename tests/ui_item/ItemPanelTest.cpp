// The item detail panel's core: what happens when the selection changes (the editing hold, the
// send block, the load a tenth of a second later, the visit), the reload after a sync merge or a
// change seen by the conversation, the title's Return, the star, completion through the window's
// command, and the repair of icon names the program has no picture of.
#include "ItemEditorFixture.h"

#include "collaboration/AvatarManager.h"
#include "collaboration/CollaborationManager.h"
#include "exchange/AlertUploadQuestions.h"
#include "exchange/ItemLinkOpener.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/TokenField.h"
#include "sync/FileManager.h"
#include "sync/ItemUpdaterLoop.h"
#include "ui/item/ItemPeopleMenus.h"
#include "ui/item/ItemTagController.h"
#include "ui/item/ItemTitleEditor.h"
#include "ui/item/IKBViewController.h"
#include "ui/item/ItemAttributeButtons.h"
#include "ui/item/ItemPanelPopovers.h"
#include "ui/item/ItemViewController.h"
#include "ui/item/PopoverSlider.h"
#include "ui/item/ProgressViewController.h"
#include "ui/main/ItemCommands.h"
#include "ui/main/ItemConversation.h"
#include "ui/main/ManualSortingSuggestion.h"
#include "ui/main/ProgressCircleLineButton.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace std::chrono_literals;

// Records what the panel asks of its conversation and does no work of its own. A load of the panel
// ends in one setItem call, so the length of shown serves the tests as the number of loads so far.
class RecordingConversation : public ItemConversation
{
public:
    QWidget* widget() override { return view; }
    void setItem(TODOItem* item) override { shown.append(item); }
    void gotoCommentInput() override { ++commentInputFocused; }
    void print() override {}

    QLabel* view = new QLabel; // the panel's view takes it
    // Keeps repeats: loading the same item twice gives two entries, which is what lets the merge
    // test count reloads.
    QList<TODOItem*> shown;
    int commentInputFocused = 0;
};

// Fills no menu, because the tests here never open one. The panel still needs an object to call,
// so the overrides exist with empty bodies.
class NoPeopleMenus : public ItemPeopleMenus
{
public:
    void buildMenuForDelegatingItem(QMenu*, TODOItem*, const DelegationChoices&) override {}
    void buildMenuForInvitingItem(QMenu*, TODOItem*, const FollowerChoices&) override {}
    void buildMenuForUninvitingItem(QMenu*, TODOItem*, const FollowerChoices&) override {}
};

class ItemPanelTest : public ItemEditorFixture
{
protected:
    // Builds the panel from the bottom up. Services carries raw pointers and callbacks into this
    // fixture, so whatever it points to must exist before ItemViewController is constructed and
    // must outlive it.
    void SetUp() override
    {
        ItemEditorFixture::SetUp();
        collaboration = std::make_unique<CollaborationManager>(*rest, *account, Timing(clock, scheduler));
        avatars = std::make_unique<AvatarManager>(*rest, *account, Timing(clock, scheduler));
        files = std::make_unique<FileManager>(*rest, *account);
        defaults = std::make_unique<UserDefaults>(folder.file(QStringLiteral("defaults.ini")));

        ItemViewController::Services services;
        services.mainContext = context;
        services.rest = rest.get();
        services.account = account.get();
        services.alerts = &alerts;
        services.defaults = defaults.get();
        services.clock = &clock;
        services.scheduler = &scheduler;
        services.collaboration = collaboration.get();
        services.avatars = avatars.get();
        services.files = files.get();
        services.uploadQuestions = &questions;
        services.linkOpener = &opener;
        services.peopleMenus = &menus;
        services.conversation = &conversation;
        services.hasCollaboration = [] { return true; };
        // The hooks for visits and for removed notifications only append to lists, so a test can
        // check which items were reported, how often and in what order.
        services.visit = [this](TODOItem* item) { visited.append(item); };
        services.removeAllNotificationsForItem = [this](TODOItem* item) { notificationsRemoved.append(item); };
        ItemCommandServices commandServices;
        commandServices.document = document.get();
        commandServices.rest = rest.get();
        commandServices.defaults = defaults.get();
        commandServices.alerts = &alerts;
        commandServices.scheduler = &scheduler;
        commandServices.clock = &clock;
        suggestion = std::make_unique<ManualSortingSuggestion>(*defaults, alerts, scheduler);
        commands = std::make_unique<ItemCommands>(commandServices, *suggestion);
        // Reads the commands member when it is called, not when the lambda is made. A completion
        // in the panel therefore runs through the same ItemCommands object as one made with the
        // window's command.
        services.markTODOItem = [this](TODOItem* item, int percentage) { commands->markTODOItem(item, percentage); };
        panel = std::make_unique<ItemViewController>(services);
        (new QVBoxLayout(&window))->addWidget(panel->widget());
        window.resize(420, 720);
        first = makeItem(QStringLiteral("First"));
        second = makeItem(QStringLiteral("Second"));
        third = makeItem(QStringLiteral("Third"));
        // Lets the work started by creating the items finish before the panel is attached to the
        // list, so a test starts from a quiet state.
        settle();
        panel->setRepresentedController(&list);
    }

    // Tears down in the reverse order of SetUp. The panel goes first because it holds pointers to
    // the others, then the commands, which refer to the suggestion. Collaboration, avatars and
    // files refer to rest and account, so they must be gone before the base fixture takes its
    // turn.
    void TearDown() override
    {
        panel.reset();
        commands.reset();
        suggestion.reset();
        files.reset();
        avatars.reset();
        collaboration.reset();
        ItemEditorFixture::TearDown();
    }

    // A merge by the item loop that changed these items.
    static void postMerge(const QList<TODOItem*>& items)
    {
        // The notification names items by object ID in string form, not by pointer, so the panel
        // has to match its shown item by that ID.
        QStringList uris;
        for (const TODOItem* item : items)
            uris.append(item->objectID().toString());
        NotificationCenter::defaultCenter().post(kNotificationItemUpdaterLooped, nullptr,
                                                 {{ItemUpdaterLoopObjectIDsKey, uris}});
    }

    std::unique_ptr<CollaborationManager> collaboration;
    std::unique_ptr<AvatarManager> avatars;
    std::unique_ptr<FileManager> files;
    std::unique_ptr<UserDefaults> defaults;
    AlertUploadQuestions questions{[] { return false; }};
    // Gives an opener that writes the address into the given list and reports success, so no
    // browser starts. The hook keeps a reference to the list, which therefore has to live as long
    // as the opener.
    static ItemLinkOpener::Hooks recordingHooks(QStringList& opened)
    {
        ItemLinkOpener::Hooks hooks;
        hooks.openUrl = [&opened](const QUrl& url) {
            opened.append(url.toString());
            return true;
        };
        return hooks;
    }

    // Declared ahead of opener, so it is constructed before the opener and destroyed after it, and
    // the reference held in the hook stays valid.
    QStringList openedUrls;
    ItemLinkOpener opener{recordingHooks(openedUrls)};
    NoPeopleMenus menus;
    RecordingConversation conversation;
    std::unique_ptr<ManualSortingSuggestion> suggestion;
    std::unique_ptr<ItemCommands> commands;
    std::unique_ptr<ItemViewController> panel;
    TODOItem* first = nullptr;
    TODOItem* second = nullptr;
    TODOItem* third = nullptr;
    QList<TODOItem*> visited;
    QList<TODOItem*> notificationsRemoved;
};

TEST_F(ItemPanelTest, AnotherShownItemEmptiesTheHoldUnblocksThePreviousOneAndLoadsATenthOfASecondLater)
{
    select({first});
    // Time moves only through the manual scheduler. With the selection at 0 ms, 99 ms stops just
    // short of the load and the next 1 ms reaches the 100 ms mark exactly.
    scheduler.advance(99ms);
    EXPECT_TRUE(visited.isEmpty()) << "not loaded before a tenth of a second";
    scheduler.advance(1ms);
    EXPECT_EQ(visited, QList<TODOItem*>{first});
    EXPECT_EQ(conversation.shown, QList<TODOItem*>{first});
    EXPECT_EQ(notificationsRemoved, QList<TODOItem*>{first});

    // Another component holds the item and it is kept from sending: the next item lets go of both.
    rest->setEditingObjects({first}, QStringLiteral("textFieldQuadrantView"));
    rest->blockSyncForItem(first);
    select({second});
    // Checked before the scheduler moves: the hold and the block are released by the selection
    // change itself, not by the delayed load. Otherwise the previous item would stay held for
    // another tenth of a second.
    EXPECT_FALSE(rest->hasObjectsBeingEditing());
    EXPECT_FALSE(rest->itemLoop()->isBlocked(first));
    scheduler.advance(100ms);
    EXPECT_EQ(visited, (QList<TODOItem*>{first, second}));

    // The same shown item with one more selected: no reload, the hold stays, the tags follow.
    rest->setEditingObjects({second}, QStringLiteral("textFieldQuadrantView"));
    select({second, third});
    scheduler.advance(100ms);
    // The panel compares the shown item, not the whole selection. It is still the second item, so
    // visited keeps its two entries even after the full delay.
    EXPECT_EQ(visited, (QList<TODOItem*>{first, second}));
    EXPECT_TRUE(rest->hasObjectsBeingEditing());
    // The tag controller works on the whole selection, so it has to be updated even when the load
    // is skipped.
    EXPECT_EQ(panel->itemTagController()->representedObject(), (QList<TODOItem*>{second, third}));

    // Nothing selected: no item, and the panel says so.
    select({});
    EXPECT_EQ(panel->getItem(), nullptr);
    EXPECT_FALSE(panel->titleContainerView()->isVisibleTo(&window));
}

TEST_F(ItemPanelTest, AnItemPutOnTheAttentionListByHandKeepsItsNotificationsWhenShown)
{
    // The first item has state 1 and the second state 3. Showing the first must leave its
    // notifications alone, while showing the second removes them.
    first->setAttentionNeededState(1);
    first->setHighlight(true);
    second->setAttentionNeededState(3);
    select({first});
    scheduler.advance(100ms);
    // The highlight goes out in either case; the attention state decides only about the
    // notifications.
    EXPECT_FALSE(first->highlight());
    EXPECT_TRUE(notificationsRemoved.isEmpty());
    select({second});
    scheduler.advance(100ms);
    EXPECT_EQ(notificationsRemoved, QList<TODOItem*>{second});
}

TEST_F(ItemPanelTest, AMergeReloadsTheShownItemOnlyForANewVersionOrALaterTimestamp)
{
    select({first});
    scheduler.advance(100ms);
    // Set after the first load, so the panel still remembers the older values. That is why the
    // first row of the table reloads, although nothing changes between it and the second row.
    first->setVersionID(7);
    first->setTimestamp(100);
    // Counts from the start of the test, so the load after the selection above already makes it 1.
    const auto loads = [&] { return conversation.shown.size(); };

    struct Step
    {
        qint64 version;
        qint64 timestamp;
        QList<TODOItem*> changed;
        int loadsAfter;
    };
    // The rows build on each other, and each is compared with what the last load remembered. The
    // count goes from 1 through 2, 2, 2, 3, 3 to 4. The fifth row already gives the shown item
    // version 8, but the merge names the other item, so the reload waits for the sixth. There the
    // timestamp 50 is below the loaded 101, and the new version alone is enough.
    const Step steps[] = {
        {7, 100, {first}, 2},  // a version not loaded yet
        {7, 100, {first}, 2},  // unchanged
        {7, 90, {first}, 2},   // an earlier timestamp
        {7, 101, {first}, 3},  // a later timestamp
        {8, 50, {second}, 3},  // another item
        {8, 50, {first}, 4},   // a new version
    };
    for (const Step& step : steps) {
        first->setVersionID(step.version);
        first->setTimestamp(step.timestamp);
        postMerge(step.changed);
        EXPECT_EQ(loads(), step.loadsAfter) << step.version << " " << step.timestamp;
    }
    // The conversation fetched the item again after seeing it change on the server.
    Q_EMIT conversation.itemDidChange(first);
    // Version 8 and timestamp 50 are the ones just loaded, so a merge would be ignored here. The
    // conversation's signal skips that comparison and takes the count from 4 to 5.
    EXPECT_EQ(loads(), 5);
}

TEST_F(ItemPanelTest, ReturnInTheTitleGoesToTheCommentInputAndInsertsNothing)
{
    select({first});
    showWindow();
    ItemTitleEditor* title = panel->nameTextView();
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Return);
    QTest::keyClick(title, Qt::Key_Tab);
    // One for Return and one for Tab: both keys leave the title the same way. The recording
    // conversation moves no focus, it only counts.
    EXPECT_EQ(conversation.commentInputFocused, 2);
    // A line break or a tab character typed into the title would show up here.
    EXPECT_EQ(title->toPlainText(), QStringLiteral("First"));
}

TEST_F(ItemPanelTest, TheStarIsOnOnlyWhenEveryItemIsStarredAndTheButtonStarsThemAll)
{
    select({first, second});
    showWindow();
    EXPECT_FALSE(panel->starButton()->isChecked());
    QTest::mouseClick(panel->starButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(first->starred());
    EXPECT_TRUE(second->starred());
    // With both items starred the button reads as on, so the next click means removing the star
    // from both.
    EXPECT_TRUE(panel->starButton()->isChecked());
    QTest::mouseClick(panel->starButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(first->starred());
    EXPECT_FALSE(panel->starButton()->isChecked());

    // Each click is one step of the undo history, for all the items at once.
    context->undoManager()->undo();
    settle();
    // Two clicks made two steps, and one undo takes back only the second. If the items were
    // recorded one by one, a single undo would bring back the star of just one of them.
    EXPECT_TRUE(first->starred());
    EXPECT_TRUE(second->starred());
}

// What a list's row asks of the panel: its picture opens the icon picker beside the list, and its
// "Open link" opens the item's link as the link policy allows.
TEST_F(ItemPanelTest, ARowsPictureOpensTheIconPickerAtTheListAndItsLinkOpensThroughThePolicy)
{
    // Hides the fixture's list inside this test and only serves as the widget beside which the
    // picker opens. Being a local, it is destroyed before its parent window and drops out of the
    // window's children.
    QWidget list(&window);
    select({second});
    showWindow();
    panel->showImagesWindow(&list);
    EXPECT_TRUE(panel->popovers()->ikbPopover()->isVisible());
    // Closed while the widget it was opened at still exists.
    panel->popovers()->ikbPopover()->close();

    second->setMacResourceURL(QStringLiteral("https://example.com/plan"));
    panel->openResourceURLForItem(*second);
    EXPECT_EQ(openedUrls, QStringList{QStringLiteral("https://example.com/plan")});
}

TEST_F(ItemPanelTest, TheIconButtonShowsThePictureOfTheShownItemsIcon)
{
    const auto shows = [this](const QString& name) {
        // The expected picture takes the same way through QPixmap as the one read from the button,
        // so the comparison is not upset by a difference in image format.
        const QImage expected = QPixmap::fromImage(IKBViewController::programImage(name)).toImage();
        const QIcon icon = panel->iconButton()->icon();
        // A picture that failed to load would equal an empty icon, so a null expectation counts as
        // a mismatch. value(0) gives an invalid size when the icon has none, where indexing would
        // run past the end.
        return !expected.isNull() && icon.pixmap(icon.availableSizes().value(0)).toImage() == expected;
    };
    const QString star = QStringLiteral("red_star128.png");
    const QString phone = QStringLiteral("blue_phone128.png");
    first->setIcon(star);
    second->setIcon(phone);
    third->setIcon(QString());
    select({first});
    // The scheduler has not moved, so the icon follows the selection at once and does not wait for
    // the delayed load.
    EXPECT_TRUE(shows(star));
    select({second});
    EXPECT_TRUE(shows(phone));
    select({first});
    EXPECT_TRUE(shows(star)) << "back to an item shown before";
    first->setIcon(phone);
    settle();
    EXPECT_TRUE(shows(phone)) << "the shown item's icon changed";
    select({third});
    EXPECT_TRUE(shows(IKBViewController::kPlaceholderIcon)) << "no icon: the placeholder";
}

TEST_F(ItemPanelTest, CompletingFromTheProgressPopoverIsTheWindowsCompletionWithItsNextOccurrence)
{
    // Due tomorrow and repeated weekly, so the next occurrence must fall on the due date plus 7
    // days, which is 8 days from now.
    const QDateTime due = clock.now().addDays(1);
    first->setDueDate(due);
    first->setFrequency(QStringLiteral("Weekly"));
    select({first});
    showWindow();
    settle();
    const int before = int(project->contains().size());
    QTest::mouseClick(panel->attributesView()->progressButton(), Qt::LeftButton);
    PopoverSlider* slider = panel->attributesView()->progressViewController()->slider();
    // Two pixels from the right edge is close enough to the end for the slider to give 100, and a
    // value of 100 is what completes the item.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() - 2, slider->height() / 2));
    settle();
    EXPECT_EQ(first->state(), 1);
    EXPECT_EQ(first->completionPercentage(), 100);
    // Stops the test if no item was added, since the checks below need one.
    ASSERT_EQ(int(project->contains().size()), before + 1) << "the next occurrence";
    TODOItem* next = nullptr;
    for (TODOItem* item : project->contains())
        if (item->parentID() == first->id_() && item != first)
            next = item;
    // The occurrence is recognised by its parent ID, which is the completed item's own ID. The
    // completed item is skipped in that search.
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->dueDate(), due.addDays(7));
    EXPECT_EQ(next->state(), 0);
}

TEST_F(ItemPanelTest, AMissingIconNameIsReplacedByTheFirstSimilarNameWithAPicture)
{
    QStringList pictures;
    // The lookup refers to the local list, so each case below changes the known pictures by
    // assigning to it, without installing the lookup again.
    panel->setIconLookup([&pictures](const QString& name) { return pictures.contains(name); });
    struct Case
    {
        QString stored;
        QStringList pictures;
        QString after;
        bool replaced;
    };
    // The size digits before and after the name, and the extension, may differ from the stored
    // name. In the first case both candidates have a picture, and the bare "plane" wins over
    // "64plane". In the second, "44plane" finds "32plane128", so a size can be replaced and
    // another added.
    const Case cases[] = {
        {"64plane128.png", {"plane", "64plane"}, "plane", true},
        {"44plane", {"32plane128"}, "32plane128", true},
        {"plane128.png", {"64plane"}, "64plane", true},
        {"plane.png", {"plane.png"}, "plane.png", false}, // has a picture: left alone
        {"ship.png", {"plane"}, "ship.png", false},        // nothing similar
        {"", {"plane"}, "", false},
    };
    for (const Case& test : cases) {
        pictures = test.pictures;
        first->setIcon(test.stored);
        // The return value says whether the item was changed. In the three false cases the stored
        // name must stay exactly as it was, the empty one included.
        EXPECT_EQ(panel->modifyIconNameIfNeededForItem(first), test.replaced) << test.stored.toStdString();
        EXPECT_EQ(first->icon(), test.after) << test.stored.toStdString();
    }
}

} // namespace
