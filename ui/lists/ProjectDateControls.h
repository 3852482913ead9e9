#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

class Clock;
class Popover;
class QCheckBox;
class QDateTimeEdit;
class QPushButton;
class QWidget;
class TODOList;

// A project's start and end dates as the new-project sheet and the project inspector edit them: a
// check box and a day button for each date. A check box sets its date (a week before the end, or a
// week after the start, when the other date is set; now otherwise) or clears it, and a set date
// opens a popover with a date picker beside its day's button, as a click on that button does; the
// picker writes the date it is set to. The caller lays the controls out.
class ProjectDateControls : public QObject
{
    Q_OBJECT
public:
    enum class Field { Start, End };
    static constexpr qint64 kDateSpanSeconds = 604800; // a week

    // The controls are children of `controlsParent` (none: the caller's layout places them); the
    // popover is a child of `popoverOwner`, named `popoverName`. `project` gives the project being
    // edited, none while there is none; `clock` tells the time.
    ProjectDateControls(QWidget* controlsParent, QWidget* popoverOwner, const QString& popoverName,
                        std::function<TODOList*()> project, const Clock& clock, QObject* parent = nullptr);

    QCheckBox* checkBox(Field field) const { return field == Field::Start ? m_startCheck : m_endCheck; }
    QPushButton* dayButton(Field field) const { return field == Field::Start ? m_startButton : m_endButton; }
    Popover* popover() const { return m_popover; }

    // Shows the project's dates: a set date's box ticked and its day on its button, which is enabled.
    void showDates();
    // Sets or clears the date; a set date opens the popover. False without a project.
    bool toggle(Field field);
    // Opens the popover beside the field's day button on its date, or on now while it has none;
    // nothing while it is open already.
    void show(Field field);

Q_SIGNALS:
    // A date was set, cleared or picked.
    void datesChanged();
    // A check box set or cleared a date.
    void toggled();

private:
    void picked(const QDateTime& date);

    std::function<TODOList*()> m_project;
    const Clock& m_clock;
    QCheckBox* m_startCheck = nullptr;
    QCheckBox* m_endCheck = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_endButton = nullptr;
    Field m_pickedField = Field::Start;
    Popover* m_popover = nullptr;
    QDateTimeEdit* m_picker = nullptr;
};
