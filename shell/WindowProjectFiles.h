#pragma once

#include "exchange/ProjectFilePanels.h"
#include "exchange/ProjectFileWindow.h"

class AlertPresenter;
class MainWindowController;

// The main window as the project-file commands see it: its projects and filters, the file
// panels as dialogs on it, and alerts through the program's presenter.
class WindowProjectFiles : public ProjectFileWindow, public ProjectFilePanels
{
public:
    WindowProjectFiles(MainWindowController& window, AlertPresenter& alerts);

    TODOList* getSelectedProject() override;
    QList<TODOList*> selectedProjects() override;
    QList<TODOList*> arrangedProjects() override;
    void changeFiltersToNormal() override;
    void updateFilters() override;
    void clearAllFilters() override;

    void beginSaveSheet(const SavePanel& panel, std::function<void(std::optional<QUrl>)> completion) override;
    void beginOpenPanel(const OpenPanel& panel, std::function<void(QList<QUrl>)> completion) override;
    void runAlert(const Utils::Alert& alert) override;

private:
    MainWindowController& m_window;
    AlertPresenter& m_alerts;
};
