/*
 * Exports projects to files and imports them again, with the panels asking for files and showing
 * alerts, the window supplying the projects, and the converter translating between projects and
 * file data. Both export commands meet in exportProjects, which finishes in the save panel's
 * callback; an import runs through importURL for each chosen file. Errors in reading, decoding or
 * writing end in an alert to the user.
 */
#include "exchange/ProjectFileCommands.h"

#include "exchange/ProjectFileDecoder.h"
#include "exchange/ProjectFilePanels.h"
#include "exchange/ProjectFileWindow.h"
#include "exchange/ProtoManager.h"
#include "model/SupportAddress.h"
#include "model/TODOList.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcProjectFileCommands, "quexel.exchange.projectfile.commands")

const QString ProjectFileCommands::kFileType = QStringLiteral("qxgrid");

namespace {

const QString kOk = QStringLiteral("Ok");

} // namespace

ProjectFileCommands::ProjectFileCommands(ProjectFileWindow& window, ProjectFilePanels& panels,
                                         ProtoManager& converter)
    : m_window(window), m_panels(panels), m_converter(converter)
{
}

QString ProjectFileCommands::suggestedFileName(const TODOList* project)
{
    // Trimming serves only the test for a blank name: "  " gives "Unnamed", while " Plan " is
    // suggested with its spaces.
    const QString name = project ? project->name() : QString();
    return name.trimmed().isEmpty() ? QStringLiteral("Unnamed") : name;
}

void ProjectFileCommands::showSavePanel()
{
    TODOList* project = m_window.getSelectedProject();
    if (!project)
        return;
    exportProjects(false, suggestedFileName(project));
}

void ProjectFileCommands::showSaveAllPanel()
{
    exportProjects(true, QStringLiteral("All_data"));
}

void ProjectFileCommands::exportProjects(bool allShown, const QString& suggestedName)
{
    ProjectFilePanels::SavePanel panel;
    panel.allowedFileTypes = QStringList{kFileType};
    panel.title = allShown ? QStringLiteral("Export All Projects as QXGrid File")
                           : QStringLiteral("Export Project as QXGrid File");
    panel.nameFieldLabel = allShown ? QStringLiteral("Export All Projects as:") : QStringLiteral("Export Project as:");
    panel.nameFieldStringValue = suggestedName;
    panel.showsTagField = false;
    // The callback captures this object, which must still exist when the user answers the panel. A
    // cancelled panel delivers no address and returns before the filters are touched.
    m_panels.beginSaveSheet(panel, [this, allShown](std::optional<QUrl> url) {
        if (!url)
            return;
        qCInfo(lcProjectFileCommands).noquote() << QStringLiteral("Got URL: %1").arg(url->toString());
        // The filters change before the window is asked for its projects and are updated again
        // after the write, whether it worked or not; a new early return in between must not skip
        // that last step.
        m_window.changeFiltersToNormal();
        const QByteArray bytes = m_converter.makeAllDataForTransferWithListArray(
            allShown ? m_window.arrangedProjects() : m_window.selectedProjects(), true);
        // Written to a temporary file that then replaces the target: a failed write leaves the
        // old file as it was, and the user is told.
        QSaveFile file(url->toLocalFile());
        // The tests run in order and stop at the first failure, so a non-local address never opens
        // a file and a short write never reaches commit(), the step that replaces the target.
        const bool written = url->isLocalFile() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
            && file.commit();
        if (!written)
            alert(QStringLiteral("Error saving data file"),
                  QStringLiteral("Cannot write file %1: %2")
                      .arg(url->toDisplayString(QUrl::PreferLocalFile),
                           url->isLocalFile() ? file.errorString() : QStringLiteral("not a local file")));
        m_window.updateFilters();
    });
}

void ProjectFileCommands::showWindowForImportQxgridFile()
{
    ProjectFilePanels::OpenPanel panel;
    panel.allowedFileTypes = QStringList{kFileType};
    panel.allowsMultipleSelection = false;
    m_panels.beginOpenPanel(panel, [this](const QList<QUrl>& urls) {
        // The result is ignored because importURL tells the user of success and failure itself.
        for (const QUrl& url : urls)
            importURL(url);
    });
}

bool ProjectFileCommands::importURL(const QUrl& url)
{
    QFile file(url.toLocalFile());
    if (!url.isLocalFile() || !file.open(QIODevice::ReadOnly)) {
        alert(QStringLiteral("Error reading data file"),
              QStringLiteral("Cannot read file %1: %2")
                  .arg(url.toDisplayString(QUrl::PreferLocalFile),
                       url.isLocalFile() ? file.errorString() : QStringLiteral("not a local file")));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() has no error result of its own and may return partial or empty data, so the error
    // state has to be asked for before decoding.
    if (file.error() != QFileDevice::NoError) {
        alert(QStringLiteral("Error reading data file"),
              QStringLiteral("Cannot read file %1: %2")
                  .arg(url.toDisplayString(QUrl::PreferLocalFile), file.errorString()));
        return false;
    }

    const ProjectFileDecoder::Result decoded = ProjectFileDecoder::decode(bytes);
    // The envelope is used only after the Parsed case; both other outcomes return first, before
    // anything is merged.
    switch (decoded.outcome) {
    case ProjectFileDecoder::Outcome::NotDecodable:
        alert(QStringLiteral("Error decoding data in file"), QStringLiteral("Cannot decode data: %1").arg(decoded.failure));
        return false;
    case ProjectFileDecoder::Outcome::NotParsable:
        alert(QStringLiteral("Error loading data"),
              QStringLiteral("Unexpected error loading file.. Contact us at ") + SupportAddress::current()
                  + QStringLiteral(" if you need help."));
        return false;
    case ProjectFileDecoder::Outcome::Parsed:
        break;
    }

    // New projects and items without server identity, marked for upload; the inbox part stays out.
    m_converter.merge(*decoded.envelope, true, false, false);
    alert(QStringLiteral("Loaded data file"),
          QStringLiteral("Finished loading new data. You have %1 new projects in your account.")
              .arg((*decoded.envelope)->todolist_size()));
    // Only a completed import clears the filters; the failures above leave them as they were.
    m_window.clearAllFilters();
    return true;
}

void ProjectFileCommands::alert(const QString& message, const QString& informative)
{
    Utils::Alert alert;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.buttons = QStringList{kOk};
    m_panels.runAlert(alert);
}
