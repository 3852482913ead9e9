/*
 * Lets project-file commands work on the main window without knowing it. Project and filter calls
 * are forwarded, and file choices are made in dialogs that report back through a completion
 * function. Both panel methods return at once, before the user has chosen, so work that depends on
 * the choice belongs in the completion.
 */
#include "shell/WindowProjectFiles.h"

#include "platform/widgets/AlertPresenter.h"
#include "ui/main/MainWindowController.h"

#include <QFileDialog>

namespace {

// Types "a" and "b" give "Project files (*.a *.b)"; an empty list gives an empty string, so no
// filter is set.
QString nameFilter(const QStringList& fileTypes)
{
    QStringList patterns;
    for (const QString& type : fileTypes)
        patterns << QStringLiteral("*.") + type;
    return patterns.isEmpty() ? QString() : QStringLiteral("Project files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

WindowProjectFiles::WindowProjectFiles(MainWindowController& window, AlertPresenter& alerts)
    : m_window(window), m_alerts(alerts)
{
}

TODOList* WindowProjectFiles::getSelectedProject()
{
    return m_window.getSelectedProject();
}

QList<TODOList*> WindowProjectFiles::selectedProjects()
{
    TODOList* project = m_window.getSelectedProject();
    // The list holds one project or none, never a null entry.
    return project ? QList<TODOList*>{project} : QList<TODOList*>{};
}

QList<TODOList*> WindowProjectFiles::arrangedProjects()
{
    return m_window.arrangedProjects();
}

void WindowProjectFiles::changeFiltersToNormal()
{
    m_window.changeFiltersToNormal();
}

void WindowProjectFiles::updateFilters()
{
    m_window.updateFilters();
}

void WindowProjectFiles::clearAllFilters()
{
    m_window.clearFilters();
}

void WindowProjectFiles::beginSaveSheet(const SavePanel& panel, std::function<void(std::optional<QUrl>)> completion)
{
    auto* dialog = new QFileDialog(&m_window, panel.title, panel.nameFieldStringValue, nameFilter(panel.allowedFileTypes));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->selectFile(panel.nameFieldStringValue);
    // The first allowed type is added when the typed name has no suffix: "plan" becomes "plan.a"
    // for type "a".
    if (!panel.allowedFileTypes.isEmpty())
        dialog->setDefaultSuffix(panel.allowedFileTypes.first());
    // Deletion on close is deferred by Qt, so the dialog can still be read here. Cancelling gives
    // the completion no value, which tells the caller to save nothing.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion = std::move(completion)](int result) {
        const QList<QUrl> chosen = dialog->selectedUrls();
        completion(result == QDialog::Accepted && !chosen.isEmpty() ? std::optional<QUrl>(chosen.first()) : std::nullopt);
    });
    // Opened this way the dialog is modal to the main window, unlike the open panel, which is
    // shown without blocking it.
    dialog->open();
}

void WindowProjectFiles::beginOpenPanel(const OpenPanel& panel, std::function<void(QList<QUrl>)> completion)
{
    auto* dialog = new QFileDialog(&m_window, QString(), QString(), nameFilter(panel.allowedFileTypes));
    dialog->setFileMode(panel.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion = std::move(completion)](int result) {
        // An empty list stands for a cancelled panel.
        completion(result == QDialog::Accepted ? dialog->selectedUrls() : QList<QUrl>{});
    });
    dialog->show();
}

void WindowProjectFiles::runAlert(const Utils::Alert& alert)
{
    Alert shown;
    // Any style other than Warning is shown as informational.
    shown.style = alert.style == Utils::Alert::Style::Warning ? Alert::Style::Warning : Alert::Style::Informational;
    shown.message = alert.messageText;
    shown.informativeText = alert.informativeText;
    shown.buttons = alert.buttons;
    m_alerts.runModal(shown);
}
