#pragma once

#include "exchange/ExportUserInterface.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class CollaborationManager;
class CreateProjectViewController;
class EmailHandOver;
class ProjectEmailCommands;
class ProjectExchangeCommands;
class ProjectPrintCommands;
class InstantiateTemplateDialog;
class MainWindowController;
class NSTableProjects;
class NewProjectFactory;
class ProjectFilePanels;
class ProjectTagEditor;
class ProtoManager;
class QMenu;
class TemplateManager;
class TODOList;
class WindowExchangeHost;
struct QuadrantTemplate;

// The window's commands on projects: new projects (plain, as a team project, from a server template,
// from a quadrant template), deleting or leaving, the master copy, the sharing requests, a project's
// web page and links. It makes the window's file import and export, e-mail and printing commands and
// puts them all into the window's File and Project menus; the project list and the project inspector
// call them too.
class ProjectCommands : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        TemplateManager* templates = nullptr; // quadrant and server templates; the shared one when none
        ProtoManager* converter = nullptr;    // the transfer format; the shared one when none
        // Whose members a template takes along; none: templates take no members.
        CollaborationManager* collaboration = nullptr;
        // The tag field of the new-project sheet; may be none.
        ProjectTagEditor* newProjectTagEditor = nullptr;
        // Save and open panels and the project files' alerts; the desktop's dialogs when none.
        ProjectFilePanels* panels = nullptr;
        // Where the HTML page goes; the desktop's save dialog when empty.
        std::function<QString(const ExportUserInterface::SavePanel&)> chooseSaveLocation;
        // The mail program; the desktop's when none.
        EmailHandOver* emailHandOver = nullptr;
        // Opens a web page; the desktop's browser when empty.
        std::function<bool(const QUrl&)> openUrl;
        std::function<void()> showAccountManagementPage;
        // The team account's logo for the new-project sheet; none: no picture.
        std::function<QImage()> teamLogo;
    };

    ProjectCommands(MainWindowController& window, NSTableProjects& list, Services services, QObject* parent = nullptr);
    ~ProjectCommands() override;

    // Adds the File and Project menus to the window.
    void addMenus();
    QMenu* fileMenu() const { return m_fileMenu; }
    QMenu* projectMenu() const { return m_projectMenu; }

    // ---- New projects ----
    void addNewProject();
    void addNewTeamProject();
    void addNewProjectFromTemplate();
    TODOList* addNewProjectWithTemplate(const QuadrantTemplate& quadrantTemplate);

    // ---- The current project ----
    void markProjectAsDeleted();
    void makeMasterCopy();
    void qxWebMenu();
    void getLinkForProject();
    void getWebLinkForProject();

    // ---- Sharing requests ----
    void checkForSharingRequests(QWidget* sender);
    void showPendingRequestsViewController(QWidget* sender);

    ProjectExchangeCommands& exchange() const { return *m_exchange; }
    ProjectEmailCommands& email() const { return *m_email; }
    ProjectPrintCommands& printing() const { return *m_printing; }
    // The window as the exports see it, for the window's other export commands.
    WindowExchangeHost& exchangeHost() const { return *m_host; }

private:
    void buildFileMenu();
    void buildProjectMenu();
    void beginCreationSheet(CreateProjectViewController* sheet, TODOList* project, const QVariantMap& event,
                            std::function<void()> afterwards);
    void copyProjectLink(bool webLink);
    TODOList* commandProject() const;

    MainWindowController& m_window;
    NSTableProjects& m_list;
    Services m_services;
    std::unique_ptr<ProjectFilePanels> m_ownPanels;
    std::unique_ptr<EmailHandOver> m_ownHandOver;
    std::unique_ptr<WindowExchangeHost> m_host;
    std::unique_ptr<NewProjectFactory> m_projectFactory;
    QPointer<CreateProjectViewController> m_createProject;
    QPointer<InstantiateTemplateDialog> m_instantiateTemplate;
    ProjectExchangeCommands* m_exchange = nullptr;
    ProjectEmailCommands* m_email = nullptr;
    ProjectPrintCommands* m_printing = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_projectMenu = nullptr;
};
