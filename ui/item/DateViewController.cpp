/*
 * Wraps a CalendarDatePicker without a time field and passes focus on to it, so a picked day keeps
 * the earlier time.
 */
#include "ui/item/DateViewController.h"

#include "ui/item/CalendarDatePicker.h"

#include <QVBoxLayout>

DateViewController::DateViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dateEditor"));
    setAccessibleName(tr("Date"));
    m_datePicker = new CalendarDatePicker(false, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_datePicker);
    setFocusProxy(m_datePicker);
}
