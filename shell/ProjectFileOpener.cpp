/*
 * Asks before importing a project file and reports whether the file was dealt with; importing and
 * re-sorting are callbacks given at construction.
 */
#include "shell/ProjectFileOpener.h"

#include "exchange/ProjectFileCommands.h"
#include "platform/widgets/AlertPresenter.h"

#include <QFileInfo>

ProjectFileOpener::ProjectFileOpener(AlertPresenter& alerts, std::function<bool(const QUrl&)> importURL,
                                     std::function<void()> rearrange)
    : m_alerts(alerts), m_importURL(std::move(importURL)), m_rearrange(std::move(rearrange))
{
}

bool ProjectFileOpener::openFile(const QString& path)
{
    const QFileInfo file(path);
    // The suffix is what follows the last dot, without the dot itself.
    if (file.suffix() != ProjectFileCommands::kFileType)
        return true;
    Alert question;
    question.message = QStringLiteral("Import file?");
    question.informativeText = QStringLiteral("Do you want to import matrix file '%1'?").arg(file.completeBaseName());
    question.buttons = {QStringLiteral("Import"), QStringLiteral("Don't import")};
    if (m_alerts.runModal(question) != AlertPresenter::kFirstButton)
        return true;
    if (!m_importURL(QUrl::fromLocalFile(file.absoluteFilePath())))
        return false;
    // This callback may be left empty; m_importURL is called unchecked and must be set.
    if (m_rearrange)
        m_rearrange();
    return true;
}
