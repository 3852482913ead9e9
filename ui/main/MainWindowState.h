#pragma once

#include <QList>

class TODOList;

// What the shared views and value transformers read of the main window: the selected project, the
// quadrant that has the keyboard focus, whether the item filter narrows the lists, whether archived
// projects are shown, and the projects the project list shows. The main window answers; views
// that are made before it, or without it, read a window with nothing selected.
class MainWindowState
{
public:
    virtual ~MainWindowState() = default;

    virtual TODOList* selectedProject() const = 0;
    virtual int activeQuadrant() const = 0; // 0 to 3
    virtual bool isFiltering() const = 0;
    virtual bool isShowingArchived() const = 0;
    // The projects the project list shows (after its tag, archive and search filters), in its order.
    virtual QList<TODOList*> arrangedProjects() const = 0;
    // Every active project, whatever the list's filters.
    virtual QList<TODOList*> getAllProjects() const = 0;
};
