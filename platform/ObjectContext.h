#pragma once

#include "platform/FetchRequest.h"
#include "platform/ManagedObject.h"
#include "platform/ObjectsByNumber.h"
#include "platform/ObjectsByRowID.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class PersistentStore;
class UndoManager;

// The objects inserted, updated and deleted in one change event (or one save).
struct ObjectChanges
{
    QSet<ManagedObject*> inserted;
    QSet<ManagedObject*> updated;
    QSet<ManagedObject*> deleted;
    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
};

// A set of live store objects. The main context of a store holds every object of the store in
// memory, tracks what changed, announces the changes once per turn of the event loop (or when
// processPendingChanges is called) and writes them in one transaction on save. A scratch child
// context holds objects read from outside (server replies) that are never written; it fetches
// only its own objects.
class ObjectContext : public QObject
{
    Q_OBJECT
public:
    // The main context of an open store: loads every object of it.
    explicit ObjectContext(std::shared_ptr<PersistentStore> store, QObject* parent = nullptr);
    // A scratch child of `parent`.
    explicit ObjectContext(ObjectContext* parent);
    ~ObjectContext() override;

    const ObjectModel& model() const { return *m_model; }
    PersistentStore* store() const { return m_store.get(); }
    ObjectContext* parentContext() const { return m_parent; }
    bool isScratch() const { return m_parent != nullptr; }
    QString loadError() const { return m_loadError; }

    ManagedObject* insertNewObject(const QString& entityName);
    template <class T> T* insert() { return static_cast<T*>(insertNewObject(T::entityName())); }
    // Applies the delete rules of the object's relationships, then deletes it.
    void deleteObject(ManagedObject* object);

    QList<ManagedObject*> fetch(const FetchRequest& request) const;
    template <class T> QList<T*> fetchObjects(const FetchRequest& request) const
    {
        QList<T*> result;
        const QList<ManagedObject*> objects = fetch(request);
        result.reserve(objects.size());
        for (ManagedObject* object : objects)
            result.append(static_cast<T*>(object));
        return result;
    }
    ManagedObject* fetchFirst(const FetchRequest& request) const;
    qint64 count(const FetchRequest& request) const;
    bool exists(const FetchRequest& request) const;
    // Every live object of an entity, in no set order.
    const std::vector<ManagedObject*>& objectsOfEntity(const QString& entityName) const;
    // For each of the values that a live object of the entity has in the integer attribute, the
    // first such object in objectsOfEntity order (a Double or Date attribute finds nothing).
    // Answered from an index of the attribute that is made on first use and kept up to date from
    // then on, so looking up a page of server ids costs a look-up per id, not a pass over every
    // object.
    QHash<qint64, ManagedObject*> objectsWithIntegers(const QString& entityName, int attribute,
                                                      const QSet<qint64>& values) const;
    // The same for one value: the first live object with it, or nothing. A look-up, not a pass;
    // the entity is given by its description, so that not even its name is looked up.
    ManagedObject* firstObjectWithInteger(const EntityDescription& entity, int attribute, qint64 value) const;
    // The live object with that value when it is the only one, or nothing (none, or several):
    // a look-up that does not touch the object, for callers that must choose among copies.
    ManagedObject* onlyObjectWithInteger(const EntityDescription& entity, int attribute, qint64 value) const
    {
        const IntegerIndex* index = integerIndex(&entity, attribute);
        return index ? index->single.value(value) : nullptr;
    }
    // Every live object of the entity with that value, in objectsOfEntity order.
    QList<ManagedObject*> objectsWithInteger(const EntityDescription& entity, int attribute, qint64 value) const;
    // Every live object of the entity that has a value in the attribute, in objectsOfEntity order;
    // answered from an index of the attribute kept in the same way.
    QList<ManagedObject*> objectsWithValue(const QString& entityName, int attribute) const;

    // Deletes the matching saved rows at once, with what their delete rules take along, and drops
    // their objects (no undo). Returns the number of objects the request matched, or -1 on a store
    // error.
    int batchDelete(const FetchRequest& request, QString* error = nullptr);

    // The object an object-ID URI names, or nothing for a deleted or unknown object or a URI of
    // another store.
    ManagedObject* objectWithURI(const QUrl& uri) const;

    UndoManager* undoManager() const { return m_undoManager; }

