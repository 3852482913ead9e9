// The item panel's round summary buttons, the shared popover with its editing hold, and the
// completion and effort popovers.
#include "ItemEditorFixture.h"
#include "tests/support/CheckBoxClick.h"

#include "model/ItemLifecycle.h"
#include "model/ItemReminder.h"
#include "model/Utils.h"
#include "platform/widgets/Popover.h"
#include "ui/item/DatesViewController.h"
#include "ui/item/EffortViewController.h"
#include "ui/item/ItemAttributeButtons.h"
#include "ui/item/PopoverSlider.h"
#include "ui/item/ProgressViewController.h"
#include "ui/item/RemindersViewController.h"
#include "ui/main/ProgressCircleLineButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <QApplication>
#include <QVBoxLayout>

namespace {

using Look = ItemAttributeButtons::Look;

// Both items start with no edit mark, zero progress and zero effort, so an edit mark of 1 in a
// test comes from what that test did.
class AttributeButtonsTest : public ItemEditorFixture
{
protected:
    void SetUp() override
    {
        ItemEditorFixture::SetUp();
        first = makeItem(QStringLiteral("Write"));
        second = makeItem(QStringLiteral("Read"));
        // Saved and sent as far as the marking knows: only new edits mark them again.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            for (TODOItem* item : {first, second}) {
                // Zero is the unmarked state. The popover test below expects 1 on both items once
                // the popover has closed, which would prove nothing if making the items had left a
                // mark.
                item->setEdited_since(0);
                item->setCompletionPercentage(0);
                item->setEffort(0);
            }
        });
    }

    // Clicks a popover slider at one end, as a person letting go of it there.
    static void releaseAt(PopoverSlider* slider, bool rightEnd)
    {
        // Two pixels inside the edge keeps the click on the widget: a slider 200 wide is clicked
        // at x 198 or at x 2. That is near enough to the end to give the highest or lowest value,
        // as the tests expect 100 percent, effort 9 or 0.
        const QPoint at(rightEnd ? slider->width() - 2 : 2, slider->height() / 2);
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, at);
    }

    TODOItem* first = nullptr;
    TODOItem* second = nullptr;
};

// The looks are static functions of the item list, so no buttons or window are needed. A value is
// shown only when both items hold the same one; otherwise the title is three dots and the ring is
// empty.
TEST_F(AttributeButtonsTest, ProgressAndEffortTitlesFollowTheSelection)
{
    struct Case
    {
        const char* name;
        std::optional<int> firstValue, secondValue; // nothing: no value
        QString title;
        // The filled share of the circle, from 0 to 1: the percentage over 100, or the effort
        // level over 9.
        double ring;
    };
    // Differing values are not averaged: 40 and 60 give dots, not 50%. Agreement at 0 also gives
    // dots, and 100 gives a check mark in place of a number.
    const Case progressCases[] = {
        {"40 and 60 percent", 40, 60, "...", 0},       {"both at 100", 100, 100, "\u2713", 1},
        {"both at 0", 0, 0, "...", 0},                  {"both at 47", 47, 47, "47%", 0.47},
        {"one without a percentage", 30, std::nullopt, "...", 0},
    };
    for (const Case& c : progressCases) {
        // Each case overwrites both values, also with nothing, so no case depends on the one
        // before it.
        first->setCompletionPercentage(c.firstValue);
        second->setCompletionPercentage(c.secondValue);
        const Look look = ItemAttributeButtons::progressLook({first, second});
        EXPECT_EQ(look.title, c.title) << c.name;
        EXPECT_DOUBLE_EQ(look.progress, c.ring) << c.name;
        EXPECT_EQ(look.titleColor, Utils::systemBlueColor()) << c.name;
    }
    // Level 2 fills 2/9 of the ring and level 9 all of it. Level 12 is treated like no value, so
    // the ring cannot go past full.
    const Case effortCases[] = {
        {"level 2", 2, 2, "1~2h", 2.0 / 9}, {"level 0", 0, 0, "...", 0},         {"level 9", 9, 9, "2+m", 1},
        {"different levels", 2, 3, "...", 0}, {"one without effort", 4, std::nullopt, "...", 0},
        {"a level beyond the scale", 12, 12, "...", 0},
    };
    for (const Case& c : effortCases) {
        first->setEffort(c.firstValue);
        second->setEffort(c.secondValue);
        const Look look = ItemAttributeButtons::effortLook({first, second});
        EXPECT_EQ(look.title, c.title) << c.name;
        EXPECT_DOUBLE_EQ(look.progress, c.ring) << c.name;
    }
    EXPECT_EQ(ItemAttributeButtons::progressLook({}).title, QStringLiteral("..."));
}

