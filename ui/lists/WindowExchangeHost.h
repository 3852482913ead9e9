#pragma once

#include "exchange/ExportUserInterface.h"
#include "exchange/ProjectFileWindow.h"
#include "exchange/ProjectViewSource.h"
#include "ui/main/WindowPrintHost.h"

#include <functional>

class MainWindowController;
class NSTableProjects;

// The main window as the data exchange sees it: the selected project and what its quadrants show,
// the status bar and alerts, the save location of an export, the project list's projects and
// filters, and the window's printing.
class WindowExchangeHost : public ProjectViewSource, public ExportUserInterface, public ProjectFileWindow
{
public:
    using ChooseSaveLocation = std::function<QString(const SavePanel& panel)>;

    // `chooseSaveLocation` asks where an export goes; the desktop's save dialog when empty.
    WindowExchangeHost(MainWindowController& window, NSTableProjects& list, ChooseSaveLocation chooseSaveLocation);

    // ProjectViewSource
    TODOList* selectedProject() const override;
    int activeQuadrant() const override;
    QList<TODOItem*> arrangedItems(int quadrant) const override;
    QList<TODOItem*> selectedItems(int quadrant) const override;
    QString quadrantName(int quadrant) const override;
    QColor quadrantColor(int quadrant) const override;

    // ExportUserInterface
    void setStatusBarMessage(const QString& message) override;
    int runAlert(const Utils::Alert& alert) override;
    QString chooseSaveLocation(const SavePanel& panel) override;

    // ProjectFileWindow
    TODOList* getSelectedProject() override { return selectedProject(); }
    QList<TODOList*> selectedProjects() override;
    QList<TODOList*> arrangedProjects() override;
    void changeFiltersToNormal() override;
    void updateFilters() override;
    void clearAllFilters() override;

    PrintHost& printHost() { return m_printHost; }

private:
    MainWindowController& m_window;
    NSTableProjects& m_list;
    ChooseSaveLocation m_chooseSaveLocation;
    WindowPrintHost m_printHost;
};
