/*
 * Carries out the project commands of the File and Project menus, mostly by passing them to the
 * project list, the window and the sync manager. The constructor first fills in services the
 * caller left out, then makes the exchange, e-mail and printing commands from them; addMenus comes
 * after that and lets these three add their own entries. A plain or team project enters the list
 * at once with its sync blocked, and beginCreationSheet lifts the block when the sheet ends, then
 * sends the project or marks it as cancelled. Link and web commands ask the list for their project
 * at the moment they run.
 */
#include "ui/lists/ProjectCommands.h"

#include "exchange/EmailHandOver.h"
#include "exchange/InstantiateTemplateDialog.h"
#include "exchange/ProtoManager.h"
#include "exchange/QuadrantTemplate.h"
#include "exchange/TemplateManager.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/Analytics.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/MenuCommand.h"
#include "sync/QXRestManager.h"
#include "ui/lists/CreateProjectViewController.h"
#include "ui/lists/DesktopProjectFilePanels.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/NewProjectFactory.h"
#include "ui/lists/ProjectEmailCommands.h"
#include "ui/lists/ProjectExchangeCommands.h"
#include "ui/lists/ProjectPrintCommands.h"
#include "ui/lists/WindowExchangeHost.h"
#include "ui/main/ClickableTextField.h"
#include "ui/main/LinkClipboard.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/NavigationController.h"
#include "ui/main/ProjectInspector.h"
#include "ui/main/SharingRequestsPanel.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace {

const QString kCreateProject = QStringLiteral("Create Project");

QString appended(const QString& title)
{
    return title + QStringLiteral("…");
}

} // namespace

// Members are initialised in the order the header declares them, so m_services must stay declared
// before m_host, which reads chooseSaveLocation from it. The parameter `services` has been moved
// from by then; read m_services instead.
ProjectCommands::ProjectCommands(MainWindowController& window, NSTableProjects& list, Services services, QObject* parent)
    : QObject(parent), m_window(window), m_list(list), m_services(std::move(services)),
      m_host(std::make_unique<WindowExchangeHost>(window, list, m_services.chooseSaveLocation)),
      m_projectFactory(std::make_unique<NewProjectFactory>(
          NewProjectFactory::Services{window.myDocument(), [&window] { window.clearFilters(); }}))
{
    // The gaps are filled before the helper commands are made below, because those are handed the
    // pointers as they stand at that moment.
    if (!m_services.templates)
        m_services.templates = &TemplateManager::sharedInstance();
    if (!m_services.converter)
        m_services.converter = &ProtoManager::sharedInstance();
    // A caller's panels stay the caller's, as m_services holds a plain pointer; just the fallback
    // is owned here, through m_ownPanels. The mail hand-over below follows the same pattern.
    if (!m_services.panels) {
        m_ownPanels = std::make_unique<DesktopProjectFilePanels>(window, *window.services().alerts);
        m_services.panels = m_ownPanels.get();
    }
    if (!m_services.emailHandOver) {
        m_ownHandOver = std::make_unique<DesktopEmailHandOver>();
        m_services.emailHandOver = m_ownHandOver.get();
    }
    // Calling an empty std::function throws, so qxWebMenu relies on this default.
    if (!m_services.openUrl)
        m_services.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // Both the panels and the mail hand-over must be set by now: the latter is dereferenced for
    // the e-mail commands.
    m_exchange = new ProjectExchangeCommands(window, list,
                                             {m_host.get(), m_services.panels, m_services.converter,
                                              m_services.templates, m_services.collaboration, m_projectFactory.get()},
                                             this);
    m_email = new ProjectEmailCommands(*m_host, *m_services.emailHandOver, *window.services().defaults, this);
    m_printing = new ProjectPrintCommands(window, *m_host, this);
    connect(&list, &NSTableProjects::newProjectRequested, this, &ProjectCommands::addNewProject);
    ClickableTextField* strip = &window.pendingRequestsStrip();
    connect(strip, &ClickableTextField::clicked, this, [this, strip] { showPendingRequestsViewController(strip); });
}

