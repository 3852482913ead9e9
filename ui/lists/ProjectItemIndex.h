#pragma once

#include "platform/ObjectHandle.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <vector>

class EntityDescription;
class ObjectContext;
class TODOList;
struct ObjectChanges;

// The live items of the projects asked for, as compact records: a handle to each item and a copy
// of the numbers it holds (its quadrant, state, manual index, dates). A project shown for the first
// time is arranged from its records, a few arrays read in order, where reading its items themselves
// waits on memory once or twice per item. A project's records are made when it is first asked for
// and kept from the context's change notices: a project whose members or whose items' numbers have
// changed since is read from its items again when next asked for.
class ProjectItemIndex : public QObject
{
    Q_OBJECT
public:
    // One project's items, in the order of their addresses, which arrangements keep among items
    // of equal keys.
    struct Records
    {
        struct Item
        {
            ObjectHandle<ManagedObject> object;
            quint64 present = 0; // the item's NumberRecord::present
            size_t first = 0;    // where its bits start in `bits`
            // Read once here, as every arrangement of the project asks for them first.
            qint64 quadrant = 0;
            qint64 state = 0;
        };
        std::vector<Item> items;
        std::vector<qint64> bits;

        NumberRecord numbersOf(const Item& item) const { return {item.present, bits.data() + item.first}; }
    };

    explicit ProjectItemIndex(QObject* parent = nullptr);

    // The records of the project's live items, as its items hold now. While the context has
    // changes it has not announced, they are read from the items and not kept.
    const Records& recordsOf(ObjectContext& context, TODOList& project);

private:
    // `entity` is the items' entity.
    static Records read(const EntityDescription& entity, const TODOList& project);
    void follow(const ObjectChanges& changes);
    void forget(ManagedObject* project);

    QPointer<ObjectContext> m_context; // the context of the kept records
    QMetaObject::Connection m_connection;
    QHash<ObjectHandle<ManagedObject>, Records> m_projects; // the current records by project
    std::vector<int> m_numberAttributes;                     // of the item entity
    Records m_unkept;
};
