/*
 * Turns a mode into the list's rows. The mode picks a query that returns items by project;
 * setDataForMode walks the window's arranged projects, filters and sorts what it finds, hands the
 * rows to the ArrayController and then cleans the selection. Changes of mode and grouping run
 * through that same rebuild, while a new filter or order is stored and read when the next one
 * runs.
 */
#include "ui/lists/MasterListDataSource.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "ui/lists/DataHelper.h"
#include "ui/main/MainWindowState.h"

namespace {

constexpr int kDaysOfTheWeek = 7;

DataHelper::ItemsByProject itemsOfMode(ObjectContext* context, int mode, const QDateTime& now)
{
    switch (mode) {
    case MasterListDataSource::Overdue:
        return DataHelper::getOverDueTODOItemsByProject(context, now);
    case MasterListDataSource::Today:
        return DataHelper::getTODOItemsByProjectDueIn(context, 1, now);
    case MasterListDataSource::ThisWeek:
        return DataHelper::getTODOItemsByProjectDueIn(context, kDaysOfTheWeek, now);
    case MasterListDataSource::AllQuadrants:
        return DataHelper::getTODOItemsByProject(context);
    default:
        // The remaining modes become a quadrant index counted from 0: Quadrant3 is 6 and Quadrant1
        // is 4, which gives 2. Modes added to the enum need a case of their own, or they land here
        // with an index above 3.
        return DataHelper::getTODOItemsByProjectInQuadrant(context, mode - MasterListDataSource::Quadrant1);
    }
}

ArrayController::Objects asRows(const QList<TODOItem*>& items)
{
    return ArrayController::Objects(items.cbegin(), items.cend());
}

} // namespace

const QStringList& MasterListDataSource::modeTitles()
{
    // The order must follow the Mode enum, since the titles are looked up by mode: index 3 is
    // AllQuadrants.
    static const QStringList titles{QStringLiteral("Overdue"),    QStringLiteral("Today"),
                                    QStringLiteral("This Week"),  QStringLiteral("All Quadrants"),
                                    QStringLiteral("Quadrant 1"), QStringLiteral("Quadrant 2"),
                                    QStringLiteral("Quadrant 3"), QStringLiteral("Quadrant 4")};
    return titles;
}

// The grouping default is read once, here, and no rows are built yet. The window and the clock are
// held by reference, so both must outlive this object.
MasterListDataSource::MasterListDataSource(ObjectContext* context, const MainWindowState& window,
                                           const UserDefaults& defaults, const Clock& clock, QObject* parent)
    : ArrayController(parent), m_context(context), m_window(window), m_clock(clock),
      m_groupByProject(defaults.boolValue(kMasterGroupByProject))
{
}

bool MasterListDataSource::isProjectRow(const ManagedObject* row)
{
    return row && row->entity().name() == TODOList::entityName();
}

// The mode is remembered so that a later change of grouping can rebuild the same one; calling
// setDataForMode directly leaves the remembered mode as it was.
void MasterListDataSource::setViewMode(int mode)
{
    m_mode = mode;
    setDataForMode(mode);
}

void MasterListDataSource::setGroupByProject(bool group)
{
    m_groupByProject = group;
    setDataForMode(m_mode);
}

void MasterListDataSource::setCustomFilterPredicate(const Predicate& predicate)
{
    // Two forms are kept: the plain one narrows items before headers are added, the widened one
    // goes to the controller with the finished rows. A null predicate stays null in both.
    m_itemFilterPredicate = predicate;
    // Header rows are let through before the predicate is asked: it is written for items.
    m_customFilterPredicate =
        predicate.isNull() ? Predicate()
                           : Predicate::block([](const ManagedObject& row) { return isProjectRow(&row); }) || predicate;
}

void MasterListDataSource::setCustomSortDescriptors(const QList<SortDescriptor>& descriptors)
{
    m_customSortDescriptors = descriptors;
}

ArrayController::Objects MasterListDataSource::filteringAndSortingItems(const Objects& items) const
{
    Objects result = filteredObjects(items, m_itemFilterPredicate);
    sortObjects(result, m_customSortDescriptors);
    return result;
}

void MasterListDataSource::setDataForMode(int mode)
{
    const DataHelper::ItemsByProject table = itemsOfMode(m_context, mode, m_clock.now());
    Objects rows;
    if (m_groupByProject) {
        // Filtering comes before the header is added, so a project left without items adds
        // nothing. With two passing items in A, none in B and one in C, the rows are A, its two
        // items, C and its item: five in all.
        for (TODOList* project : m_window.arrangedProjects()) {
            const auto found = table.constFind(project);
            if (found == table.cend())
                continue;
            const Objects items = filteringAndSortingItems(asRows(*found));
            if (items.isEmpty())
                continue;
            rows.append(project);
            rows.append(items);
        }
    } else {
        Objects items;
        for (TODOList* project : m_window.arrangedProjects()) {
            const auto found = table.constFind(project);
            if (found != table.cend())
                for (TODOItem* item : *found)
                    items.append(item);
        }
        rows = filteringAndSortingItems(items);
    }

    // The selection follows its objects into the new rows; header rows leave it.
    setContent(rows, m_customFilterPredicate);
    // The indexes are read after setContent, so they count in the new rows. A selection of 0 and 2
    // with a header at 0 becomes just 2.
    QList<int> selectedItems;
    for (int index : selectionIndexes())
        if (!isProjectRow(objectAt(index)))
            selectedItems.append(index);
    setSelectionIndexes(selectedItems);
}
