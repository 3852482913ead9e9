#pragma once

#include "platform/widgets/Popover.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class ArrayController;
class Clock;
class DateAndTimeViewController;
class DatePickerBinding;
class DateViewController;
class QCheckBox;
class QComboBox;
class DatePickerWithPopup;
class QDateTimeEdit;
class QLabel;
class QToolButton;
class SelectionBinding;
class TODOItem;

// The dates editor of the item panel: whether the selected items have dates at all, their due and
// start dates, the all-day flag, the recurrence with its end and the completion date. It writes the
// items directly, every selected item where an operation says so; the window's edit marking sends
// them. Switching a date on suggests one: due at 17:00, start an hour before the due date (or at
// 16:00), an end of recurrence a year ahead.
class DatesViewController : public QWidget
{
    Q_OBJECT
public:
    explicit DatesViewController(const Clock& clock, QWidget* parent = nullptr);

    // None hides the editor.
    void setRepresentedObject(ArrayController* controller);
    TODOItem* getItem() const;

    void close();
    // Switches the dates of every selected item on (the suggested due date, not all day) or off;
    // either way without recurrence.
    void configureDatesWithState(bool state);

    void datesCheckBoxWasClicked();
    void hasStartDateCheckBoxWasClicked();
    void allDayCheckBoxWasClicked();
    void untilDateCheckBoxWasClicked();
    void frequencyComboBoxWasChanged();

    void showStartDatePopover(QWidget* anchor);
    void showDueDatePopover(QWidget* anchor);
    void showCompletionDatePopover(QWidget* anchor);
    void showUntilDatePopover(QWidget* anchor);
    Popover* getDateAndTimePopover();
    Popover* getDateNoTimePopover();
    // The date-only popover for all-day items, else the date-and-time one.
    Popover* getDatePopover();

    // The same calendar day at `hour`:00:00 (local time).
    static QDateTime convertDate(const QDateTime& date, int hour);
    QDateTime suggestedDueDate() const;
    QDateTime suggestedStartDate() const;
    QDateTime suggestedUntilDate() const;

    QWidget* datesContainerView() const { return m_datesContainerView; }
    QCheckBox* datesCheckBox() const { return m_datesCheckBox; }
    QCheckBox* allDayCheckBox() const { return m_allDayCheckBox; }
    QCheckBox* hasStartDateCheckBox() const { return m_hasStartDateCheckBox; }
    QCheckBox* untilButton() const { return m_untilButton; }
    QComboBox* frequencyComboBox() const { return m_frequencyComboBox; }
    DatePickerWithPopup* dueDateDatePicker() const { return m_dueDateDatePicker; }
    DatePickerWithPopup* startDateDatePicker() const { return m_startDateDatePicker; }
    QDateTimeEdit* untilDateDatePicker() const { return m_untilDateDatePicker; }
    QDateTimeEdit* completedDateDatePicker() const { return m_completedDateDatePicker; }
    QToolButton* DOWDueDate() const { return m_DOWDueDate; }
    QToolButton* DOWStartDate() const { return m_DOWStartDate; }
    DateAndTimeViewController* dateAndTimeViewController() const { return m_dateAndTimeViewController; }
    DateViewController* dateViewController() const { return m_dateViewController; }

private:
    void buildView();
    void refresh();
    void showDatesWithTime(bool withTime);
    void enableDatePickers();
    void showDatePopover(Popover* popover, QWidget* anchor, const QString& keyPath);

    const Clock& m_clock;
    SelectionBinding* m_selection = nullptr;

    QWidget* m_datesContainerView = nullptr;
    QCheckBox* m_datesCheckBox = nullptr;
    QCheckBox* m_allDayCheckBox = nullptr;
    QCheckBox* m_hasStartDateCheckBox = nullptr;
    QCheckBox* m_untilButton = nullptr;
    QComboBox* m_frequencyComboBox = nullptr;
    DatePickerWithPopup* m_dueDateDatePicker = nullptr;
    DatePickerWithPopup* m_startDateDatePicker = nullptr;
    QDateTimeEdit* m_untilDateDatePicker = nullptr;
    QDateTimeEdit* m_completedDateDatePicker = nullptr;
    QToolButton* m_DOWDueDate = nullptr;
    QToolButton* m_DOWStartDate = nullptr;
    QLabel* m_repeatLabel = nullptr;
    QLabel* m_completedOnLabel = nullptr;
    QWidget* m_untilDatesContainerView = nullptr;

    QPointer<Popover> m_dateAndTimePopover;
    DateAndTimeViewController* m_dateAndTimeViewController = nullptr;
    QPointer<Popover> m_datePopover;
    DateViewController* m_dateViewController = nullptr;
    // The binding of the popover picker shown last, replaced each time a popover opens.
    QPointer<DatePickerBinding> m_popoverBinding;
};