    bool hasChanges() const;
    ObjectChanges unsavedChanges() const { return m_unsaved; }
    // Announces the changes made since the last announcement (objectsDidChange) and closes the
    // current undo group. Called while an announcement runs (by one of its observers), it announces
    // the changes made until then right after that announcement, before control returns to the
    // event loop, so that no other event can slip changes of its own in between.
    void processPendingChanges();
    // Whether objectsDidChange is being emitted now, and the changes it announces.
    bool isDeliveringChanges() const { return m_delivering; }
    // Whether changes were made that no announcement has carried yet.
    bool hasUndeliveredChanges() const { return !m_pending.isEmpty(); }
    const ObjectChanges* changesBeingDelivered() const { return m_changesBeingDelivered; }
    // Whether the object came into the context in the change event being processed: the one being
    // announced, else the one under way. An object from an earlier event is not new, saved or not.
    bool isInsertedInCurrentEvent(const ManagedObject* object) const;
    // Writes every unsaved change in one transaction. On failure nothing is written and the changes
    // stay in the context for the next attempt.
    bool save(QString* error = nullptr);

    // A read-only copy of the saved store for work on another thread: call it on that thread and
    // use the result only there.
    std::unique_ptr<ObjectContext> openReadOnlySnapshot(QString* error = nullptr) const;

Q_SIGNALS:
    void objectsDidChange(const ObjectChanges& changes);
    // processPendingChanges has announced everything it was asked for and no announcement runs.
    void deliveryEnded();
    void didSave(const ObjectChanges& changes);

private:
    friend class ManagedObject;
    friend class PersistentStore;

    ManagedObject* makeObject(const EntityDescription& entity, quint64 loadedNumbers = 0, quint64 loadedTexts = 0);
    void registerLive(ManagedObject* object);
    void unregisterLive(ManagedObject* object);
    ManagedObject* adoptLoaded(const EntityDescription& entity, qint64 rowID, quint64 loadedNumbers,
                               quint64 loadedTexts);

    void objectWasInserted(ManagedObject* object);
    void objectWasChanged(ManagedObject* object);
    void markDeleted(ManagedObject* object);
    void undelete(ManagedObject* object);
    void scheduleProcessing();
    UndoManager* undoRecorder() const; // nothing while undo recording is off
    // Frees the deleted objects whose deletion is saved and that no handle keeps.
    void releaseUnreachable();
    void release(ManagedObject* object);
    // Takes the object out of every relationship, without recording a change.
    void detachRelationships(ManagedObject* object);
    // Gives every unsaved new object the row number it keeps from then on, saved or not yet.
    void obtainPermanentIDs();
    // Keeps the integer indexes in step: a registered object's value moved between two values
    // (nothing for no value), or the object came or went with all its values.
    void integerChanged(ManagedObject* object, int attribute, std::optional<qint64> from, std::optional<qint64> to);
    // Keeps the presence indexes in step: a registered object's attribute got or lost its value.
    void presenceChanged(ManagedObject* object, int attribute, bool present);
    void indexObject(ManagedObject* object, bool add);
    struct IntegerIndex;
    // The index of an integer attribute, made on first use; nothing for another kind of attribute
    // or an entity of another model. Look-ups come in runs on one attribute (a page of server ids,
    // a merge's items), so the index found last is kept at hand: each look-up would otherwise
    // check the entity against the model and walk the list of indexes again, which cost as much
    // as the look-up in the index itself.
    IntegerIndex* integerIndex(const EntityDescription* entity, int attribute) const
    {
        if (entity == m_lastIntegerIndex.entity && attribute == m_lastIntegerIndex.attribute)
            return m_lastIntegerIndex.index;
        return findIntegerIndex(entity, attribute);
    }
    IntegerIndex* findIntegerIndex(const EntityDescription* entity, int attribute) const;
    // Copies of the numbers of an owner's live members, for a count or fetch narrowed to them. A
    // walk over an owner's members otherwise waits on memory twice per member: for the member, then
    // for where it keeps its numbers; its copy is read in order from two arrays. An owner's copy is
    // made on first use and dropped whenever its set of members or one of its members' numbers
    // changes, so it always reads as the members do.
    struct MemberNumbers
    {
        struct Member
        {
            ManagedObject* object = nullptr;
            quint64 present = 0; // its NumberRecord::present
            size_t first = 0;    // where its bits start in `bits`
        };
        std::vector<Member> members; // in the order of the owner's set, deleted members left out
        std::vector<qint64> bits;
        NumberRecord numbersOf(const Member& member) const { return {member.present, bits.data() + member.first}; }
    };
    // The copy of the live members of the owner's to-many relationship, made now if need be;
    // nothing in a scratch context, whose objects' writes are not followed.
    const MemberNumbers* memberNumbersOf(const ManagedObject& owner, int relationship) const;
    // What a fetch or a count walks: the request's candidates (every live object of its entity, or
    // one owner's members), the test each is given, prepared for the entity, and, when the test
    // reads no more than numbers, the copy of the owner's members' numbers it is given instead.
    struct Walk
    {
        const EntityDescription* entity = nullptr;
        const std::vector<ManagedObject*>* all = nullptr;
        const QSet<ManagedObject*>* subset = nullptr; // the owner's members, which replace `all`
        Predicate test;
        const MemberNumbers* copy = nullptr; // replaces the walk over `subset`
    };
    Walk walkFor(const FetchRequest& request) const;
    // Sets the walk's candidates, the members of one object's to-many set when the predicate starts
    // with "<to-one> == <object>" (every live object of the walk's entity otherwise); `rest` is then
    // what is left to test, and `owner` and `relationship` name that set when it is one of this
    // context's objects (nothing otherwise).
    void setCandidates(Walk& walk, const Predicate& predicate, Predicate* rest, const ManagedObject** owner,
                       int* relationship) const;
    // Hands each live candidate of the walk that passes its test to `visit(object)`, until `visit`
    // returns false.
    template <class Visit> void visitMatches(const Walk& walk, const Visit& visit) const;
    // Keep the copies in step: a member's numbers changed or it came or went, or an owner's set of
    // members changed.
    void memberChanged(const ManagedObject* member)
    {
        if (!m_memberNumbers.empty())
            forgetOwnerOf(member);
    }
    void membersChanged(const ManagedObject* owner)
    {
        if (!m_memberNumbers.empty())
            forgetMembersOf(owner);
    }
    void forgetOwnerOf(const ManagedObject* member);
    void forgetMembersOf(const ManagedObject* owner);

