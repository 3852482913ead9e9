#pragma once

#include "platform/Predicate.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class ManagedObject;

struct SortDescriptor
{
    QString key;
    bool ascending = true;
    Predicate::Options options = Predicate::None;
    // When set, orders two objects itself (negative, zero, positive) instead of comparing key values.
    // A plain function (a lambda without captures, say) lets the order be compared with another.
    std::function<int(const ManagedObject&, const ManagedObject&)> comparator;
    using PlainComparator = int (*)(const ManagedObject&, const ManagedObject&);

    // Whether both put objects in the same order. Comparators are the same only as the same plain
    // function: any other two are taken as different orders.
    bool sameOrderAs(const SortDescriptor& other) const
    {
        if (key != other.key || ascending != other.ascending || options != other.options)
            return false;
        if (!comparator || !other.comparator)
            return !comparator && !other.comparator;
        const PlainComparator* mine = comparator.target<PlainComparator>();
        const PlainComparator* theirs = other.comparator.target<PlainComparator>();
        return mine && theirs && *mine == *theirs;
    }
};

struct FetchRequest
{
    QString entityName;
    Predicate predicate;
    QList<SortDescriptor> sortDescriptors;
    qint64 fetchLimit = 0; // 0: no limit
    // Properties the caller will read; every object of the store is fully in memory, so this
    // only documents intent and is kept for background reads.
    QStringList propertiesToFetch;

    FetchRequest() = default;
    explicit FetchRequest(QString entity, Predicate where = {}) : entityName(std::move(entity)), predicate(std::move(where)) {}
};