TEST_F(AttributeButtonsTest, DatesAndReminderButtonsShowTheTimeLeftOfTheShownItem)
{
    // One moment is read and passed to each look, so the time left is exact: a due date three days
    // on reads "3d" however slowly the test runs.
    const QDateTime now = clock.now();
    first->setDueDate(now.addDays(3));
    second->setDueDate(now.addDays(3));

    Look look = ItemAttributeButtons::datesLook({first}, first, now);
    EXPECT_EQ(look.title, QStringLiteral("3d"));
    EXPECT_EQ(look.tintColor, Utils::warningcolorForDate(first->dueDate(), now));
    EXPECT_FALSE(look.extraInfo);
    first->setFrequency(QStringLiteral("Daily"));
    EXPECT_TRUE(ItemAttributeButtons::datesLook({first}, first, now).extraInfo);
    // The lower-case word also counts as not repeating, so the extra mark goes away again.
    first->setFrequency(QStringLiteral("never"));
    EXPECT_FALSE(ItemAttributeButtons::datesLook({first}, first, now).extraInfo);

    // Two items: no date is shown, even when both have one.
    look = ItemAttributeButtons::datesLook({first, second}, first, now);
    EXPECT_EQ(look.title, QStringLiteral("..."));
    EXPECT_EQ(look.titleColor, Utils::systemBlueColor());
    EXPECT_FALSE(look.extraInfo);

    EXPECT_EQ(ItemAttributeButtons::reminderLook(first, now).title, QStringLiteral("..."));
    // Having a reminder with a date is not enough: the title stays at dots until the reminder is
    // enabled further down.
    ItemReminder* reminder = ItemReminder::reminderForItem(first, now);
    reminder->setReminder_date(now.addSecs(5 * 3600 + 60));
    EXPECT_EQ(ItemAttributeButtons::reminderLook(first, now).title, QStringLiteral("..."));
    reminder->setEnabled(true);
    reminder->setRepeat_after(2);
    look = ItemAttributeButtons::reminderLook(first, now);
    // The expected text comes from the same helper and the same moment, so this checks which date
    // the button shows and not the wording of the time left.
    EXPECT_EQ(look.title, Utils::timeUntil(reminder->reminder_date(), now));
    EXPECT_TRUE(look.extraInfo);
}

