#include "ui/lists/ProjectCommands.h"

#include "collaboration/CollaborationManager.h"
#include "exchange/EmailExport.h"
#include "exchange/EmailHandOver.h"
#include "exchange/HtmlPageExport.h"
#include "exchange/InstantiateTemplateDialog.h"
#include "exchange/PrintCommands.h"
#include "exchange/PrintDialogController.h"
#include "exchange/ProjectFileCommands.h"
#include "exchange/ProtoManager.h"
#include "exchange/QuadrantTemplate.h"
#include "exchange/SaveProjectTemplateDialog.h"
#include "exchange/TemplateManager.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/Analytics.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/AlertPresenter.h"
#include "sync/QXRestManager.h"
#include "ui/lists/CreateProjectViewController.h"
#include "ui/lists/DesktopProjectFilePanels.h"
#include "ui/lists/FileImporter.h"
#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/NewProjectFactory.h"
#include "ui/lists/WindowExchangeHost.h"
#include "ui/main/CentreView.h"
#include "ui/main/ClickableTextField.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/NavigationController.h"
#include "ui/main/ProjectInspector.h"
#include "ui/main/SharingRequestsPanel.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

namespace {

const QString kCreateProject = QStringLiteral("Create Project");
const QString kUnsyncedProject = QStringLiteral("Unsynced project");

QString appended(const QString& title)
{
    return title + QStringLiteral("…");
}

} // namespace

ProjectCommands::ProjectCommands(MainWindowController& window, NSTableProjects& list, Services services, QObject* parent)
    : QObject(parent), m_window(window), m_list(list), m_services(std::move(services)),
      m_host(std::make_unique<WindowExchangeHost>(window, list, m_services.chooseSaveLocation)),
      m_projectFactory(std::make_unique<NewProjectFactory>(
          NewProjectFactory::Services{window.myDocument(), [&window] { window.clearFilters(); }}))
{
    if (!m_services.templates)
        m_services.templates = &TemplateManager::sharedInstance();
    if (!m_services.converter)
        m_services.converter = &ProtoManager::sharedInstance();
    if (!m_services.panels) {
        m_ownPanels = std::make_unique<DesktopProjectFilePanels>(window, *window.services().alerts);
        m_services.panels = m_ownPanels.get();
    }
    if (!m_services.emailHandOver) {
        m_ownHandOver = std::make_unique<DesktopEmailHandOver>();
        m_services.emailHandOver = m_ownHandOver.get();
    }
    if (!m_services.openUrl)
        m_services.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    m_importer = new FileImporter({window.myDocument(), m_projectFactory.get(), window.services().alerts,
                                   window.services().scheduler, &window},
                                  this);
    connect(m_importer, &FileImporter::finished, this, [this] { m_list.rearrange(); });
    connect(&list, &NSTableProjects::newProjectRequested, this, &ProjectCommands::addNewProject);
    ClickableTextField* strip = &window.pendingRequestsStrip();
    connect(strip, &ClickableTextField::clicked, this, [this, strip] { showPendingRequestsViewController(strip); });
}

ProjectCommands::~ProjectCommands()
{
    delete m_createProject;
    delete m_instantiateTemplate;
}

CreateProjectViewController* ProjectCommands::createProjectViewController() const
{
    return m_createProject;
}

InstantiateTemplateDialog* ProjectCommands::instantiateTemplateDialog() const
{
    return m_instantiateTemplate;
}

TODOList* ProjectCommands::commandProject() const
{
    return m_list.projectForCommand();
}

// ---- Menus --------------------------------------------------------------------------------------------

void ProjectCommands::addMenus()
{
    buildFileMenu();
    buildProjectMenu();
}