// The sheets are given the window as parent, not this object, so they would otherwise stay until
// the window goes. If the window has already destroyed them, the QPointers are null and the
// deletes do nothing.
ProjectCommands::~ProjectCommands()
{
    delete m_createProject;
    delete m_instantiateTemplate;
}

// Asked anew for each command, so a menu entry acts on the project that is current when it is
// clicked, not when the menu was built.
TODOList* ProjectCommands::commandProject() const
{
    return m_list.projectForCommand();
}

// ---- Menus --------------------------------------------------------------------------------------------

void ProjectCommands::addMenus()
{
    // Meant to run once for a window: a second call would find the File menu and append its
    // entries again, and would insert a second Project menu.
    buildFileMenu();
    buildProjectMenu();
}

void ProjectCommands::buildFileMenu()
{
    // One File menu: the window's other commands (e-mail of the shown view) may have made it.
    m_fileMenu = m_window.findChild<QMenu*>(QStringLiteral("fileMenu"));
    // The object name set here is what the search above looks for, so code that comes later can
    // find this menu instead of making another.
    if (!m_fileMenu) {
        m_fileMenu = new QMenu(QStringLiteral("&File"), &m_window);
        m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
        // insertMenu places the new menu before the given action, so File lands left of Edit; the
        // Edit menu must exist already.
        m_window.menuBar()->insertMenu(m_window.editMenu()->menuAction(), m_fileMenu);
    }
    addMenuCommand(m_fileMenu, QStringLiteral("New Project"), QStringLiteral("newProjectAction"), this,
                   &ProjectCommands::addNewProject, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    addMenuCommand(m_fileMenu, QStringLiteral("New Team Project"), QStringLiteral("newTeamProjectAction"), this,
                   &ProjectCommands::addNewTeamProject);
    addMenuCommand(m_fileMenu, appended(QStringLiteral("New Project from Template")),
                   QStringLiteral("newProjectFromTemplateAction"), this, &ProjectCommands::addNewProjectFromTemplate);
    QMenu* quadrantTemplates = m_fileMenu->addMenu(QStringLiteral("New Project of Type"));
    quadrantTemplates->setObjectName(QStringLiteral("newProjectOfTypeMenu"));
    // The quadrant templates are read once, while the menu is built; one added later gets no entry
    // here. Each action captures its own copy of the template, since the loop's reference is gone
    // by the time of the click.
    for (const QuadrantTemplate& quadrantTemplate : m_services.templates->getQuadrantTemplates())
        quadrantTemplates->addAction(quadrantTemplate.title, this, [this, quadrantTemplate] {
            addNewProjectWithTemplate(quadrantTemplate);
        })->setToolTip(quadrantTemplate.tooltip);
    // The order of these calls is the order of the entries in the menu.
    m_exchange->addToFileMenu(m_fileMenu);
    m_email->addToFileMenu(m_fileMenu);
    m_printing->addToFileMenu(m_fileMenu);
}

void ProjectCommands::buildProjectMenu()
{
    m_projectMenu = new QMenu(QStringLiteral("&Project"), &m_window);
    m_projectMenu->setObjectName(QStringLiteral("projectMenu"));
    m_window.menuBar()->insertMenu(m_window.viewMenu()->menuAction(), m_projectMenu);
    QAction* remove = m_projectMenu->addAction(QStringLiteral("Delete project"), this, &ProjectCommands::markProjectAsDeleted);
    remove->setObjectName(QStringLiteral("deleteProjectMenuAction"));
    // This entry and the next differ just in the flag: true for the clone with its items, false
    // for the one without.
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
    // A menu action is no widget, so the list's widget stands in as the sender.
    m_projectMenu->addAction(QStringLiteral("Check for Sharing Requests"), this, [this] {
        checkForSharingRequests(m_list.widget());
    })->setObjectName(QStringLiteral("checkForSharingRequestsAction"));
    m_projectMenu->addAction(appended(QStringLiteral("Make Master Copy")), this, &ProjectCommands::makeMasterCopy)
        ->setObjectName(QStringLiteral("makeMasterCopyAction"));
    m_projectMenu->addAction(QStringLiteral("Download Help Project"), m_exchange, &ProjectExchangeCommands::downloadHelpList)
        ->setObjectName(QStringLiteral("downloadHelpProjectAction"));
    // Fitted at each opening, because the current project may have changed since the last one. The
    // captured actions belong to the menu and live as long as it does.
    connect(m_projectMenu, &QMenu::aboutToShow, this,
            [this, remove, archive, unarchive] { m_list.fitProjectCommands(*remove, *archive, *unarchive); });
}

// ---- New projects -------------------------------------------------------------------------------------

void ProjectCommands::addNewProject()
{
    // The sheet is kept and used again by later calls. The QPointer is null the first time and
    // after a team project's sheet was dropped, and then a new sheet is made.
    if (!m_createProject)
        m_createProject = new CreateProjectViewController(
            {m_window.services().alerts, nullptr, m_services.templates, m_services.newProjectTagEditor,
             m_services.showAccountManagementPage, m_services.teamLogo},
            &m_window);
    // The project exists before the sheet opens, so the sheet works on a real project; cancelling
    // therefore has to deal with one already in the list.
    TODOList* project = m_list.addNewProjectWithName(QStringLiteral("New Project"), nullptr);
    // Blocked before the sheet is shown, so that the unfinished project is not synced while the
    // user still types. The handler in beginCreationSheet is the counterpart that unblocks it.
    m_window.services().rest->blockSyncForProject(project);
    m_list.selectProject(project, true);
    m_createProject->setRepresentedObject(project);
    // Comes after selectProject, as it scrolls to whatever is selected.
    m_list.scrollToSelectedProject();
    beginCreationSheet(m_createProject, project, {}, {});
}

// Goes the way of addNewProject, but turns the project into a team project before the sheet gets
// it and never reuses a sheet.
void ProjectCommands::addNewTeamProject()
{
    // A sheet of its own, dropped when it ends; the plain command makes a new one next time.
    delete m_createProject;
    m_createProject = new CreateProjectViewController(
        {m_window.services().alerts, nullptr, m_services.templates, m_services.newProjectTagEditor,
         m_services.showAccountManagementPage, m_services.teamLogo},
        &m_window);
    TODOList* project = m_list.addNewProjectWithName(QStringLiteral("Team Project"), nullptr);
    // Replaces the name given at creation, so the sheet starts with "New Team Project" rather than
    // "Team Project".
    project->setName(QStringLiteral("New Team Project"));
    project->convertToTeamProject();
    m_list.scrollToSelectedProject();
    m_window.services().rest->blockSyncForProject(project);
    m_list.selectProject(project, true);
    m_createProject->setRepresentedObject(project);
    beginCreationSheet(m_createProject, project, {{QStringLiteral("Kind"), QStringLiteral("Team")}}, [this] {
        // This runs inside the sheet's own finished signal, so the sheet must not be destroyed on
        // the spot; deleteLater waits for the event loop. The pointer is cleared by hand because
        // the QPointer would keep pointing to the sheet until then, and a new command could pick
        // it up.
        m_createProject->deleteLater();
        m_createProject = nullptr;
    });
}

// Shows the sheet and settles the project when it ends. The caller must have blocked the project's
// sync and given the project to the sheet; `event` holds the details for the analytics, and
// `afterwards` may be empty.
void ProjectCommands::beginCreationSheet(CreateProjectViewController* sheet, TODOList* project, const QVariantMap& event,
                                         std::function<void()> afterwards)
{
    // The plain sheet is shown again and again, so each showing's handler must remove itself;
    // otherwise the third showing would run three handlers, two of them for earlier projects. The
    // connection is known only once connect has returned, hence the shared holder that the lambda
    // can read later.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(sheet, &QDialog::finished, this,
                          [this, sheet, connection, shown = ObjectHandle<TODOList>(project), afterwards](int code) {
                              disconnect(*connection);
                              QXRestManager& rest = *m_window.services().rest;
                              // The project the sheet holds at its end counts; the one it was
                              // opened with is the fallback when the sheet holds none.
                              TODOList* created = sheet->representedObject() ? sheet->representedObject() : shown.get();
                              // Done for both outcomes, and before the project is sent, so that no
                              // block outlives the sheet.
                              rest.unblockSyncForProject(created);
                              // A rejected QDialog, for instance by Escape, finishes with 0; any
                              // other code keeps the project and sends it to the server.
                              if (code != 0) {
                                  m_list.scrollToSelectedProject();
                                  rest.sendProjectToServer(created);
                              } else {
                                  // The cancelled project was selected when the sheet opened, so
                                  // besides marking it the window goes back to where it was
                                  // before.
                                  m_list.markProject(created, 3);
                                  m_window.navigationController().goToPrevious();
                              }
                              // A sheet that is reused must not hold on to this project. This has
                              // to follow the reading of representedObject above.
                              sheet->setRepresentedObject(nullptr);
                              // The keys go back to the window the sheet came from.
                              m_window.activateWindow();
                              // Runs last, since for a team project it gives up the sheet used in
                              // the lines above.
                              if (afterwards)
                                  afterwards();
                          });
    // open() returns at once and leaves the sheet showing, so the handler has to be connected
    // before it, and the result arrives there rather than here.
    sheet->open();
    // The sheet takes the keys at once: the name is typed, Escape cancels.
    sheet->activateWindow();
    sheet->nameField()->setFocus(Qt::ActiveWindowFocusReason);
    // Recorded when the sheet opens, so cancelled projects are counted too.
    Analytics::recordEvent(kCreateProject, event);
}

