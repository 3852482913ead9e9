// Test input of tools/check-store-pointers.py, never compiled: each line ending in "<- rejected"
// must be rejected, and no other line. tests/rules/CMakeLists.txt runs the check on it.
#pragma once

#include "platform/ObjectHandle.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <vector>

class TODOItem;
class TODOList;
class Avatar;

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
    // plain pointer: handed to observers while the event is delivered, never kept
    QList<TODOItem*> m_deliveredNow;
};

// Class bodies in source files are members too.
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
}