void ProjectCommands::buildFileMenu()
{
    // One File menu: the window's other commands (e-mail of the shown view) may have made it.
    m_fileMenu = m_window.findChild<QMenu*>(QStringLiteral("fileMenu"));
    if (!m_fileMenu) {
        m_fileMenu = new QMenu(QStringLiteral("&File"), &m_window);
        m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
        m_window.menuBar()->insertMenu(m_window.editMenu()->menuAction(), m_fileMenu);
    }
    const auto add = [this](QMenu* menu, const QString& title, const QString& name, auto command,
                            const QKeySequence& keys = {}) {
        QAction* action = menu->addAction(title, this, command);
        action->setObjectName(name);
        action->setShortcut(keys);
        return action;
    };
    add(m_fileMenu, QStringLiteral("New Project"), QStringLiteral("newProjectAction"), &ProjectCommands::addNewProject,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    add(m_fileMenu, QStringLiteral("New Team Project"), QStringLiteral("newTeamProjectAction"),
        &ProjectCommands::addNewTeamProject);
    add(m_fileMenu, appended(QStringLiteral("New Project from Template")), QStringLiteral("newProjectFromTemplateAction"),
        &ProjectCommands::addNewProjectFromTemplate);
    QMenu* quadrantTemplates = m_fileMenu->addMenu(QStringLiteral("New Project of Type"));
    quadrantTemplates->setObjectName(QStringLiteral("newProjectOfTypeMenu"));
    for (const QuadrantTemplate& quadrantTemplate : m_services.templates->getQuadrantTemplates())
        quadrantTemplates->addAction(quadrantTemplate.title, this, [this, quadrantTemplate] {
            addNewProjectWithTemplate(quadrantTemplate);
        })->setToolTip(quadrantTemplate.tooltip);
    m_fileMenu->addSeparator();
    add(m_fileMenu, appended(QStringLiteral("Import Project File")), QStringLiteral("importProjectFileAction"),
        &ProjectCommands::showWindowForImportQxgridFile);
    add(m_fileMenu, appended(QStringLiteral("Import iCalendar File")), QStringLiteral("importICalendarAction"),
        &ProjectCommands::importFromReminders);
    add(m_fileMenu, appended(QStringLiteral("Import CSV File")), QStringLiteral("importCsvAction"),
        &ProjectCommands::importFromExcel);
    m_fileMenu->addSeparator();
    add(m_fileMenu, appended(QStringLiteral("Export Project as QXGrid File")), QStringLiteral("exportProjectAction"),
        &ProjectCommands::showSavePanel);
    add(m_fileMenu, appended(QStringLiteral("Export All Projects as QXGrid File")),
        QStringLiteral("exportAllProjectsAction"), &ProjectCommands::showSaveAllPanel);
    add(m_fileMenu, appended(QStringLiteral("Export Project as HTML")), QStringLiteral("exportHtmlAction"),
        &ProjectCommands::saveDocumentAsHTMLTo);
    add(m_fileMenu, appended(QStringLiteral("Save Project as Template")), QStringLiteral("saveAsTemplateAction"),
        &ProjectCommands::saveCurrentProjectAsTemplate);
    m_fileMenu->addSeparator();
    // E-mail of the whole view and of its selected items are the window's e-mail commands.
    QMenu* quadrants = m_fileMenu->addMenu(QStringLiteral("E-mail Quadrant"));
    quadrants->setObjectName(QStringLiteral("emailQuadrantMenu"));
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        quadrants->addAction(QStringLiteral("Quadrant %1").arg(quadrant + 1), this, [this, quadrant] {
            emailFromQuadrant(quadrant);
        })->setObjectName(QStringLiteral("emailQuadrant%1Action").arg(quadrant + 1));
    m_fileMenu->addSeparator();
    add(m_fileMenu, appended(QStringLiteral("Print")), QStringLiteral("printAction"), &ProjectCommands::printDocument,
        QKeySequence::Print);
    add(m_fileMenu, appended(QStringLiteral("Print Selected Items")), QStringLiteral("printItemsAction"),
        &ProjectCommands::printDocumentItems);
    add(m_fileMenu, appended(QStringLiteral("Print Options")), QStringLiteral("printOptionsAction"),
        &ProjectCommands::showPrintDialogController);
}

void ProjectCommands::buildProjectMenu()
{
    m_projectMenu = new QMenu(QStringLiteral("&Project"), &m_window);
    m_projectMenu->setObjectName(QStringLiteral("projectMenu"));
    m_window.menuBar()->insertMenu(m_window.viewMenu()->menuAction(), m_projectMenu);
    QAction* remove = m_projectMenu->addAction(QStringLiteral("Delete project"), this, &ProjectCommands::markProjectAsDeleted);
    remove->setObjectName(QStringLiteral("deleteProjectMenuAction"));
    m_projectMenu->addAction(QStringLiteral("Clone Project"), this, [this] { m_list.cloneProject(commandProject(), true); })
        ->setObjectName(QStringLiteral("cloneProjectMenuAction"));
    m_projectMenu->addAction(QStringLiteral("Clone Project Without Items"), this, [this] {
        m_list.cloneProject(commandProject(), false);
    })->setObjectName(QStringLiteral("cloneProjectWithoutItemsMenuAction"));
    QAction* archive = m_projectMenu->addAction(QStringLiteral("Archive Project"), this, [this] {
        m_list.archiveProject(commandProject());
    });
    archive->setObjectName(QStringLiteral("archiveProjectMenuAction"));
    QAction* unarchive = m_projectMenu->addAction(QStringLiteral("Unarchive Project"), this, [this] {
        m_list.unarchiveProject(commandProject());
    });
    unarchive->setObjectName(QStringLiteral("unarchiveProjectMenuAction"));
    m_projectMenu->addAction(appended(QStringLiteral("Archive Inactive Projects")), this, [this] {
        m_list.recommendArchivingProjectsManually(true);
    })->setObjectName(QStringLiteral("archiveInactiveProjectsMenuAction"));
    m_projectMenu->addSeparator();
    m_projectMenu->addAction(QStringLiteral("Copy Project Link"), this, &ProjectCommands::getLinkForProject)
        ->setObjectName(QStringLiteral("copyProjectLinkAction"));
    m_projectMenu->addAction(QStringLiteral("Copy Project Web Link"), this, &ProjectCommands::getWebLinkForProject)
        ->setObjectName(QStringLiteral("copyProjectWebLinkAction"));
    m_projectMenu->addAction(QStringLiteral("Open Project on the Web"), this, &ProjectCommands::qxWebMenu)
        ->setObjectName(QStringLiteral("openProjectOnWebAction"));
    m_projectMenu->addSeparator();
    m_projectMenu->addAction(QStringLiteral("Check for Sharing Requests"), this, [this] {
        checkForSharingRequests(m_list.widget());
    })->setObjectName(QStringLiteral("checkForSharingRequestsAction"));
    m_projectMenu->addAction(appended(QStringLiteral("Make Master Copy")), this, &ProjectCommands::makeMasterCopy)
        ->setObjectName(QStringLiteral("makeMasterCopyAction"));
    m_projectMenu->addAction(QStringLiteral("Download Help Project"), this, &ProjectCommands::downloadHelpList)
        ->setObjectName(QStringLiteral("downloadHelpProjectAction"));
    connect(m_projectMenu, &QMenu::aboutToShow, this, [this, remove, archive, unarchive] {
        TODOList* project = commandProject();
        remove->setText(m_list.deleteCommandTitle());
        remove->setEnabled(project);
        const bool archived = project && project->isArchived();
        archive->setVisible(!archived);
        archive->setEnabled(project);
        unarchive->setVisible(archived);
    });
}

// ---- New projects -------------------------------------------------------------------------------------

void ProjectCommands::addNewProject()
{
    if (!m_createProject)
        m_createProject = new CreateProjectViewController(
            {m_window.services().alerts, nullptr, m_services.templates, m_services.newProjectTagEditor,
             m_services.showAccountManagementPage},
            &m_window);
    TODOList* project = m_list.addNewProjectWithName(QStringLiteral("New Project"), nullptr);
    m_window.services().rest->blockSyncForProject(project);
    m_list.selectProject(project, true);
    m_createProject->setRepresentedObject(project);
    m_list.scrollToSelectedProject();
    beginCreationSheet(m_createProject, project, {}, {});
}

void ProjectCommands::addNewTeamProject()
{
    // A sheet of its own, dropped when it ends; the plain command makes a new one next time.
    delete m_createProject;
    m_createProject = new CreateProjectViewController(
        {m_window.services().alerts, nullptr, m_services.templates, m_services.newProjectTagEditor,
         m_services.showAccountManagementPage},
        &m_window);
    TODOList* project = m_list.addNewProjectWithName(QStringLiteral("Team Project"), nullptr);
    project->setName(QStringLiteral("New Team Project"));
    project->convertToTeamProject();
    m_list.scrollToSelectedProject();
    m_window.services().rest->blockSyncForProject(project);
    m_list.selectProject(project, true);
    m_createProject->setRepresentedObject(project);
    beginCreationSheet(m_createProject, project, {{QStringLiteral("Kind"), QStringLiteral("Team")}}, [this] {
        m_createProject->deleteLater();
        m_createProject = nullptr;
    });
}

void ProjectCommands::beginCreationSheet(CreateProjectViewController* sheet, TODOList* project, const QVariantMap& event,
                                         std::function<void()> afterwards)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(sheet, &QDialog::finished, this,
                          [this, sheet, connection, shown = ObjectHandle<TODOList>(project), afterwards](int code) {
                              disconnect(*connection);
                              QXRestManager& rest = *m_window.services().rest;
                              TODOList* created = sheet->representedObject() ? sheet->representedObject() : shown.get();
                              rest.unblockSyncForProject(created);
                              if (code != 0) {
                                  m_list.scrollToSelectedProject();
                                  rest.sendProjectToServer(created);
                              } else {
                                  m_list.markProject(created, 3);
                                  m_window.navigationController().goToPrevious();
                              }
                              sheet->setRepresentedObject(nullptr);
                              if (afterwards)
                                  afterwards();
                          });
    sheet->open();
    Analytics::recordEvent(kCreateProject, event);
}

