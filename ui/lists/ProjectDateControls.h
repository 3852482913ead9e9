#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

class Clock;
class Popover;
class QDateTimeEdit;
class QWidget;
class TODOList;

// A project's start and end dates as the new-project sheet and the project inspector edit them: a
// check box sets a date (a week before the end, or a week after the start, when the other date is
// set; now otherwise) or clears it, and a set date opens a popover with a date picker beside its
// day's button; the picker writes the date it is set to.
class ProjectDatePopover : public QObject
{
    Q_OBJECT
public:
    enum class Field { Start, End };
    static constexpr qint64 kDateSpanSeconds = 604800; // a week

    // `project` gives the project being edited, none while there is none; `clock` tells the time.
    // The popover is a child of `owner`, named `popoverName`.
    ProjectDatePopover(QWidget* owner, const QString& popoverName, std::function<TODOList*()> project,
                       const Clock& clock, QObject* parent = nullptr);

    // Sets or clears the date; a set date opens the popover beside `dayButton`. False without a project.
    bool toggle(Field field, QWidget* dayButton);
    // Opens the popover beside `sender` on the field's date, or on now while it has none; nothing
    // while it is open already.
    void show(Field field, QWidget* sender);

    Popover* popover() const { return m_popover; }

Q_SIGNALS:
    // A date was set, cleared or picked.
    void datesChanged();

private:
    void picked(const QDateTime& date);

    std::function<TODOList*()> m_project;
    const Clock& m_clock;
    Field m_pickedField = Field::Start;
    Popover* m_popover = nullptr;
    QDateTimeEdit* m_picker = nullptr;
};
