/*
 * Turns a moment into the start of its local calendar day and compares due dates with it; the free
 * functions build one cutoff per call, and the project test shares that cutoff among its items.
 */
#include "model/Overdue.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"

#include <algorithm>
#include <limits>

// Without a valid `now` nothing is overdue.
OverdueCutoff::OverdueCutoff(const QDateTime& now)
    : m_startOfToday(now.isValid() ? now.toLocalTime().date().startOfDay().toMSecsSinceEpoch()
                                   : std::numeric_limits<qint64>::min())
{
}

bool OverdueCutoff::isOverdue(const TODOItem& item) const
{
    return isOverdue(item.dueDate());
}

bool isDateOverdue(const QDateTime& date, const QDateTime& now)
{
    return OverdueCutoff(now).isOverdue(date);
}

bool isItemOverdue(const TODOItem& item, const QDateTime& now)
{
    return OverdueCutoff(now).isOverdue(item);
}

bool isProjectOverdue(const TODOList& project, const QDateTime& now)
{
    const OverdueCutoff cutoff(now);
    const QList<TODOItem*> items = project.contains();
    // An empty project gives false, since any_of over no items is false.
    return std::any_of(items.begin(), items.end(), [&cutoff](const TODOItem* item) { return cutoff.isOverdue(*item); });
}
