#pragma once

#include <QObject>
#include <QUrl>

#include <memory>

class CollaborationManager;
class FileImporter;
class MainWindowController;
class NSTableProjects;
class NewProjectFactory;
class ProjectFileCommands;
class ProjectFilePanels;
class ProtoManager;
class QMenu;
class TemplateManager;
class TODOList;
class WindowExchangeHost;

// The window's file import and export of projects: project files, iCalendar and spreadsheet imports,
// the HTML page, saving a project as a server template and the help project.
class ProjectExchangeCommands : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        WindowExchangeHost* host = nullptr;
        ProjectFilePanels* panels = nullptr;
        ProtoManager* converter = nullptr;
        TemplateManager* templates = nullptr;
        // Whose members a template takes along; none: templates take no members.
        CollaborationManager* collaboration = nullptr;
        NewProjectFactory* projectFactory = nullptr;
    };

    ProjectExchangeCommands(MainWindowController& window, NSTableProjects& list, Services services,
                            QObject* parent = nullptr);
    ~ProjectExchangeCommands() override;

    // The imports, then the exports, each after a separator.
    void addToFileMenu(QMenu* fileMenu);

    void showSavePanel();
    void showSaveAllPanel();
    void showWindowForImportQxgridFile();
    bool importURL(const QUrl& url);
    void importFromReminders();
    void importFromExcel();
    FileImporter* fileImporter() const { return m_importer; }
    void saveDocumentAsHTMLTo();
    // Of the project the window's commands act on.
    void saveCurrentProjectAsTemplate();
    void downloadHelpList();

private:
    void importFile(int format);

    MainWindowController& m_window;
    NSTableProjects& m_list;
    Services m_services;
    // Lives as long as the commands: a save panel answers after the command that opened it returned.
    std::unique_ptr<ProjectFileCommands> m_files;
    FileImporter* m_importer = nullptr;
};
