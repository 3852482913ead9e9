// The item panel's other popovers (item information, icon picker, tag picker) and its notes and
// files areas.
#include "ItemEditorFixture.h"

#include "exchange/AlertUploadQuestions.h"
#include "platform/widgets/Popover.h"
#include "platform/widgets/TokenField.h"
#include "sync/FileManager.h"
#include "ui/item/IKBViewController.h"
#include "ui/item/ItemFilesViewController.h"
#include "ui/item/ItemInfoViewController.h"
#include "ui/item/ItemNotesFilesStack.h"
#include "ui/item/ItemPanelPopovers.h"
#include "ui/item/ItemTagController.h"
#include "ui/item/NotesViewController.h"

#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Starts with two selected items and a window holding a layout and a button. The button is what
// the popovers are opened from, and also a place for the focus to go when an edit has to end.
class PanelPopoversTest : public ItemEditorFixture
{
protected:
    void SetUp() override
    {
        ItemEditorFixture::SetUp();
        first = makeItem(QStringLiteral("Paint"));
        second = makeItem(QStringLiteral("Sand"));
        // Clears the edited marks after the items are made, so that a mark of 1 found later can
        // come only from what the test did.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            for (TODOItem* item : {first, second})
                item->setEdited_since(0);
        });
        layout = new QVBoxLayout(&window);
        button = new QToolButton(&window);
        button->setText(QStringLiteral("..."));
        layout->addWidget(button);
        select({first, second});
    }

    TODOItem* first = nullptr;
    TODOItem* second = nullptr;
    QVBoxLayout* layout = nullptr;
    QToolButton* button = nullptr;
};

TEST_F(PanelPopoversTest, AChosenIconGoesIntoEverySelectedItem)
{
    ItemPanelPopovers popovers(*rest, context, &window);
    popovers.setRepresentedObject(&list);
    showWindow();
    popovers.showImagesWindow(button);
    ASSERT_TRUE(popovers.ikbPopover()->isShown());

    QListView* all = popovers.ikbViewController()->allView();
    // Making an entry current is already the choice: it writes the icon into both items and closes
    // the popover, with no further click.
    all->setCurrentIndex(all->model()->index(3, 0));
    // Row 3 of the view and entry 3 of the browser data must be the same icon, so the expected
    // name is read from the data instead of being written out here.
    const QString chosen = popovers.ikbViewController()->browserData().at(3);
    EXPECT_EQ(first->icon(), chosen);
    EXPECT_EQ(second->icon(), chosen);
    // The mark went from 0 to 1, so the icon was recorded as an edit of the item and not just
    // displayed.
    EXPECT_EQ(first->edited_since(), 1);
    EXPECT_FALSE(popovers.ikbPopover()->isShown());
}

TEST_F(PanelPopoversTest, TheInfoPopoverIsMadeEachTimeAndTheTagPickerToggles)
{
    ItemPanelPopovers popovers(*rest, context, &window);
    popovers.setRepresentedObject(&list);
    auto* field = new TokenField(&window);
    layout->addWidget(field);
    ItemTagController tags(field, *rest, alerts);
    auto* picker = new QWidget;
    picker->setMinimumSize(120, 80);
    popovers.setTagSelector(picker, &tags);
    showWindow();

    popovers.itemInfo(button);
    // A QPointer turns null when its object is destroyed, which lets the test see that the popover
    // is really gone and not merely hidden.
    QPointer<Popover> info = popovers.itemInfoPopover();
    ASSERT_TRUE(info && info->isShown());
    info->close();
    // Closing does not delete the popover at once; the event loop has to run first.
    testsupport::spinEventLoop();
    EXPECT_TRUE(info.isNull()) << "dropped when it closes";
    popovers.itemInfo(button);
    EXPECT_TRUE(popovers.itemInfoPopover() && popovers.itemInfoPopover()->isShown());
    popovers.itemInfoPopover()->close();

    popovers.showTagSelectionPopOver(button);
    EXPECT_TRUE(popovers.tagsPopover()->isShown());
    // The same call closes the picker when it is open, so the button works as a toggle.
    popovers.showTagSelectionPopOver(button);
    EXPECT_FALSE(popovers.tagsPopover()->isShown());

    // The names reach the field through the tag controller given to setTagSelector(). They keep
    // the given order, red before blue, and are not sorted.
    popovers.drawTags({QStringLiteral("red"), QStringLiteral("blue")});
    EXPECT_EQ(field->tokens(), (QStringList{"red", "blue"}));
}

TEST_F(PanelPopoversTest, OpeningTheNotesClosesTheFilesButNotTheOtherWayRound)
{
    FileManager files(*rest, *account);
    AlertUploadQuestions questions([] { return true; });
    auto* notes = new NotesViewController(*rest);
    auto* filesPanel = new ItemFilesViewController(files, *account, *rest, alerts, questions, {});
    auto* stack = new ItemNotesFilesStack(notes, filesPanel, &window);
    layout->addWidget(stack);
    stack->setRepresentedObject(&list);
    // The selection changes after the stack was given the list controller, so the stack has to
    // follow it from two items to one.
    select({first});
    first->setDescriptionText(QStringLiteral("Buy the blue paint"));
    settle();
    // The closed rows act as previews: the notes row shows the item's text, and the files row an
    // invitation because there are no files.
    EXPECT_EQ(stack->notesStackedView()->text(), QStringLiteral("Buy the blue paint"));
    EXPECT_EQ(stack->filesStackedView()->text(), QStringLiteral("Add files…"));
    showWindow();

    QTest::mouseClick(stack->notesStackedView(), Qt::LeftButton);
    EXPECT_TRUE(stack->isNotesOpen());
    EXPECT_EQ(notes->notesTextView()->toPlainText(), QStringLiteral("Buy the blue paint"));
    // Opening the files leaves the notes open. The reverse is not true, as the steps below show.
    stack->showFiles();
    EXPECT_TRUE(stack->isNotesOpen());
    EXPECT_TRUE(stack->isFilesOpen());
    stack->showNotes();
    EXPECT_TRUE(stack->isFilesOpen()) << "the notes were open already";
    // The notes must be closed first. showNotes() closes the files only when it really opens the
    // notes, and does nothing when they are open already.
    stack->unstackNotes();
    stack->showNotes();
    EXPECT_TRUE(stack->isNotesOpen());
    EXPECT_FALSE(stack->isFilesOpen());

    // Editing that ends closes the notes again.
    QTest::keyClicks(notes->notesTextView(), QStringLiteral(" today"));
    // Taking the focus away ends the edit, which both stores the typed text in the item and closes
    // the notes.
    button->setFocus();
    EXPECT_FALSE(stack->isNotesOpen());
    EXPECT_EQ(first->descriptionText(), QStringLiteral("Buy the blue paint today"));
    saveGrab(stack, QStringLiteral("item-notes-and-files"));

    // Another controller closes both.
    stack->showFiles();
    // With no controller left there is no item whose files could be shown, so the open area has to
    // close.
    stack->setRepresentedObject(nullptr);
    EXPECT_FALSE(stack->isFilesOpen());
}

} // namespace
