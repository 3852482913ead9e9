/*
 * Gathers items into tables keyed by project: one fetch of the active projects, then a walk over
 * the items each project contains. The public queries differ in the test they hand to
 * itemsByProject, and the two dated ones then sort every list, as the walk itself puts nothing in
 * date order. Without a context the fetch yields no projects, so the table comes back empty.
 */
#include "ui/lists/DataHelper.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"

#include <algorithm>

namespace {

constexpr qsizetype kRoomPerProject = 20;

// The items of every active project that pass the test.
template <class Test> DataHelper::ItemsByProject itemsByProject(ObjectContext* context, const Test& qualifies)
{
    DataHelper::ItemsByProject table;
    for (const TODOList* project : DataHelper::getTODOLists(context)) {
        QList<TODOItem*> items;
        for (ManagedObject* object : project->objectsAt(TODOList::containsRelationship)) {
            auto* item = static_cast<TODOItem*>(object);
            if (!qualifies(*item))
                continue;
            // Room is reserved at the first match, so a project without matches allocates nothing;
            // a list may still grow past 20.
            if (items.isEmpty())
                items.reserve(kRoomPerProject);
            items.append(item);
        }
        if (!items.isEmpty())
            table.insert(project, items);
    }
    return table;
}

bool hasDueDate(const TODOItem& item)
{
    return item.hasValueAt(TODOItem::dueDateAttribute);
}

// Due dates as the store keeps them: seconds since 1970.
double dueSeconds(const TODOItem& item)
{
    return item.doubleAt(TODOItem::dueDateAttribute);
}

// Steps by calendar date, not by 86400 seconds, since a day with a clock change is shorter or
// longer. For now = 3 March 15:00, 0 gives the start of 3 March and 7 the start of 10 March.
double startOfLocalDay(const QDateTime& now, int daysLater)
{
    return double(now.toLocalTime().date().addDays(daysLater).startOfDay().toMSecsSinceEpoch()) / 1000.0;
}

// The due date ascending, as the lists of dated items are shown.
void sortBySoonestDue(DataHelper::ItemsByProject& table)
{
    // Items with equal due times keep the order in which the walk met them.
    for (QList<TODOItem*>& items : table)
        std::stable_sort(items.begin(), items.end(),
                         [](const TODOItem* a, const TODOItem* b) { return dueSeconds(*a) < dueSeconds(*b); });
}

} // namespace

QList<TODOList*> DataHelper::getTODOLists(ObjectContext* context)
{
    if (!context)
        return {};
    // A project whose state was never set reads as active.
    const Predicate::Key state = Predicate::key(QStringLiteral("state"));
    FetchRequest request(TODOList::entityName(), state == 0 || state.isNull());
    SortDescriptor byIndex;
    byIndex.key = QStringLiteral("index");
    request.sortDescriptors = {byIndex};
    return context->fetchObjects<TODOList>(request);
}

DataHelper::ItemsByProject DataHelper::getTODOItemsByProject(ObjectContext* context)
{
    return itemsByProject(context, [](const TODOItem&) { return true; });
}

DataHelper::ItemsByProject DataHelper::getOverDueTODOItemsByProject(ObjectContext* context, const QDateTime& now)
{
    // An item due exactly at today's first moment is not overdue; one due a second earlier is.
    const double today = startOfLocalDay(now, 0);
    ItemsByProject table =
        itemsByProject(context, [today](const TODOItem& item) { return hasDueDate(item) && dueSeconds(item) < today; });
    sortBySoonestDue(table);
    return table;
}

DataHelper::ItemsByProject DataHelper::getTODOItemsByProjectDueIn(ObjectContext* context, int days, const QDateTime& now)
{
    const double first = startOfLocalDay(now, 0);
    // The end is exclusive: days = 1 takes today only, and with 0 the bounds meet and nothing
    // qualifies.
    const double end = startOfLocalDay(now, days);
    ItemsByProject table = itemsByProject(context, [first, end](const TODOItem& item) {
        return hasDueDate(item) && dueSeconds(item) >= first && dueSeconds(item) < end;
    });
    sortBySoonestDue(table);
    return table;
}

DataHelper::ItemsByProject DataHelper::getTODOItemsByProjectInQuadrant(ObjectContext* context, int quadrant)
{
    return itemsByProject(context, [quadrant](const TODOItem& item) { return item.quadrant() == quadrant; });
}
