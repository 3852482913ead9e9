// The item filter and the item order on the window's lists: the four quadrants and the inbox list
// whose count the choices show; the project list, the Gantt charts and the calendars follow each
// change. Also the commands that clear the filters, the two completion shortcuts, the find command
// and the quick-filter menu.
#include "ui/main/MainWindowController.h"

#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "ui/main/CentreView.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MenuFont.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/QuadrantsView.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

// Gives the quadrant and inbox controllers their filter predicates and the quadrants their sort
// order, and has the project list and centre views follow. A quadrant's predicate joins its
// membership test, such as quadrant == 2, with the user's filter; setting the user's part alone
// would let items of other quadrants in. Centre views are looked up with madeCentreView and
// skipped where it gives null.
Predicate quadrantPredicate(int quadrant)
{
    return Predicate::key(QStringLiteral("quadrant")) == quadrant;
}

} // namespace

bool MainWindowController::isFiltering() const
{
    return m_itemFilter->isFiltering();
}

QList<SortDescriptor> MainWindowController::sortDescriptors() const
{
    return m_itemFilter->sortDescriptors();
}

void MainWindowController::updateFilters()
{
    const Predicate user = m_itemFilter->userFilterPredicate();
    // Without a user filter the base is used alone; with one, quadrant 2 gets "quadrant == 2 and
    // user filter".
    const auto narrowed = [&user](const Predicate& base) { return user.isNull() ? base : base && user; };
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        if (ArrayController* controller = controllerForQuadrant(quadrant))
            controller->setFilterPredicate(narrowed(quadrantPredicate(quadrant)));
    // Inbox items are those that belong to no list.
    m_inboxArrayController->setFilterPredicate(narrowed(Predicate::key(QStringLiteral("list")).isNull()));
    m_projectList->rearrange();
    for (CentreSlot slot : {CentreSlot::GlobalGantt, CentreSlot::ProjectGantt, CentreSlot::GlobalCalendar,
                            CentreSlot::ProjectCalendar})
        if (CentreView* view = madeCentreView(slot))
            view->refresh();
}

void MainWindowController::updateSortDescriptor()
{
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        if (ArrayController* controller = controllerForQuadrant(quadrant))
            controller->setSortDescriptors(sortDescriptors());
    // A new order can move the selected row out of sight.
    scrollSelectedRowToVisible();
}

// Replaces the quadrants' predicates outright, leaving out the user's filter: quadrant 1 gets
// quadrant == 1 with state neither 2 nor 3. The inbox controller keeps the predicate it has.
void MainWindowController::changeFiltersToNormal()
{
    const Predicate state = Predicate::key(QStringLiteral("state")) != 2 && Predicate::key(QStringLiteral("state")) != 3;
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        if (ArrayController* controller = controllerForQuadrant(quadrant))
            controller->setFilterPredicate(quadrantPredicate(quadrant) && state);
}

void MainWindowController::clearFilters()
{
    changeFiltersToNormal();
    m_itemFilter->reset();
    m_projectList->filterAnyTags({});
    m_projectList->rearrange();
}

// Unlike clearFilters, this sets no quadrant predicate and does not itself rearrange the project
// list.
void MainWindowController::resetAllFilters()
{
    m_itemFilter->reset();
    m_projectList->filterAnyTags({});
}

// The filter hears the stored status and announces the change.
void MainWindowController::showUnfinishedItemsOnly()
{
    m_services.defaults->setValue(ItemFilter::kItemFilterState, 1);
}

void MainWindowController::showFinishedItemsOnly()
{
    m_services.defaults->setValue(ItemFilter::kItemFilterState, 2);
}

void MainWindowController::gotoFindField()
{
    m_itemFilter->showIn(m_itemFilter->searchField());
}

void MainWindowController::showProjectResetFilterQuick(QWidget* sender)
{
    QMenu* menu = nullptr;
    // Each button class has its own menu(), with none in their common base, hence two casts. A
    // null sender fails both and returns before it is used below.
    if (auto* button = qobject_cast<QToolButton*>(sender))
        menu = button->menu();
    else if (auto* button = qobject_cast<QPushButton*>(sender))
        menu = button->menu();
    if (!menu)
        return;
    QFont font = QApplication::font("QMenu");
    // pointSizeF() is -1 for a font sized in pixels, and a point size must be above zero: 9
    // becomes 7, while -1 would become -3 and is raised to 1.
    font.setPointSizeF(std::max(1.0, font.pointSizeF() - 2));
    changeMenuFont(*menu, font);
    menu->popup(sender->mapToGlobal(QPoint(0, sender->height())));
}

void MainWindowController::filterAnyTags(const QList<ListTag*>& tags)
{
    // The tags go in first, because updateFilters rearranges the project list and should do so
    // with the new choice.
    m_projectList->filterAnyTags(tags);
    updateFilters();
    // The master list shows the items of the projects the project list shows.
    if (CentreView* masterList = madeCentreView(CentreSlot::MasterList))
        masterList->refresh();
}

void MainWindowController::updateProjectsSortDescriptor()
{
    for (CentreSlot slot : {CentreSlot::MasterList, CentreSlot::GlobalGantt, CentreSlot::ProjectGantt,
                            CentreSlot::GlobalCalendar, CentreSlot::ProjectCalendar})
        if (CentreView* view = madeCentreView(slot))
            view->refresh();
}
