// The calendar sync settings: their sheet and the command that opens it.
#include "ui/main/MainWindowController.h"

#include "model/TODOList.h"
#include "platform/CrashReporter.h"
#include "platform/ObjectHandle.h"
#include "platform/widgets/AlertPresenter.h"
#include "ui/main/CalendarSync.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QVBoxLayout>

// Adds the Calendar Sync command to the Edit menu and puts the sync object's settings widget into
// a window-modal dialog. The command passes a project, or null for the inbox, to
// iCalSettingsWithProject, which asks for calendar access and opens the dialog from the reply.
// When there is no settings widget the dialog is not made, and that unset pointer later turns the
// command into an alert.
void MainWindowController::makeCalendarSettingsWindow()
{
    QAction* command = m_editMenu->addAction(QStringLiteral("Calendar Sync…"), this, [this] {
        // Null stands for the inbox from here on, so the enabled check below is what keeps "no
        // project selected" from arriving as the inbox.
        iCalSettingsWithProject(isShowingInbox() ? nullptr : getSelectedProject());
    });
    command->setObjectName(QStringLiteral("calendarSyncAction"));
    // For the inbox while it is shown, else for the selected project.
    connect(m_editMenu, &QMenu::aboutToShow, command,
            [this, command] { command->setEnabled(isShowingInbox() || getSelectedProject()); });

    QWidget* settings = m_calendarSync->settingsWidget();
    if (!settings)
        return;
    m_calendarSettingsWindow = new QDialog(this);
    m_calendarSettingsWindow->setObjectName(QStringLiteral("calendarSettingsWindow"));
    m_calendarSettingsWindow->setWindowTitle(QStringLiteral("Calendar Sync"));
    m_calendarSettingsWindow->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(m_calendarSettingsWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the widget to the layout makes it a child of the dialog, which from then on deletes
    // it.
    layout->addWidget(settings);
    m_calendarSettingsWindow->adjustSize();
}

void MainWindowController::iCalSettingsWithProject(TODOList* project)
{
    if (!m_calendarSettingsWindow) {
        Alert alert;
        alert.message = QStringLiteral("Calendar sync is unavailable");
        alert.informativeText = m_calendarSync->unavailableReason();
        m_services.alerts->runModal(alert);
        return;
    }
    // The reply can come after the window or the project is gone, so the lambda holds guarded
    // references to both.
    const QPointer<MainWindowController> self(this);
    const ObjectHandle<TODOList> shown(project);
    // Kept apart from the handle: when the reply comes, an empty handle alone could mean either
    // the inbox or a project that has vanished.
    const bool inbox = !project;
    m_calendarSync->requestAccess([self, shown, inbox](bool granted, const QString& error) {
        if (!error.isEmpty())
            QX_BREADCRUMB(QStringLiteral("Error while requesting access to calendar events: %1").arg(error));
        if (!self || !granted) {
            // A calendar store reached only now may turn out to be missing: say why.
            if (self && !self->m_calendarSync->unavailableReason().isEmpty()) {
                Alert alert;
                alert.message = QStringLiteral("Calendar sync is unavailable");
                alert.informativeText = self->m_calendarSync->unavailableReason();
                self->m_services.alerts->runModal(alert);
            }
            return;
        }
        // The project may have gone while the desktop was asked.
        TODOList* chosen = shown.get();
        if (!inbox && (!chosen || chosen->isDeleted()))
            return;
        self->m_calendarSync->setSettingsProject(chosen);
        self->m_calendarSettingsWindow->open();
    });
}