TEST_F(AttributeButtonsTest, ClosingTheSharedPopoverMarksTheItemsAndReleasesOnlyItsHold)
{
    auto* buttons = new ItemAttributeButtons(*rest, clock, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(buttons);
    buttons->setRepresentedObject(&list);
    select({first, second});
    showWindow();

    // Opening the popover puts a hold on both selected items under the popover's component name.
    // The checks below need both the name and the items.
    QTest::mouseClick(buttons->effortButton(), Qt::LeftButton);
    ASSERT_TRUE(buttons->buttonsPopover()->isShown());
    EXPECT_EQ(rest->editingComponentName(), ItemAttributeButtons::kPopoverComponent);
    EXPECT_TRUE(rest->isObjectBeingEditing(first));
    EXPECT_TRUE(rest->isObjectBeingEditing(second));
    saveGrab(buttons->buttonsPopover(), QStringLiteral("item-effort-popover"));

    // Letting go at the right end does the whole chain before the call returns: level 9 is written
    // to both items, the popover closes, the items are marked and the hold is released. Hence no
    // wait before the checks.
    releaseAt(buttons->effortViewController()->slider(), true);
    EXPECT_FALSE(buttons->buttonsPopover()->isShown());
    EXPECT_EQ(first->effort(), 9);
    EXPECT_EQ(second->effort(), 9);
    EXPECT_EQ(first->edited_since(), 1);
    EXPECT_EQ(second->edited_since(), 1);
    EXPECT_FALSE(rest->hasObjectsBeingEditing());
    // The button's new text is read only after pending work has run, unlike the item values above.
    settle();
    EXPECT_EQ(buttons->effortButton()->text(), QStringLiteral("2+m"));
    saveGrab(buttons, QStringLiteral("item-attribute-buttons"));

    // The two items' new level is one step to undo.
    context->undoManager()->undo();
    EXPECT_EQ(first->effort(), 0);
    EXPECT_EQ(second->effort(), 0);

    // Another component's hold stays when the popover closes.
    QTest::mouseClick(buttons->progressButton(), Qt::LeftButton);
    // The hold passes to another component while the progress popover is still open. Closing must
    // compare the component name, or it would drop a hold that is no longer its own.
    rest->setEditingObjects({first}, QStringLiteral("textViewNotesViewController"));
    buttons->dismissItemPopover();
    EXPECT_TRUE(rest->isObjectBeingEditing(first));
}

TEST_F(AttributeButtonsTest, OpeningTheDatesChangesNothingAndSwitchingThemOnGivesTheSuggestedDueDate)
{
    // The fixed local time, 10:00 on 12 March, is what makes the suggested due date below
    // predictable: 17:00 the same day.
    setLocalNow(QDateTime(QDate(2024, 3, 12), QTime(10, 0)));
    auto* buttons = new ItemAttributeButtons(*rest, clock, &window);
    (new QVBoxLayout(&window))->addWidget(buttons);
    buttons->setRepresentedObject(&list);
    const QDateTime firstDue(QDate(2024, 3, 20), QTime(9, 0));
    // Only the first item gets a date and a frequency, so the test can see both an existing date
    // being kept and a missing one not being filled in.
    first->setDueDate(firstDue);
    first->setFrequency(QStringLiteral("Weekly"));
    select({first, second});
    showWindow();

    QTest::mouseClick(buttons->datesButton(), Qt::LeftButton);
    ASSERT_TRUE(buttons->buttonsPopover()->isShown());
    EXPECT_EQ(first->dueDate(), firstDue);
    EXPECT_FALSE(second->dueDate().isValid()) << "an undated item stays undated until the user chooses";
    EXPECT_EQ(first->frequency(), QStringLiteral("Weekly"));

    // Off and on again: every selected item starts afresh.
    DatesViewController* dates = buttons->datesViewController();
    // The box opens the due date's popover over the shared one; Escape closes it.
    const auto escapeDatePopover = [&] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        // Escape sent to the shared popover would close the wrong one, so the popup in front must
        // be a different widget.
        ASSERT_NE(popup, buttons->buttonsPopover());
        QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
        // The next click on the box needs the shared popover in front again, so wait until the
        // date popover has gone.
        ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activePopupWidget() == buttons->buttonsPopover(); }));
    };
    testsupport::clickCheckBox(dates->datesCheckBox());
    escapeDatePopover();
    testsupport::clickCheckBox(dates->datesCheckBox());
    escapeDatePopover();
    const QDateTime suggested(QDate(2024, 3, 12), QTime(17, 0));
    // The first item's own date of 20 March and its weekly frequency are replaced too, so both
    // items end up alike.
    EXPECT_EQ(first->dueDate(), suggested);
    EXPECT_EQ(second->dueDate(), suggested);
    EXPECT_EQ(first->frequency(), QStringLiteral("Never"));
    EXPECT_FALSE(first->allDay());
    ASSERT_TRUE(buttons->buttonsPopover()->isShown());
    saveGrab(buttons->buttonsPopover(), QStringLiteral("item-dates-popover"));
}

