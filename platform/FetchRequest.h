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
    std::function<int(const ManagedObject&, const ManagedObject&)> comparator;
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
