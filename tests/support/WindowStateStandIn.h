#pragma once

#include "ui/main/MainWindowState.h"

#include <QList>

class TODOList;

// The main window as the lists see it: nothing selected, no filter, and the projects in the
// project list's order as the test puts them.
class WindowStateStandIn : public MainWindowState
{
public:
    TODOList* selectedProject() const override { return nullptr; }
    int activeQuadrant() const override { return 0; }
    bool isFiltering() const override { return false; }
    bool isShowingArchived() const override { return false; }
    QList<TODOList*> arrangedProjects() const override { return projects; }
    QList<TODOList*> getAllProjects() const override { return projects; }

    QList<TODOList*> projects;
};
