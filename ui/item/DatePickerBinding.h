#pragma once

#include "ui/item/SelectionBinding.h"

#include <QDateTime>
#include <QObject>
#include <QSignalBlocker>

#include <functional>

// Ties a date picker (a QDateTimeEdit or a CalendarDatePicker) to a date of the selected items, as
// a value binding with continuous updates: the picker shows the date the selected items share, or
// the placeholder when they have none or differ, and every change of the picker is written to
// every selected item at once. Deleting the binding unties the picker.
class DatePickerBinding : public QObject
{
    Q_OBJECT
public:
    template <class Picker>
    DatePickerBinding(Picker* picker, SelectionBinding* selection, QString keyPath, QDateTime placeholder,
                      QObject* parent = nullptr)
        : QObject(parent), m_selection(selection), m_keyPath(std::move(keyPath)), m_placeholder(std::move(placeholder))
    {
        m_show = [picker](const QDateTime& date) {
            const QSignalBlocker blocker(picker);
            picker->setDateTime(date);
        };
        connect(picker, &Picker::dateTimeChanged, this, [this](const QDateTime& date) { take(date); });
        connect(selection, &SelectionBinding::selectionChanged, this, &DatePickerBinding::refresh);
        connect(selection, &SelectionBinding::selectedItemsChanged, this, &DatePickerBinding::refresh);
        refresh();
    }

    QString keyPath() const { return m_keyPath; }
    void refresh();

private:
    void take(const QDateTime& date);

    SelectionBinding* m_selection;
    QString m_keyPath;
    QDateTime m_placeholder;
    std::function<void(const QDateTime&)> m_show;
};
