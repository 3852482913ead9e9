/*
 * Builds the calendar sync settings and turns the user's choice into calls on the sync controller.
 * Both `setProject()` and each show run `config()`, which reloads the calendar list and then sets
 * the controls from the stored couple. User clicks change only the widgets, after a warning when
 * sync is switched on. The stored couple changes along one path: `done()`, `saveDefaults()`, then
 * either removal or `couple()`. The project handle, the inbox flag, the calendar list and the
 * readable flag are shared by all these steps.
 */
#include "webapps/CalendarSyncViewController.h"

#include "platform/widgets/AlertPresenter.h"
#include "webapps/EventManager.h"
#include "webapps/iCalController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kInbox = QStringLiteral("Inbox");

} // namespace

// Only builds the widgets. The calendar list and the check box state stay empty until `config()`
// runs, from `setProject()` or the first show.
CalendarSyncViewController::CalendarSyncViewController(iCalController& controller, AlertPresenter& alerts,
                                                       QWidget* parent)
    : QWidget(parent), m_controller(controller), m_alerts(alerts)
{
    setObjectName(QStringLiteral("calendarSyncView"));
    setAccessibleName(tr("Calendar sync"));

    m_calendarSyncCheck = new QCheckBox(this);
    m_calendarSyncCheck->setObjectName(QStringLiteral("calendarSyncCheck"));
    // `clicked` is sent for the user's action but not for `setChecked()`. With `toggled` instead,
    // `config()` would raise the warning of `syncToggled()` each time it showed a coupled project.
    connect(m_calendarSyncCheck, &QCheckBox::clicked, this, &CalendarSyncViewController::syncToggled);

    auto* calendarLabel = new QLabel(tr("Calendar:"), this);
    m_calendarSelectionComboBox = new QComboBox(this);
    m_calendarSelectionComboBox->setObjectName(QStringLiteral("calendarSelectionComboBox"));
    m_calendarSelectionComboBox->setAccessibleName(tr("Calendar to sync with"));
    m_calendarSelectionComboBox->setMinimumWidth(220);
    calendarLabel->setBuddy(m_calendarSelectionComboBox);

    m_problemLabel = new QLabel(this);
    m_problemLabel->setObjectName(QStringLiteral("calendarSyncProblemLabel"));
    m_problemLabel->setWordWrap(true);
    m_problemLabel->hide();

    m_doneButton = new QPushButton(tr("Done"), this);
    m_doneButton->setObjectName(QStringLiteral("doneButton"));
    m_doneButton->setDefault(true);
    connect(m_doneButton, &QPushButton::clicked, this, &CalendarSyncViewController::done);

    auto* calendarRow = new QHBoxLayout;
    calendarRow->addWidget(calendarLabel);
    calendarRow->addWidget(m_calendarSelectionComboBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_doneButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_calendarSyncCheck);
    layout->addLayout(calendarRow);
    layout->addWidget(m_problemLabel);
    layout->addStretch();
    layout->addLayout(buttons);
}

void CalendarSyncViewController::setProject(TODOList* project)
{
    // The inbox flag is kept apart from the handle so that a project that has vanished is not
    // mistaken for the inbox: both leave the handle empty.
    m_project = project;
    m_inbox = !project;
    config();
}

// An empty handle gives the same key as the inbox. `saveDefaults()` therefore turns away a
// vanished project before it compares keys.
qint64 CalendarSyncViewController::projectKey() const
{
    return EventManager::projectKey(m_inbox ? nullptr : m_project.get());
}

// Reads everything again on show, so a choice left unsaved earlier is replaced by the stored
// couple.
void CalendarSyncViewController::showEvent(QShowEvent* event)
{
    config();
    QWidget::showEvent(event);
}

void CalendarSyncViewController::config()
{
    // Must come first: it sets `m_readable`, which decides at the end whether the check box can be
    // used.
    loadCalendars();
    const TODOList* project = m_project.get();
    m_calendarSyncCheck->setText(
        QStringLiteral("(Beta) Sync %1").arg(m_inbox || !project ? kInbox : QStringLiteral("Project %1").arg(project->name())));
    const bool coupled = m_controller.getCalendarWithProjectIdentifier(projectKey()).has_value();
    m_calendarSyncCheck->setChecked(coupled);
    m_calendarSelectionComboBox->setEnabled(coupled);
    // Calendars that cannot be read say nothing about the coupling: it stays as it is.
    m_calendarSyncCheck->setEnabled(m_readable);
}

