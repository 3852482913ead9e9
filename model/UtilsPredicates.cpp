// The filters and sort orders that item lists, the project list and the collaborator lists share.
#include "model/Utils.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const Predicate::Options kCaseAndDiacriticInsensitive = Predicate::CaseInsensitive | Predicate::DiacriticInsensitive;

// An invalid date and the distantPast marker both mean that the range is open at this end.
std::optional<QDateTime> lowerBound(const QDateTime& minDate)
{
    if (!minDate.isValid() || minDate == Utils::distantPast())
        return std::nullopt;
    return minDate;
}

// The counterpart of lowerBound: an invalid date or distantFuture leaves the range open at the
// top.
std::optional<QDateTime> upperBound(const QDateTime& maxDate)
{
    if (!maxDate.isValid() || maxDate == Utils::distantFuture())
        return std::nullopt;
    return maxDate;
}

// Shares its signature with asSeconds, so boundsOf can take either one as the conversion that fits
// how the key is stored.
QVariant asDate(const QDateTime& date)
{
    return date;
}

// Stamps are stored as seconds since 1970.
QVariant asSeconds(const QDateTime& date)
{
    // Milliseconds survive as a fraction: 1500 ms become 1.5.
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

// The counted bounds of a range joined by AND; nothing when neither bound counts.
std::optional<Predicate> boundsOf(const QString& key, const QDateTime& minDate, const QDateTime& maxDate,
                                  QVariant (*boundValue)(const QDateTime&))
{
    // The range is half open, with the lower bound included and the upper one excluded, so
    // adjoining ranges share no item. The filter functions decide what a range without bounds
    // means, which is why that case is returned as nothing.
    QList<Predicate> bounds;
    if (const auto lower = lowerBound(minDate))
        bounds.append(Predicate::key(key) >= boundValue(*lower));
    if (const auto upper = upperBound(maxDate))
        bounds.append(Predicate::key(key) < boundValue(*upper));
    if (bounds.isEmpty())
        return std::nullopt;
    return Predicate::all(bounds);
}

// An empty list sets no restriction, negated or not.
Predicate byUsernames(const QString& key, const QStringList& usernames, bool negate)
{
    if (usernames.isEmpty())
        return Predicate::constant(true);
    QList<Predicate> parts;
    for (const QString& username : usernames)
        parts.append(negate ? Predicate::key(key) != username : Predicate::key(key) == username);
    // Negation turns "is one of them" into "differs from each of them", so the parts must be
    // joined by AND. With OR, two different names would let every value pass.
    return negate ? Predicate::all(parts) : Predicate::any(parts);
}

bool isNoValue(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// Lower-cased names, nameless last; equal names by index. The order never writes to the objects.
template <class T> QList<T*> sortedAlphabetically(QList<T*> objects)
{
    std::stable_sort(objects.begin(), objects.end(), [](const T* a, const T* b) {
        const QString first = a->name();
        const QString second = b->name();
        // True only when the first has a name and the second has none. Two nameless objects
        // compare as equal and keep their incoming order.
        if (first.isNull() || second.isNull())
            return !first.isNull() && second.isNull();
        const int order = first.toLower().compare(second.toLower());
        if (order != 0)
            return order < 0;
        return a->index() < b->index();
    });
    return objects;
}

template <class T> QList<T*> sortedBy(QList<T*> objects, const QList<SortDescriptor>& descriptors)
{
    // The stable sort keeps the incoming order of objects that tie on every descriptor. The list
    // holds pointers that are dereferenced, so none may be null.
    std::stable_sort(objects.begin(), objects.end(),
                     [&descriptors](const T* a, const T* b) { return Utils::compareObject(*a, *b, descriptors) < 0; });
    return objects;
}

// Both keys get the same direction, so a descending sort also reverses the order among ties.
QList<SortDescriptor> descriptors(const QString& firstKey, const QString& secondKey, bool ascending)
{
    SortDescriptor first;
    first.key = firstKey;
    first.ascending = ascending;
    SortDescriptor second;
    second.key = secondKey;
    second.ascending = ascending;
    return {first, second};
}

// Values that begin with the text come first; the others from Z to A, ignoring case.
Utils::UserOrder userOrder(const QString& property, const QString& text)
{
    // Property and text are captured by copy because the returned function outlives this call.
    return [property, text](const User& a, const User& b) {
        const QString first = a.value(property).toString();
        const QString second = b.value(property).toString();
        const bool firstMatches = Utils::string(first, text, true);
        const bool secondMatches = Utils::string(second, text, true);
        // When just one of the two begins with the text, that alone decides. An empty text matches
        // nobody, which leaves only the Z to A order.
        if (firstMatches != secondMatches)
            return firstMatches;
        return first.compare(second, Qt::CaseInsensitive) > 0;
    };
}

} // namespace

// Serves as a marker for "no lower limit": lowerBound compares for equality, so callers have to
// pass this very moment. The static lives until the program ends, which keeps the returned
// reference valid.
const QDateTime& Utils::distantPast()
{
    static const QDateTime date(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

const QDateTime& Utils::distantFuture()
{
    static const QDateTime date(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

Predicate Utils::filterItemsWithCreationBetweenMinDate(const QDateTime& minDate, const QDateTime& maxDate)
{
    // A range open at both ends lets every item through.
    return boundsOf(QStringLiteral("creationDate"), minDate, maxDate, asDate).value_or(Predicate::constant(true));
}

Predicate Utils::filterItemsWithTimestampBetweenMinDate(const QDateTime& minDate, const QDateTime& maxDate)
{
    // This key holds seconds, so the bounds are converted with asSeconds before the comparison.
    return boundsOf(QStringLiteral("lastModifiedTimestamp"), minDate, maxDate, asSeconds)
        .value_or(Predicate::constant(true));
}

Predicate Utils::filterItemsWithDelegationDatesBetweenMinDate(const QDateTime& minDate, const QDateTime& maxDate)
{
    return boundsOf(QStringLiteral("delegationTimestamp"), minDate, maxDate, asSeconds)
        .value_or(Predicate::constant(true));
}

Predicate Utils::filterItemsWithCompletionDatesBetweenMinDate(const QDateTime& minDate, const QDateTime& maxDate)
{
    // Without bounds the filter still asks for a completion date, unlike the creation filter,
    // which then accepts everything.
    return boundsOf(QStringLiteral("completionDate"), minDate, maxDate, asDate)
        .value_or(Predicate::key(QStringLiteral("completionDate")).isNotNull());
}

Predicate Utils::filterItemsWithDueDatesBetweenMinDate(const QDateTime& minDate, const QDateTime& maxDate)
{
    // The check for a due date is added whatever the bounds are, so undated items stay out even of
    // an open range.
    return boundsOf(QStringLiteral("dueDate"), minDate, maxDate, asDate).value_or(Predicate::constant(true))
        && filterForItemsThatHaveDueDate();
}

Predicate Utils::filterFollowedItems()
{
    return Predicate::key(QStringLiteral("following")) == true;
}

Predicate Utils::filterByOwnerUsernames(const QStringList& usernames, bool negate)
{
    return byUsernames(QStringLiteral("ownerUsername"), usernames, negate);
}

Predicate Utils::filterByCreators(const QStringList& usernames, bool negate)
{
    return byUsernames(QStringLiteral("creatorUsername"), usernames, negate);
}

Predicate Utils::filterByCompletedBy(const QStringList& usernames, bool negate)
{
    return byUsernames(QStringLiteral("completedByUsername"), usernames, negate);
}

// Empty text gives no predicate at all, so the caller can tell "no search" from a search without
// hits. A hit in either the name or the description is enough.
std::optional<Predicate> Utils::filterBySearchString(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return Predicate::key(QStringLiteral("name")).contains(text, kCaseAndDiacriticInsensitive)
        || Predicate::key(QStringLiteral("descriptionText")).contains(text, kCaseAndDiacriticInsensitive);
}

// Narrows the lists inside the caller's dictionary as well as returning the result. Keys whose
// lists become empty stay in the argument but are missing from the result. To widen a search
// again, the caller needs to pass an unfiltered dictionary. Empty text returns the dictionary as
// it is.
std::optional<Utils::ItemDictionary> Utils::filterItemsBySearchField(const QString& text, ItemDictionary& itemDictionary)
{
    if (itemDictionary.isEmpty())
        return std::nullopt;
    const std::optional<Predicate> matches = filterBySearchString(text);
    if (!matches)
        return itemDictionary;
    ItemDictionary narrowed;
    for (auto entry = itemDictionary.begin(); entry != itemDictionary.end(); ++entry) {
        // Null entries are removed along with the items that do not match.
        entry.value().removeIf([&matches](const TODOItem* item) { return !item || !matches->evaluate(*item); });
        if (!entry.value().isEmpty())
            narrowed.insert(entry.key(), entry.value());
    }
    return narrowed;
}

// Leaves its argument untouched and collects the matches in new lists that hold the same item
// pointers. Keys without a match are left out.
Utils::ItemDictionary Utils::filterItemsByOwner(const QString& username, const ItemDictionary& itemDictionary)
{
    const Predicate owned = Predicate::key(QStringLiteral("ownerUsername")) == username;
    ItemDictionary result;
    for (auto entry = itemDictionary.cbegin(); entry != itemDictionary.cend(); ++entry) {
        QList<TODOItem*> items;
        for (TODOItem* item : entry.value())
            if (item && owned.evaluate(*item))
                items.append(item);
        if (!items.isEmpty())
            result.insert(entry.key(), items);
    }
    return result;
}

std::function<bool(const User&)> Utils::predicateToFilterUsersByEmailWithText(const QString& text)
{
    // The text is folded once here, while each e-mail is folded when its user is tested. Users
    // with a null e-mail never match.
    const QString needle = Predicate::fold(text, Predicate::CaseInsensitive);
    return [needle](const User& user) {
        return !user.email.isNull() && Predicate::fold(user.email, Predicate::CaseInsensitive).contains(needle);
    };
}

QList<TODOItem*> Utils::olderFirst(const QList<TODOItem*>& items)
{
    QList<TODOItem*> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TODOItem* a, const TODOItem* b) {
        // Items without a due date go last. Testing a first makes two undated items equal, which
        // the sort needs for a consistent order.
        if (isAbsentDate(a->dueDate()))
            return false;
        if (isAbsentDate(b->dueDate()))
            return true;
        return a->dueDate() < b->dueDate();
    });
    return sorted;
}

// Differs from sortByAlphabetical with ascending order: nameless items come last here, but first
// there.
QList<TODOItem*> Utils::alphabeticalByName(const QList<TODOItem*>& items)
{
    return sortedAlphabetically(items);
}

QList<TODOList*> Utils::alphabeticalByName(const QList<TODOList*>& projects)
{
    return sortedAlphabetically(projects);
}

// Equal indexes are ordered by name, in the same direction.
QList<TODOItem*> Utils::sortByIndex(const QList<TODOItem*>& items, bool ascending)
{
    return sortedBy(items, descriptors(QStringLiteral("index"), QStringLiteral("name"), ascending));
}

QList<TODOList*> Utils::sortByIndex(const QList<TODOList*>& projects, bool ascending)
{
    return sortedBy(projects, descriptors(QStringLiteral("index"), QStringLiteral("name"), ascending));
}

// Equal names are ordered by index. The comparison runs through compareObject, where an absent
// name is the smallest value.
QList<TODOItem*> Utils::sortByAlphabetical(const QList<TODOItem*>& items, bool ascending)
{
    return sortedBy(items, descriptors(QStringLiteral("name"), QStringLiteral("index"), ascending));
}

QList<TODOList*> Utils::sortByAlphabetical(const QList<TODOList*>& projects, bool ascending)
{
    return sortedBy(projects, descriptors(QStringLiteral("name"), QStringLiteral("index"), ascending));
}

// Returns -1, 0 or 1. The descriptors are tried in turn, and a later one matters only when all
// earlier ones tie.
int Utils::compareObject(const ManagedObject& first, const ManagedObject& second,
                         const QList<SortDescriptor>& sortDescriptors)
{
    for (const SortDescriptor& sort : sortDescriptors) {
        int order;
        // A descriptor's own comparator replaces the comparison by key, but the ascending flag
        // still applies to its result.
        if (sort.comparator) {
            order = sort.comparator(first, second);
        } else {
            const QVariant left = first.value(sort.key);
            const QVariant right = second.value(sort.key);
            // Absent values are the smallest, as in the store's own sorting.
            if (isNoValue(left) || isNoValue(right))
                order = int(!isNoValue(left)) - int(!isNoValue(right));
            else
                order = Predicate::compareValues(left, right, sort.options).value_or(0);
        }
        if (order != 0)
            return (order < 0) == sort.ascending ? -1 : 1;
    }
    return 0;
}

Utils::UserOrder Utils::sortDescriptorsToSortUserByEmailWithText(const QString& text)
{
    return userOrder(QStringLiteral("email"), text);
}

Utils::UserOrder Utils::sortDescriptorsToSortUserByFullnameWithText(const QString& text)
{
    return userOrder(QStringLiteral("fullName"), text);
}

bool Utils::string(const QString& text, const QString& hasPrefix, bool caseInsensitive)
{
    // An empty prefix does not match, although startsWith would accept it; userOrder depends on
    // this when there is no search text.
    if (text.isEmpty() || hasPrefix.isEmpty())
        return false;
    return text.startsWith(hasPrefix, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

std::optional<qint64> Utils::wholeNumber(const QVariant& value)
{
    // Decides by the stored type, so a text such as "42" or a bool is refused and not converted.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::ULongLong:
        // Unsigned values above the qint64 maximum would turn negative when converted, so they
        // give no result.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // 42.0 gives 42, while 42.5, infinity and NaN are refused. The limit lies a little below
        // 2^63, about 9.22e18, because casting a double outside the qint64 range is undefined
        // behaviour.
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 9.2e18)
            return std::nullopt;
        return qint64(number);
    }
    default:
        return std::nullopt;
    }
}