void ProjectCommands::addNewProjectFromTemplate()
{
    if (!m_instantiateTemplate) {
        m_instantiateTemplate = new InstantiateTemplateDialog(&m_window);
        m_instantiateTemplate->controller().setTemplateManager(m_services.templates);
        m_instantiateTemplate->controller().setConverter(m_services.converter);
        m_instantiateTemplate->setProjectSelector([this](std::optional<qint64> projectID) {
            if (projectID)
                m_window.selectProjectWithID(*projectID);
        });
        connect(m_instantiateTemplate, &QDialog::finished, this, [this](int code) {
            if (code == 1)
                m_list.rearrange();
        });
    }
    // Each showing of the sheet loads the server's templates anew.
    m_instantiateTemplate->setWindowModality(Qt::WindowModal);
    m_instantiateTemplate->open();
    Analytics::recordEvent(kCreateProject, {{QStringLiteral("From"), QStringLiteral("Template")}});
}

TODOList* ProjectCommands::addNewProjectWithTemplate(const QuadrantTemplate& quadrantTemplate)
{
    TODOList* project = m_list.addNewProjectWithTemplate(quadrantTemplate);
    if (project)
        m_window.projectInspector().setProject(project);
    return project;
}

// ---- The current project ------------------------------------------------------------------------------

