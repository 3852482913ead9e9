#pragma once

#include <QObject>
#include <QWidget>

class ArrayController;
class TODOItem;
class TODOList;

// One view of the window's centre (the inbox, the master list, reports, the Gantt chart and calendar
// of all projects, and the selected project's quadrants, Gantt chart, calendar and analytics). The
// window fills one slot of its centre area per view (MainWindowParts); switching views shows
// another slot. The defaults do nothing, so a view implements only what it shows.
class CentreView : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QWidget* widget() = 0;
    // The selected project changed (none: no project is selected). Global views ignore it.
    virtual void setProject(TODOList* project) { Q_UNUSED(project); }
    // The view became the one shown.
    virtual void viewShown() {}
    // The project order or what the views show changed: draw anew.
    virtual void refresh() {}
    // The item list this view shows, whose selection the detail panel edits; none for views
    // without such a list.
    virtual ArrayController* itemsController() { return nullptr; }
    // Selects the item in this view's list; with `allowingChangingFilters`, a filter that hides it is
    // cleared first. False when the view has no such list or cannot show the item.
    virtual bool selectItem(TODOItem* item, bool allowingChangingFilters)
    {
        Q_UNUSED(item);
        Q_UNUSED(allowingChangingFilters);
        return false;
    }
    // Takes the keyboard focus; a list selects its first item when nothing is selected.
    virtual void makeFirstResponder() { widget()->setFocus(Qt::OtherFocusReason); }

    // The window's add commands while this view shows; a view that makes no items ignores them.
    // A new item made the view's own way, in quadrant 0-3 for the views of a project.
    virtual void addNewItem(int quadrant) { Q_UNUSED(quadrant); }
    // Lets the user choose files, each of which becomes an item of the view.
    virtual void uploadFiles() {}
    // Lets the user draw an area of the screen, whose picture becomes an item of the view.
    virtual void captureSelectionFromScreen() {}
    // Prints what the view shows.
    virtual void print() {}
};
