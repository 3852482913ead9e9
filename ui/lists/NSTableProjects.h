#pragma once

#include "platform/FetchRequest.h"
#include "platform/ObjectHandle.h"
#include "ui/lists/ProjectArchiveAdvice.h"
#include "ui/lists/ProjectListDragAndDrop.h"
#include "ui/main/ProjectListView.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

class ArrayController;
class ArrayTableModel;
class Clock;
class CollaborationManager;
class MainWindowController;
class NameProjectTableCellView;
class ProjectCountersTableCellView;
class ProjectCountingQueue;
class ProjectTagFilter;
class ProjectsTableView;
class QAction;
class QMenu;
class QMimeData;
class QToolButton;
class TokenField;
class UserDefaults;
struct QuadrantTemplate;

// The project list of the window's left panel: the active projects that pass the project tag filter
// (archived ones only while "archived" is among the chosen tags) and, while the item filter narrows
// the views and the setting asks for it, only projects with matching items or a matching name. It
// keeps them in one of three orders (manual, alphabetical, last modified), and its selection is the
// program's current project. Each row shows the project's counters and its name with its tags; the
// name is edited in place. From the list the user creates, clones, deletes or leaves, archives and
// unarchives projects, reorders them by dragging, and switches the shown project while dragging
// items over it. Once per run it advises archiving projects unchanged for a month.
class NSTableProjects : public ProjectListView
{
    Q_OBJECT
public:
    static inline const QString kProjectOrderValue = QStringLiteral("kProjectOrderValue");
    static inline const QString kHideEmptyProjects = QStringLiteral("kHideEmptyProjects");
    static inline const QString kLastSelectedTagNames = QStringLiteral("kLastSelectedTagNames");
    static constexpr int kRowHeight = 64;
    static constexpr int kCounterColumn = 0;
    static constexpr int kNameColumn = 1;
    enum Order { ManualOrder = 0, AlphabeticalOrder = 1, LastModifiedOrder = 2 };

    struct Services
    {
        // Whose members were loaded last (the delete question asks who else is in a project); none
        // without collaboration.
        CollaborationManager* collaboration = nullptr;
        // The project tag filter; none: no project is hidden by tags.
        ProjectTagFilter* tagFilter = nullptr;
        // Holds the projects with at least one item that passes the item filter (or whose items are
        // not downloaded yet); none: every project holds.
        std::function<Predicate()> emptyProjectPredicate;
        const Clock* clock = nullptr; // the system clock when none is given
    };

    NSTableProjects(MainWindowController& window, Services services, QObject* parent = nullptr);
    ~NSTableProjects() override;

    // ---- ProjectListView ----
    QWidget* widget() override;
    void fetch() override;
    qint64 numProjects() const override;
    QList<TODOList*> allProjects() const override;
    TODOList* selectedProject() const override;
    qint64 selectProject(TODOList* project) override;
    void deselectAll() override;
    void makeFirstResponder() override;
    void markProject(TODOList* project, int state) override;
    TODOList* addNewProject(const QString& name) override;
    void rearrange() override;
    void adjustIndicesForClone(TODOList* clone, TODOList* source) override;
    void loadInitialSelectedTags() override;
    void saveInitialSelectedTags() override;
    void filterAnyTags(const QList<ListTag*>& tags) override;

    // ---- Queries ----
    ArrayController& projectsArrayController() const { return *m_projects; }
    ArrayController& displayProjectsArrayController() const { return *m_displayed; }
    QList<TODOList*> displayedProjects() const override;
    TODOList* getProjectAtRow(int row) const;
    // The project a command acts on: the row the context menu was opened on, else the selected one.
    TODOList* projectForCommand() const;
    bool isFilteringWithTags() const { return m_isFilteringWithTags; }

    // ---- Selection ----
    // The row of the project, selecting it and, when asked, showing the project view; kNotFound
    // when it is not displayed.
    qint64 findAndGoToProject(TODOList* project, bool showingTotalView);
    // Selects the project, clearing the tag filter or showing archived projects when that is what
    // hides it; kNotFound when it cannot be shown.
    qint64 selectProject(TODOList* project, bool showingTotalView);
    void scrollToSelectedProject();

    // ---- Creation and copies ----
    TODOList* addNewProjectWithName(const QString& name, const QuadrantTemplate* quadrantTemplate);
    // A project named after the template, selected with its name open for typing; none when the
    // window will not end its current editing.
    TODOList* addNewProjectWithTemplate(const QuadrantTemplate& quadrantTemplate);
    // Selects the project and opens its name for typing.
    void findAndEditProject(TODOList* project);
    void cloneProject(TODOList* project, bool withItems);

