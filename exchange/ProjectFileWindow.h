#pragma once

#include <QList>

class TODOList;

// What the project-file commands use of the main window and its project list.
class ProjectFileWindow
{
public:
    virtual ~ProjectFileWindow() = default;

    // The current project, or nothing.
    virtual TODOList* getSelectedProject() = 0;
    // The projects selected in the project list.
    virtual QList<TODOList*> selectedProjects() = 0;
    // The projects the project list shows now (its tag filter, archive setting and search
    // applied), in its order.
    virtual QList<TODOList*> arrangedProjects() = 0;
    // Every quadrant view to its normal item filter, and the item filters applied again.
    virtual void changeFiltersToNormal() = 0;
    virtual void updateFilters() = 0;
    // Clears the project list's filters, so that every active project shows.
    virtual void clearAllFilters() = 0;
};
