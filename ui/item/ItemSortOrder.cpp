/*
 * Turns a sort mode number into a list of sort descriptors, where each later one decides only
 * between items the earlier ones leave equal. descriptors checks the mode, then puts together the
 * state, an optional star order, the mode's own order and the creation date. The mode's order is
 * either a property key or a comparison function, each with a direction.
 */
#include "ui/item/ItemSortOrder.h"

#include "model/TODOItem.h"

namespace {

const TODOItem& item(const ManagedObject& object)
{
    return static_cast<const TODOItem&>(object);
}

SortDescriptor byKey(const QString& key, bool ascending)
{
    SortDescriptor sort;
    sort.key = key;
    sort.ascending = ascending;
    return sort;
}

// A plain function, so that the window can tell an order set again from a new one.
SortDescriptor byComparator(SortDescriptor::PlainComparator comparator, bool ascending)
{
    SortDescriptor sort;
    sort.comparator = comparator;
    sort.ascending = ascending;
    return sort;
}

SortDescriptor byStar()
{
    return byComparator([](const ManagedObject& a, const ManagedObject& b) { return item(a).compareByStar(item(b)); },
                        true);
}

// Modes 3 and 4 share this one comparison; the ascending flag alone turns the order round.
SortDescriptor byDueDates(bool ascending)
{
    return byComparator(
        [](const ManagedObject& a, const ManagedObject& b) { return item(a).compareByDueDates(item(b)); }, ascending);
}

// Titles in the user's language order.
SortDescriptor byName()
{
    return byComparator(
        [](const ManagedObject& a, const ManagedObject& b) {
            // localeAwareCompare promises only the sign of its result, so it is reduced to -1, 0
            // or 1.
            const int order = QString::localeAwareCompare(item(a).name(), item(b).name());
            return order < 0 ? -1 : (order > 0 ? 1 : 0);
        },
        true);
}

SortDescriptor modeDescriptor(qint64 mode)
{
    switch (mode) {
    case 0:
        return byKey(QStringLiteral("index"), false);
    case 1:
        return byName();
    case 2:
        return byStar();
    case 3:
        return byDueDates(true);
    case 4:
        return byDueDates(false);
    case 5:
        return byKey(QStringLiteral("completionPercentage"), false);
    case 6:
        return byKey(QStringLiteral("completionPercentage"), true);
    case 7:
        return byKey(QStringLiteral("effort"), false);
    case 8:
        return byKey(QStringLiteral("effort"), true);
    case 9:
        return byKey(QStringLiteral("icon"), false);
    case 10:
        return byKey(QStringLiteral("creationDate"), false);
    case 11:
        return byKey(QStringLiteral("creationDate"), true);
    case 12:
        return byKey(QStringLiteral("completionDate"), false);
    case 13:
        return byKey(QStringLiteral("completionDate"), true);
    case 14:
        return byKey(QStringLiteral("lastModifiedTimestamp"), false);
    case 15:
        return byKey(QStringLiteral("lastModifiedTimestamp"), true);
    // Mode 16 lands here, as descriptors has already turned away anything outside the range. A new
    // mode needs its own case and a higher kLastMode, or it would sort by owner.
    default:
        return byKey(QStringLiteral("ownerUsername"), true);
    }
}

} // namespace

std::optional<QList<SortDescriptor>> ItemSortOrder::descriptors(qint64 mode, bool starredOnTop)
{
    if (mode < kManualMode || mode > kLastMode)
        return std::nullopt;
    QList<SortDescriptor> sorts{byKey(QStringLiteral("state"), true)};
    // Mode 3 with starred on top gives state, star, due date, creation date. Mode 0 skips the star
    // step, which would otherwise break up the manual order. In mode 2 the star order may appear
    // twice, and the second has no effect.
    if (mode != kManualMode && starredOnTop)
        sorts.append(byStar());
    sorts.append(modeDescriptor(mode));
    sorts.append(byKey(QStringLiteral("creationDate"), false));
    return sorts;
}
