// The dates editor's suggestions and switches, the all-day round trip, the date popovers, the
// reminder editor and the date field with a popover.
#include "ItemEditorFixture.h"
#include "tests/shell/WindowMenus.h"

#include "model/ItemReminder.h"
#include "platform/widgets/Popover.h"
#include "ui/item/CalendarDatePicker.h"
#include "ui/item/DateAndTimeViewController.h"
#include "ui/item/DatePickerWithPopup.h"
#include "ui/item/DatesViewController.h"
#include "ui/item/RemindersViewController.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}

class DateEditorsTest : public ItemEditorFixture
{
protected:
    void SetUp() override
    {
        ItemEditorFixture::SetUp();
        first = makeItem(QStringLiteral("Pay rent"));
        second = makeItem(QStringLiteral("Call bank"));
        setLocalNow(at(12, 10));
        layout = new QVBoxLayout(&window);
    }

    DatesViewController* datesEditor()
    {
        auto* dates = new DatesViewController(clock);
        layout->addWidget(dates);
        dates->setRepresentedObject(&list);
        return dates;
    }

    TODOItem* first = nullptr;
    TODOItem* second = nullptr;
    QVBoxLayout* layout = nullptr;
};

TEST_F(DateEditorsTest, SuggestedDatesFollowTheTimeOfDay)
{
    DatesViewController dates(clock);
    dates.setRepresentedObject(&list);
    select({first});
    struct Case
    {
        QTime now;
        QDateTime due;
        QDateTime startWithoutDue;
    };
    const Case cases[] = {
        {QTime(10, 0), at(12, 17), at(12, 16)},
        {QTime(15, 30), at(12, 17), at(12, 16)},
        {QTime(16, 30), at(12, 17), at(13, 16)},
        {QTime(17, 30), at(13, 17), at(13, 16)},
        {QTime(23, 30), at(13, 17), at(13, 16)},
    };
    for (const Case& c : cases) {
        setLocalNow(QDateTime(QDate(2024, 3, 12), c.now));
        EXPECT_EQ(dates.suggestedDueDate(), c.due) << c.now.toString().toStdString();
        EXPECT_EQ(dates.suggestedStartDate(), c.startWithoutDue) << c.now.toString().toStdString();
    }
    // With a due date the start is an hour before it, whatever the time.
    first->setDueDate(at(20, 9, 30));
    EXPECT_EQ(dates.suggestedStartDate(), at(20, 8, 30));
    // 365 days of 86,400 seconds ahead at 17:00, across the leap day.
    setLocalNow(at(12, 10));
    EXPECT_EQ(dates.suggestedUntilDate(), QDateTime(QDate(2025, 3, 12), QTime(17, 0)));
}

TEST_F(DateEditorsTest, SwitchingTheDatesOffAndOnStartsAfresh)
{
    DatesViewController* dates = datesEditor();
    select({first, second});
    first->setStartDate(at(14, 9));
    first->setDueDate(at(15, 12));
    first->setFrequency(QStringLiteral("Weekly"));
    first->setUntilDate(at(30, 17));
    first->setAllDay(true);
    showWindow();

    dates->datesCheckBox()->click(); // off
    for (TODOItem* item : {first, second}) {
        EXPECT_FALSE(item->dueDate().isValid());
        EXPECT_FALSE(item->startDate().isValid());
        EXPECT_EQ(item->frequency(), QStringLiteral("Never"));
        EXPECT_FALSE(item->untilDate().isValid());
    }
    // Switching off still opens the due date's popover, at today's date.
    Popover* popover = dates->getDatePopover();
    ASSERT_TRUE(popover->isShown());
    EXPECT_EQ(dates->dateAndTimeViewController()->datePicker()->dateTime().date(), QDate(2024, 3, 12));
    popover->close();

    dates->datesCheckBox()->click(); // on
    for (TODOItem* item : {first, second}) {
        EXPECT_EQ(item->dueDate(), at(12, 17));
        EXPECT_FALSE(item->allDay());
        EXPECT_FALSE(item->startDate().isValid()) << "the old start date is gone";
    }
    settle();
    EXPECT_TRUE(dates->dueDateDatePicker()->isEnabled());
    saveGrab(dates, QStringLiteral("item-dates-editor"));
}

TEST_F(DateEditorsTest, AllDayRoundTripKeepsTheStartBeforeTheDue)
{
    DatesViewController* dates = datesEditor();
    select({first});
    first->setDueDate(at(15, 17));
    first->setStartDate(at(15, 16));
    settle();
    showWindow();

    dates->allDayCheckBox()->click();
    EXPECT_TRUE(first->allDay());
    EXPECT_EQ(first->dueDate(), at(15, 0));
    EXPECT_EQ(first->startDate(), at(14, 0)) << "moved to 23:00 the day before, then to its midnight";
    EXPECT_EQ(dates->dueDateDatePicker()->displayFormat(), QLocale().dateFormat(QLocale::ShortFormat));

    dates->allDayCheckBox()->click();
    EXPECT_FALSE(first->allDay());
    EXPECT_EQ(first->dueDate(), at(15, 17));
    EXPECT_EQ(first->startDate(), at(14, 16));
}

