#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>

class ObjectContext;
class TODOItem;
class TODOList;

// Gathers items across projects for the master list: for each active project (state 0), the items
// that qualify, in a table keyed by project. A project gets an entry only when at least one of its
// items qualifies. Items of every state are taken; the item filter decides which states show.
// Inbox items belong to no project and are never taken.
//
// Days are the calendar days of the local time zone: "today" runs from one local midnight to the
// next, whatever daylight-saving change lies between. Main thread, on the main window's context.
class DataHelper
{
public:
    using ItemsByProject = QHash<const TODOList*, QList<TODOItem*>>;

    DataHelper() = delete;

    // The active projects, by index ascending; none without a context.
    static QList<TODOList*> getTODOLists(ObjectContext* context);
    // Every item, in no defined order.
    static ItemsByProject getTODOItemsByProject(ObjectContext* context);
    // Items due on a day before today (not earlier today), the oldest first.
    static ItemsByProject getOverDueTODOItemsByProject(ObjectContext* context, const QDateTime& now);
    // Items due today or on one of the next days - 1 days, the soonest first: with 7, the sixth
    // day after today is in, the seventh is not. Items due earlier today count as due today.
    static ItemsByProject getTODOItemsByProjectDueIn(ObjectContext* context, int days, const QDateTime& now);
    // Items of one quadrant (0-3), in no defined order.
    static ItemsByProject getTODOItemsByProjectInQuadrant(ObjectContext* context, int quadrant);
};