    // ---- Deletion and archive ----
    // Deletes or leaves the project of the row after asking; the row that takes its place is selected.
    void markProjectAsDeletedInRow(int row);
    void markProjectAsDeleted();
    int userConfirmsProjectDeletion(TODOList* project);
    void archiveProject(TODOList* project);
    void unarchiveProject(TODOList* project);
    void recommendArchivingProjectsManually(bool manual);
    // The delete command's title for the project the commands act on.
    QString deleteCommandTitle() const;
    // Fits a menu's entries to the project the commands act on, as the menu opens: the delete entry
    // takes its title and is enabled only with a project, and archive or unarchive shows as the
    // project is. The list's own menu and the window's Project menu offer them alike.
    void fitProjectCommands(QAction& remove, QAction& archive, QAction& unarchive) const;

    // ---- Filters and order ----
    void reloadFilters();
    void clearAllFilters();
    void clearProjectTags();
    static qint64 projectOrder(const UserDefaults& defaults);
    static SortDescriptor getSortDescriptor(const UserDefaults& defaults);
    void updateProjectsSortDescriptors();
    void showProjectOrderMenu(QWidget* sender);
    void changeOrderType(int order);

    // ---- The table's parts ----
    ProjectsTableView* tableView() const { return m_tableView; }
    TokenField* projectFilterTokenField() const { return m_tokenField; }
    QToolButton* toggleArchiveButton() const { return m_toggleArchiveButton; }
    QMenu* contextMenu() const { return m_contextMenu; }
    QMenu* orderMenu() const { return m_orderMenu; }
    ProjectCountersTableCellView* counterCell(TODOList* project);
    NameProjectTableCellView* nameCell(TODOList* project);
    // The project the context menu was opened on, while it is open.
    void setClickedRow(int row) { m_clickedRow = row; }

    // ---- What the table view reports ----
    void rowClicked();
    void emptySpaceClicked();
    void emptySpaceDoubleClicked();
    void becameFirstResponder();
    // Keys the list handles itself; false for keys the table handles.
    bool keyPressed(int key, Qt::KeyboardModifiers modifiers);
    bool canStartDrag() const;
    QMimeData* dragData(const QList<int>& rows) const;
    // A drag over the list: project rows may move; any other drag (items, links, text, files)
    // shows the hovered project so that it can go on into its quadrants, and is never taken here.
    Qt::DropAction validateDrop(const QMimeData& data, const ProjectListDragAndDrop::Target& target);
    bool acceptDrop(const QMimeData& data, const ProjectListDragAndDrop::Target& target);

Q_SIGNALS:
    // The user asked for a new project (a double click below the rows, the context menu).
    void newProjectRequested();

private:
    void buildWidget();
    void buildContextMenu();
    void applyOrder();
    void selectionDidChange();
    void archivedTag(bool shown);
    void selectFirstWhenNone();
    // The selected project's items when the store does not hold them yet, fetched once at a time,
    // with the quadrants telling the user meanwhile.
    void fetchItemsIfNeeded(TODOList* project);
    // "Showing s out of t" while filters hide projects; hidden otherwise.
    void updateCounterButton();
    QString signedInUsername() const;
    int ownerCount(const TODOList* project) const;
    QString searchText() const;

    MainWindowController& m_window;
    Services m_services;
    ArrayController* m_projects;
    ArrayController* m_displayed;
    ArrayTableModel* m_model;
    ProjectCountingQueue* m_queue = nullptr;
    ProjectListDragAndDrop m_dragAndDrop;
    ProjectArchiveAdvice m_archiveAdvice;
    // Cells by project; a project's cells go when the project leaves the store.
    QHash<ObjectHandle<TODOList>, ProjectCountersTableCellView*> m_projectCountersCellCache;
    QHash<ObjectHandle<TODOList>, NameProjectTableCellView*> m_nameProjectCellCache;
    bool m_isFilteringWithTags = false;
    bool m_archiveAdviceGiven = false;
    bool m_filteringTags = false;
    int m_clickedRow = -1;
    ObjectHandle<TODOList> m_lastSelectedProject;
    QSet<qint64> m_fetchingIDProjects;

    QPointer<QWidget> m_widget;
    ProjectsTableView* m_tableView = nullptr;
    TokenField* m_tokenField = nullptr;
    QToolButton* m_toggleArchiveButton = nullptr;
    QToolButton* m_counterButton = nullptr;
    QMenu* m_contextMenu = nullptr;
    QMenu* m_orderMenu = nullptr;
};
