#pragma once

#include "platform/widgets/Popover.h"

#include <QDateTimeEdit>
#include <QPointer>

class DateAndTimeViewController;

// A date field that opens a date-and-time popover beside it when the person moves the keyboard
// focus to it (a click, Tab, a shortcut); the popover's picker starts at the field's date and every
// pick goes into the field. Focus handed over when a popover or a window opens or closes does not
// open it.
class DatePickerWithPopup : public QDateTimeEdit
{
    Q_OBJECT
public:
    explicit DatePickerWithPopup(QWidget* parent = nullptr);

    DateAndTimeViewController* dateAndTimeViewController() const { return m_dateAndTimeViewController; }
    Popover* dateAndTimePopover() const { return m_dateAndTimePopover; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void showPopover();

    QPointer<Popover> m_dateAndTimePopover;
    DateAndTimeViewController* m_dateAndTimeViewController = nullptr;
};
