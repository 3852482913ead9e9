#include "ui/lists/ProjectDatePopover.h"

#include "model/TODOList.h"
#include "platform/Clock.h"
#include "platform/widgets/Popover.h"

#include <QDateTimeEdit>
#include <QSignalBlocker>

ProjectDatePopover::ProjectDatePopover(QWidget* owner, const QString& popoverName, std::function<TODOList*()> project,
                                       const Clock& clock, QObject* parent)
    : QObject(parent), m_project(std::move(project)), m_clock(clock)
{
    m_popover = new Popover(owner);
    m_popover->setObjectName(popoverName);
    m_picker = new QDateTimeEdit;
    m_picker->setObjectName(QStringLiteral("datePicker"));
    m_picker->setAccessibleName(QStringLiteral("Date"));
    m_picker->setCalendarPopup(true);
    m_popover->setContentWidget(m_picker);
    connect(m_picker, &QDateTimeEdit::dateTimeChanged, this, &ProjectDatePopover::picked);
}

bool ProjectDatePopover::toggle(Field field, QWidget* dayButton)
{
    TODOList* project = m_project();
    if (!project)
        return false;
    const bool start = field == Field::Start;
    const QDateTime other = start ? project->endDate() : project->startDate();
    const QDateTime proposed = other.isValid() ? other.addSecs(start ? -kDateSpanSeconds : kDateSpanSeconds) : m_clock.now();
    const QDateTime current = start ? project->startDate() : project->endDate();
    const QDateTime next = current.isValid() ? QDateTime() : proposed;
    if (start)
        project->setStartDate(next);
    else
        project->setEndDate(next);
    Q_EMIT datesChanged();
    if (next.isValid())
        show(field, dayButton);
    return true;
}

void ProjectDatePopover::show(Field field, QWidget* sender)
{
    TODOList* project = m_project();
    if (!project || m_popover->isShown())
        return;
    m_pickedField = field;
    const QDateTime date = field == Field::Start ? project->startDate() : project->endDate();
    {
        // The picker shows the date, or now while there is none, without writing it.
        const QSignalBlocker quiet(m_picker);
        m_picker->setDateTime((date.isValid() ? date : m_clock.now()).toLocalTime());
    }
    m_popover->showRelativeTo(sender->rect(), sender, Qt::RightEdge);
}

void ProjectDatePopover::picked(const QDateTime& date)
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