void ProjectCommands::markProjectAsDeleted()
{
    m_list.markProjectAsDeleted();
}

void ProjectCommands::makeMasterCopy()
{
    AlertPresenter& alerts = *m_window.services().alerts;
    Alert question;
    question.style = Alert::Style::Warning;
    question.message = QStringLiteral("Make this your master copy?");
    question.informativeText = QStringLiteral("Do you want to send this version of your data to our server, overwriting "
                                              "what is present in other apps? Afterwards, it will take a few minutes for "
                                              "everything to sync completely.");
    question.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    if (alerts.runModal(question) != AlertPresenter::kFirstButton)
        return;
    int count = 0;
    for (TODOList* project : m_list.allProjects())
        for (TODOItem* item : project->contains()) {
            item->setEdited_since(1);
            ++count;
        }
    Alert done;
    done.message = QStringLiteral("Done processing");
    done.informativeText = QStringLiteral("Processed %1 items, marking them as 'edited'. Now please hold on while we "
                                          "sync. You can continue working as normal, but things might be faster if you "
                                          "take a short break and leave the app running.")
                               .arg(count);
    done.buttons = {QStringLiteral("OK")};
    alerts.runModal(done);
}

void ProjectCommands::qxWebMenu()
{
    TODOList* project = commandProject();
    if (!project)
        return;
    if (project->id_() > 0) {
        m_services.openUrl(Utils::QXWebUrlForProject(*project));
        return;
    }
    Alert alert;
    alert.message = kUnsyncedProject;
    alert.informativeText = QStringLiteral("This project is not synced yet. Please make sure that you are signed in, and "
                                           "that the project has synced to our server. Then try to open the web view "
                                           "again.");
    alert.buttons = {QStringLiteral("OK")};
    m_window.services().alerts->runModal(alert);
}

