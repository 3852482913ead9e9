#pragma once

#include <QList>
#include <QObject>

#include <limits>

class ListTag;
class QWidget;
class TODOList;

// The project list of the main window's left panel, as the window sees it. The window holds one
// and puts its widget under the choices panel; the shell hands in the real list.
//
// The list reports every change of its selection; the window records the selected project in the
// navigation history and shows its view. A click on a row, or an arrow key that moves the selection,
// asks the window for the project view (showView) first, as the user means the project.
class ProjectListView : public QObject
{
    Q_OBJECT
public:
    // The row of a project that cannot be shown.
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();

    using QObject::QObject;

    virtual QWidget* widget() = 0;
    // Fetches the projects of the store at once (the window's start).
    virtual void fetch() = 0;
    // The live projects (state 0), whatever the display filter shows.
    virtual qint64 numProjects() const = 0;
    virtual QList<TODOList*> allProjects() const = 0;
    // The projects the list shows after its tag, archive and search filters, in its order.
    virtual QList<TODOList*> displayedProjects() const = 0;
    // The one selected project; none when zero or several are selected.
    virtual TODOList* selectedProject() const = 0;
    // Selects the project among the displayed ones (clearing a tag filter that hides it); its row,
    // or kNotFound when it cannot be shown.
    virtual qint64 selectProject(TODOList* project) = 0;
    // No project selected (a view that belongs to no project is shown).
    virtual void deselectAll() = 0;
    // Takes the keyboard focus, selecting the first row when none is selected, and scrolls the
    // selected row into view.
    virtual void makeFirstResponder() = 0;
    // Sets the project's state (0 active, 1 deleted for everybody, 2 left, 3 deleted) and sorts the
    // list anew; a project that leaves the list gives its selection to the row that takes its place.
    virtual void markProject(TODOList* project, int state) = 0;
    // Makes a project of that name with the default quadrant titles and colours, and returns it;
    // it is selected when no project was.
    virtual TODOList* addNewProject(const QString& name) = 0;
    // Filters and sorts the displayed projects anew.
    virtual void rearrange() = 0;
    // In the manual order, renumbers the projects so that no two share an index, with `clone`
    // right above the project it was made from, `source`. Other orders are left as they are.
    virtual void adjustIndicesForClone(TODOList* clone, TODOList* source) = 0;
    // The project tag filter, restored at start and kept at quit.
    virtual void loadInitialSelectedTags() = 0;
    virtual void saveInitialSelectedTags() = 0;
    virtual void filterAnyTags(const QList<ListTag*>& tags) = 0;

Q_SIGNALS:
    // The selection of the displayed projects changed (by the user or the program).
    void selectionChanged();
};
