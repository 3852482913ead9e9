#include "model/ItemRecurrence.h"

#include "model/DataModelProtocol.h"
#include "model/ItemLifecycle.h"
#include "model/ItemTag.h"
#include "model/TagManager.h"
#include "model/TODOItem.h"
#include "model/Utils.h"

#include <QHash>

std::optional<ItemRecurrence::Period> ItemRecurrence::periodOf(const QString& frequency, const QDateTime& dueDate)
{
    static const QHash<QString, Period> fixed{
        {QStringLiteral("Daily"), {0, 1}},     {QStringLiteral("Weekly"), {0, 7}},
        {QStringLiteral("Biweekly"), {0, 14}}, {QStringLiteral("4-weekly"), {0, 28}},
        {QStringLiteral("Monthly"), {1, 0}},   {QStringLiteral("Quarterly"), {3, 0}},
        {QStringLiteral("Semesterly"), {6, 0}}, {QStringLiteral("Yearly"), {12, 0}},
    };
    if (frequency == QLatin1String("Weekdays")) {
        // 1 Sunday .. 7 Saturday: Sunday to Thursday go on by a day, Friday by 3, Saturday by 2.
        const int weekday = Utils::dayOfTheWeek(dueDate);
        return Period{0, weekday <= 5 ? 1 : 9 - weekday};
    }
    const auto found = fixed.constFind(frequency);
    if (found == fixed.constEnd())
        return std::nullopt;
    return *found;
}

QDateTime ItemRecurrence::advance(const QDateTime& date, const Period& period)
{
    if (!date.isValid())
        return QDateTime();
    const QDateTime local = date.toLocalTime();
    // Months first, so that January 31 plus a month is the last day of February.
    const QDate day = local.date().addMonths(period.months).addDays(period.days);
    const QDateTime result(day, local.time());
    if (result.isValid())
        return result;
    // Skipped by a change of the clocks: the same wall-clock time read at the offset in force
    // before the change, which lands as far after the change as the time lay after its start.
    const int offsetBefore = QDateTime(day.addDays(-1), local.time()).offsetFromUtc();
    const qint64 wallClock = QDateTime(day, local.time(), Qt::UTC).toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(wallClock - qint64(offsetBefore) * 1000).toLocalTime();
}

TODOItem* ItemRecurrence::performRecurrence(TODOItem* item, DataModelProtocol& model, const QDateTime& now)
{
    if (!item || !Utils::itemIsRecurrent(*item))
        return nullptr;
    if (item->childID() != 0)
        return nullptr; // it has recurred already
    const std::optional<Period> period = periodOf(item->frequency(), item->dueDate());
    if (!period)
        return nullptr;
    const QDateTime nextDue = advance(item->dueDate(), *period);
    const QDateTime nextStart = advance(item->startDate(), *period);
    // The until date is the last day on which an occurrence may fall due.
    const QDateTime until = item->untilDate();
    if (until.isValid() && nextDue.toLocalTime().date() > until.toLocalTime().date())
        return nullptr;

    TODOItem* next = ItemLifecycle::makeItem(item->context(), [&] {
        TODOItem* made = model.newItemToCopy(item->context());
        made->setList(item->list());
        item->copyTo(made, false, false, false, false);
        made->resetIDs();
        // Through the tag manager, so that the tags reach the server too.
        for (const ItemTag* tag : item->tags())
            TagManager::sharedInstance().addTagName(tag->name(), made);
        made->setParentID(item->id_());
        made->setChildID(0);
        made->setCreationDate(now);
        made->setCompletionDate(QDateTime());
        made->setCompletionPercentage(0);
        made->setDueDate(nextDue);
        made->setStartDate(nextStart);
        made->setState(0);
        return made;
    });
    item->setChildID(next->id_());
    return next;
}
