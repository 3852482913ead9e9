#pragma once

#include "exchange/ProjectViewSource.h"

class MainWindowController;

// The selected project as the window's quadrants show it, for the exports: each quadrant's rows
// in their order under the current filter, its title and colour.
class WindowProjectView : public ProjectViewSource
{
public:
    explicit WindowProjectView(const MainWindowController& window) : m_window(window) {}

    TODOList* selectedProject() const override;
    int activeQuadrant() const override;
    QList<TODOItem*> arrangedItems(int quadrant) const override;
    QList<TODOItem*> selectedItems(int quadrant) const override;
    QString quadrantName(int quadrant) const override;
    QColor quadrantColor(int quadrant) const override;

private:
    const MainWindowController& m_window;
};
