#pragma once

#include <QString>
#include <QUrl>

class ProjectFilePanels;
class ProjectFileWindow;
class ProtoManager;
class TODOList;

// Export and import of project files ("qxgrid"): the transfer envelope of one or more projects,
// written with their items' server identity cleared and read back as new projects that the sync
// engine uploads as new. The main window's menu items and buttons call these.
class ProjectFileCommands
{
public:
    static const QString kFileType; // "qxgrid"

    ProjectFileCommands(ProjectFileWindow& window, ProjectFilePanels& panels, ProtoManager& converter);

    // Export of the current project: the projects selected in the project list.
    void showSavePanel();
    // Export of every project the project list shows.
    void showSaveAllPanel();
    // Open panel for one project file, then its import.
    void showWindowForImportQxgridFile();
    // Imports one file: true when it was merged; false, after telling the user why, when it could
    // not be read or none of its encodings parsed.
    bool importURL(const QUrl& url);

    // The file name the save panel suggests for the project.
    static QString suggestedFileName(const TODOList* project);

private:
    void exportProjects(bool allShown, const QString& suggestedName);
    void alert(const QString& message, const QString& informative);

    ProjectFileWindow& m_window;
    ProjectFilePanels& m_panels;
    ProtoManager& m_converter;
};
