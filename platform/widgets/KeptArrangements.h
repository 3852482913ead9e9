#pragma once

#include "platform/FetchRequest.h"
#include "platform/ObjectHandle.h"
#include "platform/Predicate.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <vector>

class ManagedObject;
class ObjectContext;
struct ObjectChanges;

// The arrangements of a list's fetches that are not on show, kept current as their context changes,
// so that showing one again reads no object: a list that switches between a few large fetches (the
// items of one project's quadrant, then of another's) takes the kept arrangement instead of fetching,
// filtering and sorting anew. Each is kept under an owner, the object its fetch narrows to.
//
// Each change notice is followed one object at a time: a changed or new object of the fetched entity
// leaves its place and, when the fetch still gives it, goes to its place in the order; a deleted one
// leaves. A burst of many changes drops the arrangements it touches instead, and so does the
// deletion of an owner. The fetch's predicate and order must read the fetched objects' own values
// only; the filter may read other objects too, so a change of any other object leaves the filtered
// rows to be filtered anew from the kept order when shown.
class KeptArrangements : public QObject
{
    Q_OBJECT
public:
    using Objects = QList<ManagedObject*>;

    struct Arrangement
    {
        FetchRequest request;
        Objects sorted;   // every live object the request gives, in the order
        Objects arranged; // those of them that passed `filter`, in the order
        Predicate filter;
        quint64 filterGeneration = 0; // the list's own count of its filters, when `arranged` was made
        bool arrangedCurrent = true;  // false once an object the filter may read has changed
    };

    explicit KeptArrangements(qsizetype capacity, QObject* parent = nullptr);

    // Keeps `arrangement`, sorted by `order`, in place of what was kept for the owner; beyond the
    // capacity the one shown least recently goes. An arrangement of another context drops every
    // other first; a new order must clear() them.
    void keep(ObjectContext& context, ManagedObject* owner, Arrangement arrangement, const QList<SortDescriptor>& order);
    // The arrangement kept for the owner in `context`, current up to the last change notice; none
    // when nothing is kept for it.
    Arrangement* find(const ObjectContext& context, const ManagedObject* owner);
    void clear();
    // The owner whose fetch the list shows now; none while it shows another list.
    ManagedObject* shownOwner() const { return m_shown.get(); }
    void setShownOwner(ManagedObject* owner) { m_shown = owner; }

private:
    struct Kept
    {
        ObjectHandle<ManagedObject> owner;
        Arrangement arrangement;
    };
    // Beyond this many changed objects of one notice, the arrangements are dropped, not followed.
    static constexpr qsizetype kOneByOne = 64;

    void follow(const ObjectChanges& changes);
    // Takes the object out of the arrangement and puts it back where it now belongs, if anywhere.
    void place(Arrangement& arrangement, ManagedObject* object, bool stillThere) const;
    void insertInOrder(Objects& objects, ManagedObject* object) const;

    const qsizetype m_capacity;
    QPointer<ObjectContext> m_context;
    QMetaObject::Connection m_connection;
    QList<SortDescriptor> m_order;
    std::vector<Kept> m_kept; // the one shown most recently last
    ObjectHandle<ManagedObject> m_shown;
};