    const ObjectModel* m_model = nullptr;
    std::shared_ptr<PersistentStore> m_store;
    ObjectContext* m_parent = nullptr;
    UndoManager* m_undoManager = nullptr;
    QString m_loadError;

    std::vector<std::unique_ptr<ManagedObject>> m_owned;
    std::vector<std::vector<ManagedObject*>> m_live;       // per entity index
    std::vector<ObjectsByRowID> m_byRowID;                // per entity index
    QHash<qint64, ManagedObject*> m_byTempID;
    qint64 m_nextTempID = 1;

    QSet<ManagedObject*> m_releasable; // deleted objects not freed yet
    ObjectChanges m_pending; // since the last announcement
    ObjectChanges m_unsaved; // since the last save
    bool m_processingScheduled = false;
    // Live objects by the value of one integer attribute of their entity, built on first look-up.
    // Most values (ids) belong to one object each: those are one slot of a flat table, and a
    // look-up of one of them does not touch the object.
    struct IntegerIndex
    {
        int entity = -1;
        int attribute = -1;
        ObjectsByNumber single;
        QHash<qint64, QList<ManagedObject*>> shared; // values that several objects have
        void add(qint64 value, ManagedObject* object);
        void remove(qint64 value, ManagedObject* object);
        ManagedObject* first(qint64 value) const;
        QList<ManagedObject*> all(qint64 value) const;
    };
    mutable std::vector<IntegerIndex> m_integerIndexes;
    // The index integerIndex found last (an element of m_integerIndexes), by the description and
    // attribute it was asked for; nothing once the indexes are dropped.
    struct LastIntegerIndex
    {
        const EntityDescription* entity = nullptr;
        int attribute = -1;
        IntegerIndex* index = nullptr;
    };
    mutable LastIntegerIndex m_lastIntegerIndex;
    // Live objects that have a value in one attribute of their entity, built on first look-up.
    struct PresenceIndex
    {
        int entity = -1;
        int attribute = -1;
        QSet<ManagedObject*> objects;
    };
    mutable std::vector<PresenceIndex> m_presenceIndexes;
    // The copies of one to-many relationship's members' numbers, by owner.
    struct MemberNumbersIndex
    {
        int ownerEntity = -1;
        int relationship = -1; // of the owner's entity
        int memberEntity = -1;
        int inverse = -1; // the members' to-one relationship back to their owner
        QHash<const ManagedObject*, MemberNumbers> byOwner;
    };
    mutable std::vector<MemberNumbersIndex> m_memberNumbers;
    bool m_delivering = false;
    const ObjectChanges* m_changesBeingDelivered = nullptr;
    bool m_announceAgain = false; // processPendingChanges was called during an announcement
};