// The dialog is made at the first use and kept. Its selector and its finished handler are set up
// together with it, once, so unlike in beginCreationSheet nothing has to be disconnected between
// showings.
void ProjectCommands::addNewProjectFromTemplate()
{
    if (!m_instantiateTemplate) {
        m_instantiateTemplate = new InstantiateTemplateDialog(&m_window);
        m_instantiateTemplate->controller().setTemplateManager(m_services.templates);
        m_instantiateTemplate->controller().setConverter(m_services.converter);
        // Without an ID the window's selection stays as it is.
        m_instantiateTemplate->setProjectSelector([this](std::optional<qint64> projectID) {
            if (projectID)
                m_window.selectProjectWithID(*projectID);
        });
        // The list is rearranged only after the dialog was accepted, which is code 1 for a
        // QDialog.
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

// Makes the project without a sheet and without blocking its sync. The list may return null; the
// inspector then keeps the project it shows, and the caller gets the null.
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

// Sends nothing itself: after the user agrees, it marks the items of the listed projects as edited
// and leaves the transfer to the sync.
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
    // Any answer but OK ends here, before an item is touched.
    if (alerts.runModal(question) != AlertPresenter::kFirstButton)
        return;
    // Counts items, not projects: two projects with 3 and 5 items are reported as 8, and an empty
    // project adds nothing.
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
    // A project the server does not know has no web page yet.
    if (m_window.checkProjectIsLinkable(project, QStringLiteral("Then try to open the web view again.")))
        m_services.openUrl(Utils::QXWebUrlForProject(*project));
}

void ProjectCommands::getLinkForProject()
{
    copyProjectLink(false);
}

void ProjectCommands::getWebLinkForProject()
{
    copyProjectLink(true);
}

// Serves both link commands. `webLink` chooses the address and is also passed on to the clipboard
// helper, so the two must agree.
void ProjectCommands::copyProjectLink(bool webLink)
{
    TODOList* project = commandProject();
    // Has to come before the project is dereferenced below; when it fails, nothing is copied and
    // no copy message is set.
    if (!m_window.checkProjectIsLinkable(project))
        return;
    const QUrl link = webLink ? Utils::webUrlForProject(*project) : Utils::urlForProject(*project);
    m_window.setStatusBarMessage(copyLinkToClipboard(link, webLink, QStringLiteral("Project")));
}

// ---- Sharing requests ---------------------------------------------------------------------------------

void ProjectCommands::checkForSharingRequests(QWidget* sender)
{
    m_window.checkForSharingRequests(sender);
}

void ProjectCommands::showPendingRequestsViewController(QWidget* sender)
{
    // A click on the strip of pending requests passes the strip itself as sender; other callers
    // pass their own widget.
    m_window.sharingRequests().showPendingRequests(sender, false, false);
    Analytics::recordEvent(QStringLiteral("Show Sharing Requests"));
}
