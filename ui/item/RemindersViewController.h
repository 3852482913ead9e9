#pragma once

#include <QDateTime>
#include <QWidget>

class ArrayController;
class Clock;
class DateAndTimeViewController;
class Popover;
class QCheckBox;
class QComboBox;
class QToolButton;
class SelectionBinding;

// The reminder editor of the item panel's shared popover: the reminder of the selected item
// switched on or off, its repetition, and a button with its date that opens a date-and-time
// popover. The popover's picker edits the reminder date of the selection at every change, and
// shows the time the editor was made when there is none.
class RemindersViewController : public QWidget
{
    Q_OBJECT
public:
    explicit RemindersViewController(const Clock& clock, QWidget* parent = nullptr);

    void setRepresentedObject(ArrayController* controller);

    // "Remind me": on gives each selected item a reminder (made when it has none) and switches it
    // on; off switches it off.
    void setReminderEnabled(bool on);
    // The date button: opens the date popover when exactly one item is selected and its reminder
    // is on; the reminder is not touched until a date is picked.
    void setReminderPushed();
    void showReminderPopover(QWidget* anchor);

    // The date popover and its picker, made on first use.
    Popover* datePopover();
    DateAndTimeViewController* dateTimeViewController();
    QToolButton* DOWButton() const { return m_DOWButton; }
    QCheckBox* enabledCheckBox() const { return m_enabledCheckBox; }
    QComboBox* repeatComboBox() const { return m_repeatComboBox; }

private:
    void refresh();

    const Clock& m_clock;
    SelectionBinding* m_selection = nullptr;
    QCheckBox* m_enabledCheckBox = nullptr;
    QComboBox* m_repeatComboBox = nullptr;
    QToolButton* m_DOWButton = nullptr;
    QDateTime m_madeAt; // what the date picker shows for a reminder without a date
    Popover* m_datePopover = nullptr;
    DateAndTimeViewController* m_dateTimeViewController = nullptr;
};
