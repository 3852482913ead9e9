/*
 * Edits a project's two dates through check boxes, day buttons and a single picker that both dates
 * share. The project is fetched through a callback at each use, so no pointer to it is kept
 * between events. A click on a box runs toggle, which writes the model, emits datesChanged and
 * then calls show; show records which field the picker stands for, and picked writes to that
 * field. Neither toggle nor picked refreshes the controls: that is showDates, for the owner to
 * call.
 */
#include "ui/lists/ProjectDateControls.h"

#include "model/TODOList.h"
#include "platform/Clock.h"
#include "platform/widgets/Popover.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

QPushButton* dayButtonNamed(const QString& name, const QString& accessibleName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    return button;
}

QString dayText(const QDateTime& date)
{
    // Converted to local time before the day is taken: 23:30 UTC on 4 June reads as 5 June at
    // UTC+2.
    return date.isValid() ? QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat) : QString();
}

} // namespace

ProjectDateControls::ProjectDateControls(QWidget* controlsParent, QWidget* popoverOwner, const QString& popoverName,
                                         std::function<TODOList*()> project, const Clock& clock, QObject* parent)
    : QObject(parent), m_project(std::move(project)), m_clock(clock)
{
    m_startCheck = new QCheckBox(QStringLiteral("Start date"), controlsParent);
    m_startCheck->setObjectName(QStringLiteral("projectStartDateCheck"));
    m_endCheck = new QCheckBox(QStringLiteral("End date"), controlsParent);
    m_endCheck->setObjectName(QStringLiteral("projectEndDateCheck"));
    m_startButton = dayButtonNamed(QStringLiteral("projectStartDayButton"), QStringLiteral("Start day"), controlsParent);
    m_endButton = dayButtonNamed(QStringLiteral("projectEndDayButton"), QStringLiteral("End day"), controlsParent);
    for (const Field field : {Field::Start, Field::End}) {
        // Bound to clicked rather than the box's own toggled signal, because setChecked in
        // showDates emits the latter and a mere refresh would then write to the project.
        connect(checkBox(field), &QCheckBox::clicked, this, [this, field] {
            if (toggle(field))
                Q_EMIT toggled();
        });
        connect(dayButton(field), &QPushButton::clicked, this, [this, field] { show(field); });
    }

    m_popover = new Popover(popoverOwner);
    m_popover->setObjectName(popoverName);
    m_picker = new QDateTimeEdit;
    m_picker->setObjectName(QStringLiteral("datePicker"));
    m_picker->setAccessibleName(QStringLiteral("Date"));
    m_picker->setCalendarPopup(true);
    m_popover->setContentWidget(m_picker);
    connect(m_picker, &QDateTimeEdit::dateTimeChanged, this, &ProjectDateControls::picked);
}

void ProjectDateControls::showDates()
{
    // Without a project both dates stay invalid, which unticks the boxes and leaves the buttons
    // blank and disabled.
    const TODOList* project = m_project();
    const QDateTime start = project ? project->startDate() : QDateTime();
    const QDateTime end = project ? project->endDate() : QDateTime();
    m_startCheck->setChecked(start.isValid());
    m_endCheck->setChecked(end.isValid());
    m_startButton->setText(dayText(start));
    m_endButton->setText(dayText(end));
    m_startButton->setEnabled(start.isValid());
    m_endButton->setEnabled(end.isValid());
}

bool ProjectDateControls::toggle(Field field)
{
    TODOList* project = m_project();
    if (!project)
        return false;
    const bool start = field == Field::Start;
    const QDateTime other = start ? project->endDate() : project->startDate();
    // With an end of 15 June, a new start is proposed for 8 June at the same UTC time; with
    // neither date set it is the clock's now.
    const QDateTime proposed = other.isValid() ? other.addSecs(start ? -kDateSpanSeconds : kDateSpanSeconds) : m_clock.now();
    const QDateTime current = start ? project->startDate() : project->endDate();
    // The model's date decides between setting and clearing, not the tick: a valid current date is
    // replaced by an invalid one, which stands for no date.
    const QDateTime next = current.isValid() ? QDateTime() : proposed;
    if (start)
        project->setStartDate(next);
    else
        project->setEndDate(next);
    // Emitted before the popover opens, so that a directly connected listener can refresh the day
    // button the popover is about to point at.
    Q_EMIT datesChanged();
    if (next.isValid())
        show(field);
    return true;
}

void ProjectDateControls::show(Field field)
{
    TODOList* project = m_project();
    if (!project || m_popover->isShown())
        return;
    // Set only after the check above, so a call while the popover is open cannot redirect the
    // picker's edits to the other date.
    m_pickedField = field;
    const QDateTime date = field == Field::Start ? project->startDate() : project->endDate();
    {
        // The picker shows the date, or now while there is none, without writing it.
        const QSignalBlocker quiet(m_picker);
        m_picker->setDateTime((date.isValid() ? date : m_clock.now()).toLocalTime());
    }
    QWidget* button = dayButton(field);
    m_popover->showRelativeTo(button->rect(), button, Qt::RightEdge);
}

void ProjectDateControls::picked(const QDateTime& date)
{
    TODOList* project = m_project();
    if (!project)
        return;
    if (m_pickedField == Field::Start)
        project->setStartDate(date);
    else
        project->setEndDate(date);
    Q_EMIT datesChanged();
}
