// The shared helpers that take items and projects: recurrence, date order, links and item filters.
#include "model/Utils.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"

namespace {

// Breaks ties between equal dates: the lower percentage orders first. The percentage must be of a
// type with at least a weak ordering; a floating-point one would yield a partial ordering and not
// compile here.
std::weak_ordering byCompletion(const TODOItem& first, const TODOItem& second)
{
    return first.completionPercentage() <=> second.completionPercentage();
}

} // namespace

bool Utils::itemIsRecurrent(const TODOItem& item)
{
    return itemIsRecurrent(item.dueDate(), item.frequency());
}

std::weak_ordering Utils::compareDueDates(const TODOItem& first, const TODOItem& second)
{
    // Each date travels with its own item's all-day flag, and completion is consulted only when
    // the dates are equivalent.
    const std::weak_ordering order = compare(first.dueDate(), first.allDay(), second.dueDate(), second.allDay());
    return order != 0 ? order : byCompletion(first, second);
}

std::weak_ordering Utils::compareStartDates(const TODOItem& first, const TODOItem& second)
{
    // The same all-day flag serves the start date as well as the due date.
    const std::weak_ordering order = compare(first.startDate(), first.allDay(), second.startDate(), second.allDay());
    return order != 0 ? order : byCompletion(first, second);
}

QUrl Utils::urlForItem(const TODOItem& item)
{
    // An item whose server id is 0 gets an empty URL from the overload taking the id.
    return urlForItem(item.serverID());
}

QUrl Utils::urlForProject(const TODOList& project)
{
    // An id of 0 or below gives an empty URL.
    return urlForProject(project.id_());
}

QUrl Utils::urlForItemDiffView(const TODOItem& item)
{
    return urlForItemDiffView(item.serverID());
}

QUrl Utils::webUrlForItem(const TODOItem& item)
{
    return webUrlForItemServerID(item.serverID());
}

QUrl Utils::webUrlForProject(const TODOList& project)
{
    return webUrlForProject(project.id_());
}

QUrl Utils::QXWebUrlForProject(const TODOList& project)
{
    return QXWebUrlForProject(project.id_());
}

Predicate Utils::filterForItemsThatHaveDueDate()
{
    return Predicate::key(QStringLiteral("dueDate")).isNotNull();
}

Predicate Utils::filterForItemsThatHaveStartDate()
{
    return Predicate::key(QStringLiteral("startDate")).isNotNull();
}

Predicate Utils::filterForOverdueItems(const QDateTime& now)
{
    // The due date must be present as well as reached, so undated items stay out. A due date
    // exactly equal to now already counts as overdue.
    return Predicate::key(QStringLiteral("state")) == 0 && filterForItemsThatHaveDueDate() && Predicate::key(QStringLiteral("dueDate")) <= now;
}

Predicate Utils::filterForItemsThatHaveFiles()
{
    return Predicate::block([](const ManagedObject& item) {
        // The index is looked up per object because the predicate may meet an entity without this
        // relationship. A negative index then ends the test before objectsAt is called with it.
        const int files = item.entity().relationshipIndex(QStringLiteral("files"));
        return files >= 0 && !item.objectsAt(files).isEmpty();
    });
}

Predicate Utils::filterForItemsThatHaveReminder()
{
    // Requires the enabled flag to be true; a reminder that is switched off does not match.
    return Predicate::key(QStringLiteral("reminder.enabled")) == true;
}
