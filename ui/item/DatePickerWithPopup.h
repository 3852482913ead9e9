#pragma once

#include "platform/widgets/Popover.h"

#include <QDateTimeEdit>
#include <QPointer>

class DateAndTimeViewController;

// A date field that opens a date-and-time popover beside it when it gets the keyboard focus; the
// popover's picker starts at the field's date and every pick goes into the field. Focus that
// comes back when a popover or a window closes does not open it again.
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
