/*
 * Connects the File menu's import and export commands to the objects that carry them out. Project
 * files go through one long-lived ProjectFileCommands, iCalendar and CSV files through a
 * FileImporter, and HTML pages through an exporter made for each call. The import commands open a
 * panel and do their work in its callback, so they use members or captured values rather than
 * locals of the opening method. Saving a template sets up a sheet that then runs by itself.
 */
#include "ui/lists/ProjectExchangeCommands.h"

#include "collaboration/CollaborationManager.h"
#include "exchange/HtmlPageExport.h"
#include "exchange/ProjectFilePanels.h"
#include "exchange/ProjectFileCommands.h"
#include "exchange/ProtoManager.h"
#include "exchange/SaveProjectTemplateDialog.h"
#include "exchange/TemplateManager.h"
#include "model/MyDocument.h"
#include "model/TODOList.h"
#include "platform/Analytics.h"
#include "platform/widgets/MenuCommand.h"
#include "ui/lists/FileImporter.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/WindowExchangeHost.h"
#include "ui/main/MainWindowController.h"

#include <QMenu>

// The host, panels and converter are dereferenced at once and must not be null. The file commands
// are built from m_services, which is declared before m_files and so is already initialized.
ProjectExchangeCommands::ProjectExchangeCommands(MainWindowController& window, NSTableProjects& list, Services services,
                                                 QObject* parent)
    : QObject(parent), m_window(window), m_list(list), m_services(services),
      m_files(std::make_unique<ProjectFileCommands>(*m_services.host, *m_services.panels, *m_services.converter))
{
    m_importer = new FileImporter({window.myDocument(), m_services.projectFactory, window.services().alerts,
                                   window.services().scheduler, &window},
                                  this);
    // Rearranges the project list once an import has finished.
    connect(m_importer, &FileImporter::finished, this, [this] { m_list.rearrange(); });
}

// Defined here, where ProjectFileCommands is a complete type; the header only forward-declares it,
// and unique_ptr needs the full type to delete it.
ProjectExchangeCommands::~ProjectExchangeCommands() = default;

void ProjectExchangeCommands::addToFileMenu(QMenu* fileMenu)
{
    const QString ellipsis = QStringLiteral("…");
    fileMenu->addSeparator();
    addMenuCommand(fileMenu, QStringLiteral("Import Project File") + ellipsis, QStringLiteral("importProjectFileAction"),
                   this, &ProjectExchangeCommands::showWindowForImportQxgridFile);
    addMenuCommand(fileMenu, QStringLiteral("Import iCalendar File") + ellipsis, QStringLiteral("importICalendarAction"),
                   this, &ProjectExchangeCommands::importFromReminders);
    addMenuCommand(fileMenu, QStringLiteral("Import CSV File") + ellipsis, QStringLiteral("importCsvAction"), this,
                   &ProjectExchangeCommands::importFromExcel);
    fileMenu->addSeparator();
    addMenuCommand(fileMenu, QStringLiteral("Export Project as QXGrid File") + ellipsis,
                   QStringLiteral("exportProjectAction"), this, &ProjectExchangeCommands::showSavePanel);
    addMenuCommand(fileMenu, QStringLiteral("Export All Projects as QXGrid File") + ellipsis,
                   QStringLiteral("exportAllProjectsAction"), this, &ProjectExchangeCommands::showSaveAllPanel);
    addMenuCommand(fileMenu, QStringLiteral("Export Project as HTML") + ellipsis, QStringLiteral("exportHtmlAction"),
                   this, &ProjectExchangeCommands::saveDocumentAsHTMLTo);
    addMenuCommand(fileMenu, QStringLiteral("Save Project as Template") + ellipsis,
                   QStringLiteral("saveAsTemplateAction"), this, &ProjectExchangeCommands::saveCurrentProjectAsTemplate);
}

void ProjectExchangeCommands::showSavePanel()
{
    m_files->showSavePanel();
}