TEST_F(AttributeButtonsTest, TheReminderPopoverNeedsExactlyOneItem)
{
    auto* buttons = new ItemAttributeButtons(*rest, clock, &window);
    (new QVBoxLayout(&window))->addWidget(buttons);
    buttons->setRepresentedObject(&list);
    showWindow();

    select({first, second});
    // With two items selected the click neither opens the popover nor creates a reminder.
    QTest::mouseClick(buttons->remindersButton(), Qt::LeftButton);
    EXPECT_FALSE(buttons->buttonsPopover()->isShown());
    EXPECT_EQ(first->reminder(), nullptr);

    select({first});
    QTest::mouseClick(buttons->remindersButton(), Qt::LeftButton);
    EXPECT_TRUE(buttons->buttonsPopover()->isShown());
    EXPECT_EQ(first->reminder(), nullptr) << "no reminder before the user switches it on";
    testsupport::clickCheckBox(buttons->remindersViewController()->enabledCheckBox());
    // Stops the test here on null, since the lines below use the reminder.
    ASSERT_NE(first->reminder(), nullptr);
    EXPECT_TRUE(first->reminder()->enabled());
    settle();
    EXPECT_EQ(buttons->remindersButton()->text(), Utils::timeUntil(first->reminder()->reminder_date(), clock.now()));
    // The date that appears with the reminder is read whole: the open popover grows to take it.
    QToolButton* date = buttons->remindersViewController()->DOWButton();
    EXPECT_TRUE(testsupport::waitUntil([&] { return date->width() >= date->sizeHint().width(); }, std::chrono::seconds(1)))
        << date->width() << " for " << date->text().toStdString();
    Popover* popover = buttons->buttonsPopover();
    // The button's corner is translated into the popover's coordinates first; its whole rectangle
    // must then lie inside, so a button that is wide enough but cut off still fails.
    EXPECT_TRUE(popover->rect().contains(QRect(date->mapTo(popover, QPoint(0, 0)), date->size())));
    saveGrab(buttons->buttonsPopover(), QStringLiteral("item-reminder-popover"));
}

TEST_F(AttributeButtonsTest, TheProgressSliderShowsWhileMovingAndAppliesOnRelease)
{
    ProgressViewController progress(&window);
    progress.setRepresentedObject(&list);
    // The slider's release reaches the items through this command, which is given the item and the
    // percentage. The state and completion date checked below follow from it.
    progress.setCompletionCommand([this](TODOItem* item, int percentage) {
        ItemLifecycle::markWithCompletionPercentage(item, percentage, *document, clock.now());
    });
    first->setCompletionPercentage(47);
    second->setCompletionPercentage(47);
    select({first, second});
    showWindow();
    progress.show();
    // The slider moves in steps of 5 percent: 47 lands on position 9, shown as 45%. The items keep
    // their 47, and one key press to position 10 shows 50% without writing it.
    EXPECT_EQ(progress.slider()->value(), 9);
    EXPECT_EQ(progress.textField()->text(), QStringLiteral("45% Completed"));
    saveGrab(&progress, QStringLiteral("item-progress-popover"));

    // Keys move the slider for display only.
    progress.slider()->setFocus();
    QTest::keyClick(progress.slider(), Qt::Key_Right);
    EXPECT_EQ(progress.textField()->text(), QStringLiteral("50% Completed"));
    EXPECT_EQ(first->completionPercentage(), 47);

    QSignalSpy dismissed(&progress, &ProgressViewController::dismissItemPopover);
    releaseAt(progress.slider(), true);
    // One release asks for the popover to close once, not once per selected item.
    EXPECT_EQ(dismissed.size(), 1);
    for (TODOItem* item : {first, second}) {
        EXPECT_EQ(item->completionPercentage(), 100);
        EXPECT_EQ(item->state(), 1);
        EXPECT_TRUE(item->completionDate().isValid());
    }
    // Going back to the left end undoes completion as well: the state returns to 0 and the
    // completion date is cleared.
    releaseAt(progress.slider(), false);
    EXPECT_EQ(first->completionPercentage(), 0);
    EXPECT_EQ(first->state(), 0);
    EXPECT_FALSE(first->completionDate().isValid());
}

TEST_F(AttributeButtonsTest, TheEffortSliderWritesTheLevelOnReleaseAndKeepsItsScale)
{
    EffortViewController effort(&window);
    effort.setRepresentedObject(&list);
    select({first, second});
    showWindow();
    effort.show();

    releaseAt(effort.slider(), true);
    EXPECT_EQ(first->effort(), 9);
    EXPECT_EQ(second->effort(), 9);
    EXPECT_EQ(effort.textField()->text(), QStringLiteral("Several months"));
    EXPECT_EQ(effort.contractionEffortString(), QStringLiteral("1+m"));

    // Values just outside the scale are ignored, not clamped. The -1 shows the difference:
    // clamping would give 0, but the level stays at 9.
    for (int outside : {10, -1}) {
        effort.setEffort(outside);
        EXPECT_EQ(effort.effort(), 9) << outside;
    }
}

} // namespace