void ProjectCommands::getLinkForProject()
{
    copyProjectLink(false);
}

void ProjectCommands::getWebLinkForProject()
{
    copyProjectLink(true);
}

void ProjectCommands::copyProjectLink(bool webLink)
{
    TODOList* project = commandProject();
    if (!m_window.checkProjectIsLinkable(project))
        return;
    const QUrl link = webLink ? Utils::webUrlForProject(*project) : Utils::urlForProject(*project);
    auto* data = new QMimeData;
    data->setUrls({link});
    data->setText(link.toString());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(data);
    m_window.setStatusBarMessage((webLink ? QStringLiteral("Copied web link to the pasteboard: %1")
                                          : QStringLiteral("Copied URL to the pasteboard: %1"))
                                     .arg(link.toString()));
    Analytics::recordEvent(QStringLiteral("Copy"),
                           {{QStringLiteral("Kind"), webLink ? QStringLiteral("Web Link Project") : QStringLiteral("Link Project")}});
}

// ---- Sharing requests ---------------------------------------------------------------------------------

void ProjectCommands::checkForSharingRequests(QWidget* sender)
{
    m_window.checkForSharingRequests(sender);
}

void ProjectCommands::showPendingRequestsViewController(QWidget* sender)
{
    m_window.sharingRequests().showPendingRequests(sender, false, false);
    Analytics::recordEvent(QStringLiteral("Show Sharing Requests"));
}

// ---- Project files, imports, templates, help project --------------------------------------------------

void ProjectCommands::showSavePanel()
{
    ProjectFileCommands(*m_host, *m_services.panels, *m_services.converter).showSavePanel();
}

void ProjectCommands::showSaveAllPanel()
{
    ProjectFileCommands(*m_host, *m_services.panels, *m_services.converter).showSaveAllPanel();
}

void ProjectCommands::showWindowForImportQxgridFile()
{
    ProjectFilePanels::OpenPanel panel;
    panel.allowedFileTypes = {ProjectFileCommands::kFileType};
    m_services.panels->beginOpenPanel(panel, [this](const QList<QUrl>& urls) {
        for (const QUrl& url : urls)
            importURL(url);
    });
}

bool ProjectCommands::importURL(const QUrl& url)
{
    return ProjectFileCommands(*m_host, *m_services.panels, *m_services.converter).importURL(url);
}

void ProjectCommands::importFromReminders()
{
    importFile(int(FileImporter::Format::ICalendar));
}

void ProjectCommands::importFromExcel()
{
    importFile(int(FileImporter::Format::Spreadsheet));
}

void ProjectCommands::importFile(int format)
{
    const auto fileFormat = FileImporter::Format(format);
    // One import at a time.
    if (m_importer->isImporting())
        return;
    ProjectFilePanels::OpenPanel panel;
    panel.allowedFileTypes = {fileFormat == FileImporter::Format::ICalendar ? QStringLiteral("ics") : QStringLiteral("csv")};
    m_services.panels->beginOpenPanel(panel, [this, fileFormat](const QList<QUrl>& urls) {
        if (!urls.isEmpty())
            m_importer->importFile(urls.first().toLocalFile(), fileFormat);
    });
}