// Fills the combo box in the order of `m_calendars`. `saveDefaults()` uses the selected row as an
// index into that list, so sorting or filtering only one of them would couple the wrong calendar.
void CalendarSyncViewController::loadCalendars()
{
    m_calendarSelectionComboBox->clear();
    const std::optional<CalendarInfo> coupled = m_controller.getCalendarWithProjectIdentifier(projectKey());
    const CalendarReply<QList<CalendarInfo>> listed = m_controller.calendars();
    m_readable = !listed.failed();
    m_calendars = listed.value;
    m_problemLabel->setText(listed.failed() ? tr("Calendar sync could not read your calendars: %1").arg(listed.error)
                                            : QString());
    m_problemLabel->setVisible(listed.failed());
    for (const CalendarInfo& calendar : std::as_const(m_calendars)) {
        m_calendarSelectionComboBox->addItem(calendar.title);
        // Matched by identifier because two calendars may carry the same title.
        if (coupled && calendar.identifier == coupled->identifier)
            m_calendarSelectionComboBox->setCurrentIndex(m_calendarSelectionComboBox->count() - 1);
    }
    if (m_calendarSelectionComboBox->currentIndex() < 0 && m_calendarSelectionComboBox->count() > 0)
        m_calendarSelectionComboBox->setCurrentIndex(0);
}

// Runs after the box has taken its new state. Switching off needs no confirmation, and neither
// direction stores anything before Done.
void CalendarSyncViewController::syncToggled()
{
    if (!m_calendarSyncCheck->isChecked()) {
        m_calendarSelectionComboBox->setEnabled(false);
        return;
    }
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.message = QStringLiteral("Deprecated feature");
    alert.informativeText = QStringLiteral(
        "This two-way calendar sync is an experimental feature that could cause data loss. Its use is discouraged "
        "and we suggest you try our calendar feed sync instead. Do you still want to proceed?");
    alert.buttons = {QStringLiteral("No"), QStringLiteral("Yes")};
    // Any result but the second button, "Yes", counts as a refusal. Unchecking from code sends no
    // `clicked`, so this method is not entered again.
    if (m_alerts.runModal(alert) != AlertPresenter::kSecondButton) {
        m_calendarSyncCheck->setChecked(false);
        return;
    }
    m_calendarSelectionComboBox->setEnabled(true);
}

// Saves before closing. The window closes whatever `saveDefaults()` did, also when the user
// declined to replace a couple.
void CalendarSyncViewController::done()
{
    saveDefaults();
    window()->close();
}

void CalendarSyncViewController::saveDefaults()
{
    TODOList* project = m_inbox ? nullptr : m_project.get();
    // A null project stands for the inbox in the calls below. Without this check, Done on a
    // vanished project would change the inbox's coupling.
    if (!m_readable || (!m_inbox && (!project || project->isDeleted())))
        return;
    if (!m_calendarSyncCheck->isChecked()) {
        m_controller.removeSynchronisationOfProject(project);
        return;
    }
    const int index = m_calendarSelectionComboBox->currentIndex();
    // With no calendars the combo box has index -1, and nothing is stored.
    if (index < 0 || index >= m_calendars.size())
        return;
    // A copy, so the calendar asked about is the one coupled even if `m_calendars` is refilled
    // while the question is open.
    const CalendarInfo calendar = m_calendars.at(index);
    // Looking up the calendar's project drops a couple whose project is gone: only a couple that
    // is still there is asked about, and the question names its own project.
    const TODOList* coupledProject = m_controller.getProjectWithCalendarIdentifier(calendar.identifier);
    const std::optional<qint64> coupledKey = m_controller.getProjectIdentifierWithCalendarIdentifier(calendar.identifier);
    // A free calendar, or one already coupled with this same project, is taken without a question.
    if (!coupledKey || *coupledKey == projectKey()) {
        couple(calendar);
        return;
    }
    Alert alert;
    alert.message = QStringLiteral("Replace calendar link?");
    // Both texts go into one `arg()` call, which fills the places in a single pass: a calendar
    // titled "Plan %2" keeps its "%2" instead of receiving the project's name.
    alert.informativeText = QStringLiteral("%1 Calendar is synchronized with %2 project. Do you want to replace it?")
                                .arg(calendar.title, coupledProject ? coupledProject->name() : kInbox);
    alert.buttons = {QStringLiteral("Ok"), QStringLiteral("Cancel")};
    // Here the agreeing button is the first one, unlike the warning in `syncToggled()`, where
    // "Yes" is the second.
    if (m_alerts.runModal(alert) == AlertPresenter::kFirstButton)
        couple(calendar);
}

void CalendarSyncViewController::couple(const CalendarInfo& calendar)
{
    m_controller.addSynchronisationBetweenProject(m_inbox ? nullptr : m_project.get(), calendar);
}
