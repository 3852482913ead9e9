/*
 * Moves dates both ways: without a valid shared date the placeholder is shown, and invalid picks
 * are not written.
 */
#include "ui/item/DatePickerBinding.h"

void DatePickerBinding::refresh()
{
    const std::optional<QVariant> shared = m_selection->commonValue(m_keyPath);
    const QDateTime date = shared ? shared->toDateTime() : QDateTime();
    m_show(date.isValid() ? date : m_placeholder);
}

void DatePickerBinding::take(const QDateTime& date)
{
    if (date.isValid())
        m_selection->setValue(m_keyPath, date);
}