void ProjectCommands::saveCurrentProjectAsTemplate()
{
    TODOList* project = commandProject();
    if (!project)
        return;
    auto* sheet = new SaveProjectTemplateDialog(&m_window);
    sheet->setObjectName(QStringLiteral("saveProjectTemplateSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->controller().setTemplateManager(m_services.templates);
    sheet->controller().setConverter(m_services.converter);
    if (CollaborationManager* collaboration = m_services.collaboration)
        sheet->controller().setOwnersFetcher([collaboration](TODOList* templated, auto success, auto failure) {
            collaboration->getOwnersForProject(
                templated, {},
                [success](const QList<User>& owners) {
                    QList<ProjectMember> members;
                    for (const User& owner : owners)
                        members.append({owner.username, owner.resourceURI});
                    success(members);
                },
                [failure](const std::optional<SyncError>&) { failure(); }, true);
        });
    sheet->setProject(project);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    Analytics::recordEvent(QStringLiteral("Save Template"));
}

void ProjectCommands::downloadHelpList()
{
    m_window.downloadHelpList();
}

// ---- E-mail, HTML, printing ---------------------------------------------------------------------------

void ProjectCommands::emailCurrentList()
{
    EmailExport(*m_host, *m_host, *m_services.emailHandOver, *m_window.services().defaults).emailCurrentList();
}

void ProjectCommands::emailFromQuadrant(int quadrant)
{
    EmailExport(*m_host, *m_host, *m_services.emailHandOver, *m_window.services().defaults).emailFromQuadrant(quadrant);
}

void ProjectCommands::emailSelectedItems()
{
    EmailExport(*m_host, *m_host, *m_services.emailHandOver, *m_window.services().defaults).emailSelectedItems();
}

void ProjectCommands::saveDocumentAsHTMLTo()
{
    HtmlPageExport(*m_host, *m_host).saveDocumentAsHTMLTo();
}

void ProjectCommands::printDocument()
{
    printShownView(false);
}

void ProjectCommands::printDocumentItems()
{
    printShownView(true);
}

// What the centre shows is printed: the quadrants, the master list's rows, the inbox's items, or the
// reports or a calendar; the Gantt chart and the analytics print nothing.
void ProjectCommands::printShownView(bool selectionOnly)
{
    PrintCommands print(*m_host, *m_host, *m_window.services().defaults);
    if (m_window.isShowingQuadrants()) {
        selectionOnly ? print.printItems() : print.printProject();
        return;
    }
    const CentreSlot listSlot = m_window.isShowingMasterList() ? CentreSlot::MasterList
                                : m_window.isShowingInbox()    ? CentreSlot::Inbox
                                                               : CentreSlot::GlobalGantt;
    CentreView* list = listSlot == CentreSlot::GlobalGantt ? nullptr : m_window.centreView(listSlot);
    if (!list || !list->itemsController()) {
        m_window.printShownPage();
        return;
    }
    const ArrayController& rows = *list->itemsController();
    const QList<ManagedObject*> printed = selectionOnly ? rows.selectedObjects() : rows.arrangedObjects();
    if (listSlot == CentreSlot::MasterList) {
        QList<PrintData::MasterListRow> masterRows;
        for (ManagedObject* row : printed) {
            if (MasterListDataSource::isProjectRow(row))
                masterRows.append({static_cast<TODOList*>(row), nullptr});
            else if (auto* item = dynamic_cast<TODOItem*>(row))
                masterRows.append({nullptr, item});
        }
        const bool grouped = !selectionOnly && m_window.services().defaults->boolValue(MasterListDataSource::kMasterGroupByProject);
        print.printMasterList(masterRows, grouped);
        return;
    }
    QList<TODOItem*> items;
    for (ManagedObject* row : printed)
        if (auto* item = dynamic_cast<TODOItem*>(row))
            items.append(item);
    print.printInbox(items);
}

void ProjectCommands::showPrintDialogController()
{
    PrintDialogController* options = m_window.getPrintDialogController();
    options->setWindowModality(Qt::WindowModal);
    options->open();
}
