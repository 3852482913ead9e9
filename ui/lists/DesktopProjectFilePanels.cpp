/*
 * Shows file dialogs without holding up the caller: each begin function returns once its dialog is
 * up, and the completion receives the choice when the dialog finishes. Cancelling is reported as
 * well, as no URL or an empty list. Alerts are translated into the presenter's own type and run
 * modally.
 */
#include "ui/lists/DesktopProjectFilePanels.h"

#include "platform/widgets/AlertPresenter.h"

#include <QFileDialog>

namespace {

// Types come without a dot: "ics" and "csv" give "(*.ics *.csv)". No types give an empty filter.
QString nameFilter(const QStringList& fileTypes)
{
    QStringList patterns;
    for (const QString& type : fileTypes)
        patterns.append(QStringLiteral("*.") + type);
    return patterns.isEmpty() ? QString() : QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

void DesktopProjectFilePanels::beginSaveSheet(const SavePanel& panel, std::function<void(std::optional<QUrl>)> completion)
{
    auto* dialog = new QFileDialog(&m_window, panel.title);
    dialog->setObjectName(QStringLiteral("projectSavePanel"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setLabelText(QFileDialog::FileName, panel.nameFieldLabel);
    dialog->setNameFilter(nameFilter(panel.allowedFileTypes));
    // A name typed without an extension gets the first type: "plan" becomes "plan.csv" when "csv"
    // is first.
    if (!panel.allowedFileTypes.isEmpty())
        dialog->setDefaultSuffix(panel.allowedFileTypes.first());
    dialog->selectFile(panel.nameFieldStringValue);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog can still be asked for its URLs here, because deletion on close waits for the
    // event loop. The connection owns the completion.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion = std::move(completion)](int result) {
        const QList<QUrl> chosen = dialog->selectedUrls();
        completion(result == QDialog::Accepted && !chosen.isEmpty() ? std::optional(chosen.first()) : std::nullopt);
    });
    dialog->open();
}

void DesktopProjectFilePanels::beginOpenPanel(const OpenPanel& panel, std::function<void(QList<QUrl>)> completion)
{
    auto* dialog = new QFileDialog(&m_window);
    dialog->setObjectName(QStringLiteral("projectOpenPanel"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(panel.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilter(nameFilter(panel.allowedFileTypes));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion = std::move(completion)](int result) {
        completion(result == QDialog::Accepted ? dialog->selectedUrls() : QList<QUrl>());
    });
    // No modality is set, unlike the save sheet, which blocks its window.
    dialog->show();
}

void DesktopProjectFilePanels::runAlert(const Utils::Alert& alert)
{
    m_alerts.runModal(alertFrom(alert));
}

Alert DesktopProjectFilePanels::alertFrom(const Utils::Alert& alert)
{
    Alert shown;
    // Every style other than Warning is shown as informational.
    shown.style = alert.style == Utils::Alert::Style::Warning ? Alert::Style::Warning : Alert::Style::Informational;
    shown.message = alert.messageText;
    shown.informativeText = alert.informativeText;
    shown.buttons = alert.buttons;
    return shown;
}