void ProjectExchangeCommands::showSaveAllPanel()
{
    m_files->showSaveAllPanel();
}

void ProjectExchangeCommands::showWindowForImportQxgridFile()
{
    ProjectFilePanels::OpenPanel panel;
    panel.allowedFileTypes = {ProjectFileCommands::kFileType};
    // Each chosen file is imported in turn. The result of importURL is not looked at, so one that
    // returns false does not stop those after it; an empty list does nothing.
    m_services.panels->beginOpenPanel(panel, [this](const QList<QUrl>& urls) {
        for (const QUrl& url : urls)
            importURL(url);
    });
}

bool ProjectExchangeCommands::importURL(const QUrl& url)
{
    return m_files->importURL(url);
}

void ProjectExchangeCommands::importFromReminders()
{
    // The format travels as an int because the header only forward-declares FileImporter and
    // cannot name its nested enum; importFile casts it back.
    importFile(int(FileImporter::Format::ICalendar));
}

void ProjectExchangeCommands::importFromExcel()
{
    importFile(int(FileImporter::Format::Spreadsheet));
}

void ProjectExchangeCommands::importFile(int format)
{
    const auto fileFormat = FileImporter::Format(format);
    // One import at a time.
    if (m_importer->isImporting())
        return;
    ProjectFilePanels::OpenPanel panel;
    panel.allowedFileTypes = {fileFormat == FileImporter::Format::ICalendar ? QStringLiteral("ics") : QStringLiteral("csv")};
    // The format is captured by value, since the callback may run after this method has returned.
    m_services.panels->beginOpenPanel(panel, [this, fileFormat](const QList<QUrl>& urls) {
        // Only the first file is taken, in keeping with one import at a time; an empty list starts
        // nothing.
        if (!urls.isEmpty())
            m_importer->importFile(urls.first().toLocalFile(), fileFormat);
    });
}

void ProjectExchangeCommands::saveDocumentAsHTMLTo()
{
    HtmlPageExport(*m_services.host, *m_services.host).saveDocumentAsHTMLTo();
}

void ProjectExchangeCommands::saveCurrentProjectAsTemplate()
{
    TODOList* project = m_list.projectForCommand();
    if (!project)
        return;
    auto* sheet = new SaveProjectTemplateDialog(&m_window);
    sheet->setObjectName(QStringLiteral("saveProjectTemplateSheet"));
    // The sheet outlives this method, so it deletes itself when it closes.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->controller().setTemplateManager(m_services.templates);
    sheet->controller().setConverter(m_services.converter);
    // The fetcher is installed only when there is a collaboration manager. It captures that
    // pointer alone, so the manager must live as long as the sheet can ask for members.
    if (CollaborationManager* collaboration = m_services.collaboration)
        sheet->controller().setOwnersFetcher([collaboration](TODOList* templated, auto success, auto failure) {
            // A project the server does not know yet has no members there to read.
            if (!templated->isValidUniID())
                return success({});
            // The reply arrives through one of two callbacks: owners are handed to success, while
            // an error's details are dropped and failure is called without arguments.
            collaboration->getOwnersForProject(
                templated, {},
                [success](const QList<User>& owners) {
                    // Only the username and resource URI of each owner go into the template's
                    // member list.
                    QList<ProjectMember> members;
                    for (const User& owner : owners)
                        members.append({owner.username, owner.resourceURI});
                    success(members);
                },
                [failure](const std::optional<SyncError>&) { failure(); }, true);
        });
    sheet->setProject(project);
    sheet->setWindowModality(Qt::WindowModal);
    // Returns without waiting for the sheet to close, so the event below counts sheets opened, not
    // templates saved.
    sheet->open();
    Analytics::recordEvent(QStringLiteral("Save Template"));
}

void ProjectExchangeCommands::downloadHelpList()
{
    m_window.downloadHelpList();
}
