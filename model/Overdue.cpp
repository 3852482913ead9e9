#include "model/Overdue.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"

#include <algorithm>

bool isDateOverdue(const QDateTime& date, const QDateTime& now)
{
    return date.isValid() && Utils::daysFromDate(now, date) < 0;
}

bool isItemOverdue(const TODOItem& item, const QDateTime& now)
{
    return isDateOverdue(item.dueDate(), now);
}

bool isProjectOverdue(const TODOList& project, const QDateTime& now)
{
    const QList<TODOItem*> items = project.contains();
    return std::any_of(items.begin(), items.end(), [&now](const TODOItem* item) { return isItemOverdue(*item, now); });
}
