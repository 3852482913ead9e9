#pragma once

#include "platform/ObjectHandle.h"
#include "ui/lists/ItemCustomCell.h"
#include "ui/main/QuadrantsView.h"

#include <QPointer>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

class DroppedContentHandler;
class MainWindowController;
class QDrag;
class QuadrantDragAndDrop;
class MyMovableButton;
class ProjectItemIndex;
class ObjectContext;
class QMenu;
class QuadrantView;
class TODOItem;
class UndeleteViewController;
class ViewWithCenteredMovableView;
struct ObjectChanges;

// The project view's four quadrant tables around the movable centre handle: quadrant 0 top left,
// 1 top right, 2 bottom left, 3 bottom right. Each table lists the selected project's open and
// completed items of its quadrant (never trashed or deleted ones) through an item list of its own,
// which the window narrows with the item filter and orders with the shared sort; going back to a
// project shown lately takes the lists' kept arrangements instead of reading its items. One quadrant is
// active: the one whose table or title took the focus last, or that the window chose. The handle
// shows each project's own meeting point.
class QuadrantTables : public QuadrantsView
{
    Q_OBJECT
public:
    struct Services
    {
        MainWindowController* window = nullptr;
        // Whether an assignee is a member of, or invited to, the item's project (the rows' avatars).
        ItemCustomCell::Membership userInProject;
        ItemCustomCell::Membership userInvitedToProject;
        // The mail domain of the quadrants' e-mail-in addresses.
        QString emailInDomain;
        // Makes items of other programs' content dropped on a quadrant; none refuses such drops.
        DroppedContentHandler* droppedContent = nullptr;
        // Asks the user for files (several, no folders); empty when cancelled. The desktop's open
        // dialog unless a test answers.
        std::function<QList<QUrl>()> chooseFiles;
        // Fills a table menu's "Assign" submenu for the selected item (none unless exactly one is
        // selected); its choices go to the item panel.
        std::function<void(QMenu* menu, TODOItem* item)> buildAssignMenu;
    };
    // Carries a drag out of a quadrant to its end and answers the action it ended with.
    using DragPerformer = std::function<Qt::DropAction(QDrag& drag)>;

    // Bursts of new avatar pictures repaint the rows once, this long after the first.
    static constexpr std::chrono::seconds kAvatarReloadDelay{1};

    explicit QuadrantTables(Services services, QObject* parent = nullptr);
    ~QuadrantTables() override;

    QWidget* widget() override;
    void setProject(TODOList* project) override;
    ArrayController* controllerForQuadrant(int quadrant) override;
    void focusQuadrant(int quadrant) override;
    void scrollRowToVisible(int quadrant, int row) override;
    void moveCentreHandleTo(double x, double y) override;
    void layoutQuadrants() override;
    void setRowHeight(double height) override;
    void editTitle(int quadrant, int row) override;
    void editSelectedRow(int quadrant) override;
    // Opens the restore sheet of the selected project's deleted items.
    void showUndeleteWindow() override;
    void captureSelectionFromScreen(int quadrant) override;
    void uploadFiles(int quadrant) override;

    MainWindowController& window() const { return *m_services.window; }
    const Services& services() const { return m_services; }
    // Quadrant 0-3's table; none for other numbers.
    QuadrantView* table(int quadrant) const;
    MyMovableButton* centreHandle() const;
    int rowCount(int quadrant) const;

    // The window's MainWindowController::enableQuadrant for the rows the table has (others are
    // passed over: an empty quadrant just takes the focus), whose first becomes the table's
    // current row, so that the keys go on from it.
    void enableQuadrant(int quadrant, const QList<int>& rows, bool extendingSelection = true);
    // A table (or its title field) took the focus: it becomes the active quadrant.
    void activate(QuadrantView& active);
    // The arrow keys leave the quadrants on the left: the project list takes the focus.
    void focusProjectList();

    // What drags and drops on the four tables do.
    QuadrantDragAndDrop& dragAndDrop();
    // Drags the rows of a table out; until the drag ends, drops know which quadrant it came from.
    void dragRows(QuadrantView& source, const QList<int>& rows);
    // The quadrant a drag under way came from; none for drags of other views and programs.
    std::optional<int> dragSourceQuadrant() const { return m_dragSource; }
    // The desktop carries drags by default (QDrag::exec); tests carry them themselves.
    void setDragPerformer(DragPerformer performer) { m_dragPerformer = std::move(performer); }

protected:
    // The tables' first paint starts making the records of every project in idle time.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showProjectLooks();
    // Fills the quadrants' lists that are not `skipped` with the project's items, arranged anew.
    void fetchQuadrants(ObjectContext& context, TODOList& project, const std::array<bool, 4>& skipped);
    void followChanges(const ObjectChanges& changes);
    void avatarsUpdated();

    Services m_services;
    QPointer<ViewWithCenteredMovableView> m_container;
    QPointer<UndeleteViewController> m_undeleteSheet;
    std::array<QuadrantView*, 4> m_tables{};
    ProjectItemIndex* m_itemIndex = nullptr;
    ObjectHandle<TODOList> m_project;
    bool m_avatarReloadPending = false;
    QuadrantDragAndDrop* m_dragAndDrop = nullptr;
    std::optional<int> m_dragSource;
    DragPerformer m_dragPerformer;
};
