/*
 * Wraps a CalendarDatePicker with its time field and passes focus on to it; the picker is ready
 * for binding once the constructor returns.
 */
#include "ui/item/DateAndTimeViewController.h"

#include "ui/item/CalendarDatePicker.h"

#include <QVBoxLayout>

DateAndTimeViewController::DateAndTimeViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dateAndTimeEditor"));
    setAccessibleName(tr("Date and time"));
    m_datePicker = new CalendarDatePicker(true, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_datePicker);
    setFocusProxy(m_datePicker);
}