TEST_F(DateEditorsTest, RecurrenceEndsAndStartDatesFollowTheirControls)
{
    DatesViewController* dates = datesEditor();
    select({first, second});
    for (TODOItem* item : {first, second}) {
        item->setDueDate(at(20, 17));
        item->setFrequency(QStringLiteral("Monthly"));
        item->setUntilDate(at(28, 17));
    }
    settle();
    showWindow();

    // "Never" clears the end of every selected item.
    shelltest::chooseFromPopUp(*dates->frequencyComboBox(), 0);
    EXPECT_FALSE(first->untilDate().isValid());
    EXPECT_FALSE(second->untilDate().isValid());
    EXPECT_EQ(second->frequency(), QStringLiteral("Never"));
    settle();

    // The until switch reaches the first selected item only.
    dates->untilButton()->click();
    EXPECT_EQ(first->untilDate(), QDateTime(QDate(2025, 3, 12), QTime(17, 0)));
    EXPECT_FALSE(second->untilDate().isValid());

    // The start switch: an hour before the first item's due date, for every item, and its popover.
    dates->hasStartDateCheckBox()->click();
    EXPECT_EQ(first->startDate(), at(20, 16));
    EXPECT_EQ(second->startDate(), at(20, 16));
    EXPECT_TRUE(dates->getDatePopover()->isShown());

    // A day picked in the popover goes into every selected item at once.
    auto* days = dates->dateAndTimeViewController()->datePicker()->calendar()->findChild<QTableView*>(
        QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Left); // the day before
    EXPECT_EQ(first->startDate(), at(19, 16));
    EXPECT_EQ(second->startDate(), at(19, 16));
}

TEST_F(DateEditorsTest, TheReminderDateButtonNeedsOneItemWithItsReminderOn)
{
    RemindersViewController reminders(clock);
    layout->addWidget(&reminders);
    reminders.setRepresentedObject(&list);
    showWindow();

    select({first, second});
    reminders.DOWButton()->click();
    EXPECT_FALSE(reminders.datePopover()->isShown());

    select({first});
    reminders.DOWButton()->click();
    EXPECT_FALSE(reminders.datePopover()->isShown()) << "a reminder that is off";
    EXPECT_EQ(first->reminder(), nullptr) << "nothing is made before the user switches it on";

    reminders.enabledCheckBox()->click();
    EXPECT_TRUE(first->reminder()->enabled());
    // The button shows the new reminder's date once the store has told of it, as a person sees it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return reminders.DOWButton()->text() != QStringLiteral("Choose…"); }));
    reminders.DOWButton()->click();
    ASSERT_TRUE(reminders.datePopover()->isShown());
    saveGrab(reminders.datePopover(), QStringLiteral("item-reminder-date-popover"));

    // The picker opens at the reminder's date, and every change of it is the reminder's date at once.
    const QDateTime before = first->reminder()->reminder_date();
    EXPECT_EQ(reminders.dateTimeViewController()->datePicker()->dateTime(), before);
    QTimeEdit* time = reminders.dateTimeViewController()->datePicker()->timeEdit();
    time->setTime(QTime(8, 45));
    EXPECT_EQ(first->reminder()->reminder_date().toLocalTime().time(), QTime(8, 45));
    EXPECT_EQ(first->reminder()->reminder_date().toLocalTime().date(), before.toLocalTime().date());
    shelltest::chooseFromPopUp(*reminders.repeatComboBox(), 2);
    EXPECT_EQ(first->reminder()->repeat_after(), 2);
}

// An item discarded by a merge (its project deleted on another device) is out of the editors'
// reach at once, before the store tells them: a day clicked in the calendar still open goes to the
// other selected item alone.
TEST_F(DateEditorsTest, ADayPickedForADiscardedItemGoesToTheOtherSelectedItemsOnly)
{
    DatesViewController* dates = datesEditor();
    select({first, second});
    for (TODOItem* item : {first, second})
        item->setDueDate(at(15, 17));
    settle();
    showWindow();
    QTest::mouseClick(dates->DOWDueDate(), Qt::LeftButton);
    Popover* calendar = dates->getDatePopover();
    ASSERT_TRUE(calendar->isShown());
    auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);

    first->setState(3);
    const QModelIndex dueCell = days->currentIndex();
    ASSERT_TRUE(dueCell.isValid());
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {},
                      days->visualRect(days->model()->index(dueCell.row() + 1, dueCell.column())).center());
    settle();
    EXPECT_EQ(second->dueDate(), at(22, 17));
    EXPECT_EQ(first->dueDate(), at(15, 17));
}

TEST_F(DateEditorsTest, ADateFieldOpensOnePopoverStartingAtItsDate)
{
    auto* other = new QLineEdit(&window);
    auto* field = new DatePickerWithPopup(&window);
    layout->addWidget(other);
    layout->addWidget(field);
    field->setDateTime(at(20, 9));
    showWindow();
    other->setFocus();

    QTest::keyClick(other, Qt::Key_Tab);
    ASSERT_NE(field->dateAndTimePopover(), nullptr);
    EXPECT_TRUE(field->dateAndTimePopover()->isShown());
    EXPECT_EQ(field->dateAndTimeViewController()->datePicker()->dateTime(), at(20, 9));
    saveGrab(field->dateAndTimePopover(), QStringLiteral("date-field-popover"));
    Popover* popover = field->dateAndTimePopover();
    field->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(field->dateAndTimePopover(), popover) << "one popover";

    field->dateAndTimeViewController()->datePicker()->timeEdit()->setTime(QTime(11, 15));
    EXPECT_EQ(field->dateTime(), at(20, 11, 15));
}

} // namespace
