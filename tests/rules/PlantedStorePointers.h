// Test input of tools/check-store-pointers.py, never compiled: each line ending in "<- rejected"
// must be rejected, and no other line. tests/rules/CMakeLists.txt runs the check on it.
#pragma once

#include "platform/ObjectHandle.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <vector>

#include <memory>

class Avatar;
class ObjectContext;
class TODOItem;
class TODOList;

class PlantedController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit PlantedController(TODOList* project, QObject* parent = nullptr);
    TODOItem* shownItem() const { TODOItem* local = m_item; return local; }
    QList<TODOItem*> items() const;
    void show(const QList<TODOItem*>& items, TODOList& project);
    static TODOItem* itemOf(const QString& uri);
    int count() const;

Q_SIGNALS:
    void countChanged();

private:
    struct Row
    {
        TODOItem *item; // <- rejected
        QString title;
    };

    TODOList* m_project = nullptr; // <- rejected
    const TODOList& m_shownProject; // <- rejected
    TODOItem* m_item{nullptr}; // <- rejected
    QList<TODOItem*> m_items; // <- rejected
    QHash<const TODOItem*, QString> m_titles; // <- rejected
    QHash<QString, Avatar*> m_avatars; // <- rejected
    std::vector<std::pair<qint64, ManagedObject*>> m_changed; // <- rejected
    QHash<qint64,
          TODOItem*> m_byServerID; // <- rejected
    using ItemsByID = QHash<qint64, TODOItem*>; // <- rejected

    ObjectHandle<TODOList> m_heldProject;
    QList<ObjectHandle<TODOItem>> m_heldItems;
    QHash<ObjectHandle<TODOItem>, QString> m_heldTitles;
    QHash<QUrl, qint64> m_versionsByURI;
    std::function<TODOItem*(const QString& uri)> m_lookUp;
    std::function<void(TODOItem* item)> m_done;
    QPointer<QObject> m_view;
    QList<qint64> m_serverIDs;
    QList<Row> m_rows;
    ItemsByID m_byID;
    std::shared_ptr<const struct PlantedSnapshotJob> m_job;
    QList<PlantedKeptValues> m_keptValues;
};

// Values made for one call and dropped with it: nothing keeps them.
struct PlantedPaintValues
{
    TODOItem* item = nullptr;
    QString title;
};
struct PlantedChanges
{
    QList<TODOItem*> inserted;
    QList<PlantedPaintValues> rows;
    using ByProject = QHash<const TODOList*, QList<TODOItem*>>;
};
using PlantedItemsByURI = QHash<QString, TODOItem*>;

// The same, kept by a member of a class above: rejected where the pointer is.
struct PlantedKeptValues
{
    TODOItem* item = nullptr; // <- rejected
};

// A job that holds the read-only snapshot its objects live in.
struct PlantedSnapshotJob
{
    std::shared_ptr<const ObjectContext> snapshot;
    QList<const TODOItem*> items;
    QHash<const TODOList*, int> slotOf;
    TODOList* writable = nullptr; // <- rejected
};

// A class with a base may live anywhere: its members are always kept.
struct PlantedDerived : PlantedPaintValues
{
    TODOList* project = nullptr; // <- rejected
};

// Variables at namespace scope live for good.
QHash<qint64, TODOItem*> plantedCache; // <- rejected
static TODOList* plantedLastProject = nullptr; // <- rejected

// Class bodies in source files are members too; this one is made on the heap.
struct PlantedJob
{
    TODOItem* item = nullptr; // <- rejected
    int quadrant = 0;
};

inline void plantedFunction(TODOItem* item)
{
    TODOItem* local = item;
    QList<TODOItem*> locals{local};
    Q_UNUSED(locals);
    PlantedPaintValues values{item, QString()};
    PlantedChanges::ByProject byProject;
    auto job = std::make_shared<PlantedJob>();
}
