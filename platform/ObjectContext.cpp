/*
 * Keeps the objects of one store in memory: owns them, finds them, tracks what changed and writes
 * it back. An object enters through makeObject and registerLive, which put it in m_owned and in
 * its entity's list in m_live; fetches and the integer, presence and member-number indexes draw on
 * those live objects. A change lands in m_pending until processPendingChanges announces it, and in
 * m_unsaved until save() writes it. A deleted object leaves its live list but stays owned, so that
 * undo can bring it back, until releaseUnreachable finds nothing holding it.
 */
#include "platform/ObjectContext.h"

#include "platform/ObjectHandle.h"
#include "platform/PersistentStore.h"
#include "platform/UndoManager.h"

#include <QMetaObject>

#include <algorithm>
#include <array>
#include <limits>

namespace {
// Handed out by reference or pointer where an entity is unknown or nothing can match, so they have
// to outlive the calls.
const std::vector<ManagedObject*> kNoObjects;
const QSet<ManagedObject*> kNoMembers;

// Visits the objects of a container, in its order, until `visit` returns false. A visit waits on
// memory, not on work: each object is asked for a few turns ahead of its own, so the reads of
// several overlap. The container is walked once (a step through a set costs more than the visit of
// a small project's item): the objects to come wait in a short ring. A visit that tests the
// objects' values waits a second time, for where each object keeps its numbers: with `numbers`,
// those are asked for half the ring ahead, once the object itself has come in.
template <class Container, class Visit> void visitUntil(const Container& objects, bool numbers, Visit visit)
{
    constexpr size_t kLookahead = 16; // a power of two
    constexpr size_t kNumbersLookahead = kLookahead / 2;
    std::array<ManagedObject*, kLookahead> coming;
    size_t entered = 0;
    size_t visited = 0;
    for (ManagedObject* object : objects) {
        __builtin_prefetch(object);
        // With 20 objects entered, object 12 (counted from 0) is read here for the place of its
        // numbers; it was itself asked for eight turns ago.
        if (numbers && entered >= kNumbersLookahead)
            __builtin_prefetch(coming[(entered - kNumbersLookahead) % kLookahead]->numberRecord().bits);
        // With 16 waiting, the oldest is visited first. That frees the very slot filled next, as
        // both counters then leave the same remainder. The container is still being walked, so a
        // visit must not alter it.
        if (entered - visited == kLookahead && !visit(coming[visited++ % kLookahead]))
            return;
        coming[entered++ % kLookahead] = object;
    }
    // What is left in the ring follows in the same order; a container of 16 objects or fewer is
    // visited wholly here.
    while (visited < entered)
        if (!visit(coming[visited++ % kLookahead]))
            return;
}
} // namespace

// The model pointer has to be taken before the store is moved from. A failed load does not stop
// construction: the reason stays in m_loadError, which the caller must look at.
ObjectContext::ObjectContext(std::shared_ptr<PersistentStore> store, QObject* parent)
    : QObject(parent), m_model(&store->model()), m_store(std::move(store))
{
    m_live.resize(m_model->entities().size());
    m_byRowID.resize(m_model->entities().size());
    // Without an undo manager, undoRecorder() answers null and nothing is recorded.
    if (!m_store->isReadOnly())
        m_undoManager = new UndoManager(this);
    QString error;
    if (!m_store->load(*this, &error))
        m_loadError = error;
    // Done only after the load has returned, so that an object waking up can find the others that
    // were loaded.
    for (auto& object : m_owned)
        object->awakeFromFetch();
}

// A child context shares the parent's model but has neither store nor undo manager, so it starts
// empty and save() refuses.
ObjectContext::ObjectContext(ObjectContext* parent)
    : QObject(parent), m_model(parent->m_model), m_parent(parent)
{
    m_live.resize(m_model->entities().size());
    m_byRowID.resize(m_model->entities().size());
}

ObjectContext::~ObjectContext()
{
    // All objects still exist while each is told; m_owned frees them only after this body has run.
    for (auto& object : m_owned)
        object->didTurnIntoFault();
}

ManagedObject* ObjectContext::makeObject(const EntityDescription& entity, quint64 loadedNumbers, quint64 loadedTexts)
{
    ManagedObject* object = entity.makeObject();
    object->initialize(entity, this, loadedNumbers, loadedTexts);
    // The object remembers its place in m_owned, so that release() can take it out without a
    // search.
    object->m_ownedPosition = int(m_owned.size());
    m_owned.emplace_back(object);
    return object;
}

// Makes an object visible to fetches. Its values are indexed as they stand, so those that bypass
// the setters have to be in place before this call.
void ObjectContext::registerLive(ManagedObject* object)
{
    auto& list = m_live[size_t(object->entity().index())];
    object->m_listPosition = int(list.size());
    list.push_back(object);
    object->m_registered = true;
    indexObject(object, true);
    memberChanged(object);
    membersChanged(object);
}

void ObjectContext::unregisterLive(ManagedObject* object)
{
    if (!object->m_registered)
        return;
    // Comes first, while the object still has the values under which the indexes hold it.
    indexObject(object, false);
    memberChanged(object);
    membersChanged(object);
    auto& list = m_live[size_t(object->entity().index())];
    const int position = object->m_listPosition;
    // The last object fills the gap, so removal needs no shifting but changes the list's order:
    // taking position 1 out of A B C D leaves A D C. If the object is itself the last, it is
    // written over itself, and its position becomes -1 only afterwards.
    list[size_t(position)] = list.back();
    list[size_t(position)]->m_listPosition = position;
    list.pop_back();
    object->m_listPosition = -1;
    object->m_registered = false;
}

ManagedObject* ObjectContext::adoptLoaded(const EntityDescription& entity, qint64 rowID, quint64 loadedNumbers,
                                          quint64 loadedTexts)
{
    // Loaded values bypass the setters: indexes are made again on their next look-up.
    m_integerIndexes.clear();
    // This cache points into the list just cleared, so it must be emptied with it.
    m_lastIntegerIndex = {};
    m_presenceIndexes.clear();
    m_memberNumbers.clear();
    ManagedObject* object = makeObject(entity, loadedNumbers, loadedTexts);
    object->m_rowID = rowID;
    registerLive(object);
    m_byRowID[size_t(entity.index())].insert(rowID, object);
    return object;
}

// Returns null for an unknown entity name. Defaults are applied before registerLive, so the
// indexes take them in at once. The temporary number serves objectWithURI until a save gives the
// object a row number.
ManagedObject* ObjectContext::insertNewObject(const QString& entityName)
{
    const EntityDescription* entity = m_model->entity(entityName);
    if (!entity)
        return nullptr;
    ManagedObject* object = makeObject(*entity);
    object->applyDefaultValues();
    object->tracking().tempID = m_nextTempID++;
    m_byTempID.insert(object->tempID(), object);
    registerLive(object);
    object->m_inserted = true;
    objectWasInserted(object);
    // Recorded before registration is switched off below, so undoing the insertion takes the whole
    // object away, with the values it set while waking up.
    if (UndoManager* undo = undoRecorder())
        undo->registerUndo([this, object = ObjectHandle<ManagedObject>(object)] { markDeleted(object); });
    {
        // Values set while waking up are part of the insertion, not an undoable edit.
        if (m_undoManager)
            m_undoManager->disableUndoRegistration();
        object->awakeFromInsert();
        if (m_undoManager)
            m_undoManager->enableUndoRegistration();
    }
    return object;
}

// Leaving the deleted sets comes with entering the inserted ones, because undelete() also comes
// through here and an object must not stand in both.
void ObjectContext::objectWasInserted(ManagedObject* object)
{
    m_pending.deleted.remove(object);
    m_pending.inserted.insert(object);
    m_unsaved.deleted.remove(object);
    m_unsaved.inserted.insert(object);
    scheduleProcessing();
}

void ObjectContext::objectWasChanged(ManagedObject* object)
{
    if (!object->m_registered)
        return; // a deleted object's relationships being cleared
    // An object announced as inserted in this event is not announced as updated as well.
    if (!m_pending.inserted.contains(object))
        m_pending.updated.insert(object);
    // A new object is written whole by the save, so only one that already has a row joins the
    // unsaved updates. One inserted and announced earlier but never saved is thus pending as
    // updated, yet unsaved as inserted.
    if (!object->m_inserted) {
        object->m_updated = true;
        m_unsaved.updated.insert(object);
    }
    scheduleProcessing();
}

// Applies the delete rules, depth first, and clears the object's links before marking it. Null, an
// object of another context and one already deleted are ignored.
void ObjectContext::deleteObject(ManagedObject* object)
{
    if (!object || object->context() != this || object->m_deleted)
        return;
    const EntityDescription& entity = object->entity();
    for (size_t r = 0; r < entity.relationships().size(); ++r) {
        const RelationshipDescription& relationship = entity.relationships()[r];
        if (relationship.toMany) {
            // Walked as a copy, because each removal below alters the object's own set.
            const QSet<ManagedObject*> targets = object->objectsAt(int(r));
            for (ManagedObject* target : targets) {
                if (relationship.deleteRule == DeleteRule::Cascade)
                    deleteObject(target);
                object->removeObjectAt(int(r), target);
            }
        } else if (ManagedObject* target = object->objectAt(int(r))) {
            // The link is cleared before the cascade, so the target no longer finds this object
            // through it.
            object->setObjectAt(int(r), nullptr);
            if (relationship.deleteRule == DeleteRule::Cascade)
                deleteObject(target);
        }
    }
    markDeleted(object);
}

// Takes an object out of the live ones without touching its links; deleteObject clears those
// beforehand. It is also the undo step of an insertion, and it records undelete() as its own
// reverse, so the two can alternate for undo and redo.
void ObjectContext::markDeleted(ManagedObject* object)
{
    if (object->m_deleted)
        return;
    unregisterLive(object);
    object->m_deleted = true;
    if (object->m_inserted) {
        // Never written: it simply disappears.
        m_pending.inserted.remove(object);
        m_unsaved.inserted.remove(object);
        object->m_inserted = false;
        // Tells undelete() that the object has no row and must come back as an insertion.
        object->m_insertedBeforeDelete = true;
    } else {
        m_unsaved.updated.remove(object);
        m_unsaved.deleted.insert(object);
    }
    m_pending.updated.remove(object);
    // Also done for an object that was never written, since observers may have been told of its
    // insertion.
    m_pending.deleted.insert(object);
    // Only a candidate for now: the memory stays until releaseUnreachable() finds that nothing
    // needs it.
    m_releasable.insert(object);
    if (UndoManager* undo = undoRecorder())
        undo->registerUndo([this, object = ObjectHandle<ManagedObject>(object)] { undelete(object); });
    scheduleProcessing();
}

// Brings a deleted object back into the live list, at its end. How it is tracked from then on
// depends on whether its row still exists in the store.
void ObjectContext::undelete(ManagedObject* object)
{
    if (!object->m_deleted)
        return;
    object->m_deleted = false;
    registerLive(object);
    m_pending.deleted.remove(object);
    // A deletion that was saved has left m_unsaved.deleted, so its absence there means the row is
    // gone. This must be tested before the set is changed.
    if (object->m_insertedBeforeDelete || !m_unsaved.deleted.contains(object)) {
        // Never saved, or its row is already gone: it is written anew.
        object->m_inserted = true;
        object->m_insertedBeforeDelete = false;
        m_unsaved.deleted.remove(object);
        objectWasInserted(object);
    } else {
        m_unsaved.deleted.remove(object);
        m_pending.updated.insert(object);
        // The row is still there and the deletion is simply forgotten; the object is written only
        // if it had edits of its own waiting.
        if (object->saveChanges()) {
            object->m_updated = true;
            m_unsaved.updated.insert(object);
        }
        scheduleProcessing();
    }
    if (UndoManager* undo = undoRecorder())
        undo->registerUndo([this, object = ObjectHandle<ManagedObject>(object)] { markDeleted(object); });
}

// The queued call runs on a later turn of the event loop, so the changes made in one turn are
// announced together and only one call waits at a time.
void ObjectContext::scheduleProcessing()
{
    if (m_processingScheduled)
        return;
    m_processingScheduled = true;
    QMetaObject::invokeMethod(this, &ObjectContext::processPendingChanges, Qt::QueuedConnection);
}

// Announces the pending changes and closes the undo group around them. An observer may call this
// again while the signal runs: the inner call only leaves a request, and the loop below makes
// another round.
void ObjectContext::processPendingChanges()
{
    // Cleared first, so that a change made by an observer can schedule the next announcement.
    m_processingScheduled = false;
    if (m_delivering) {
        // Asked for by an observer: announced as soon as the running announcement ends.
        m_announceAgain = true;
        return;
    }
    // A request left by the observer of an announcement that has just ended counts as delivered.
    bool delivered = m_announceAgain;
    do {
        m_announceAgain = false;
        // The set is taken out before the signal, so changes made by observers gather in an empty
        // m_pending and do not alter the set being announced.
        ObjectChanges changes = std::move(m_pending);
        m_pending = ObjectChanges();
        // An object that is gone is announced as deleted only.
        for (ManagedObject* object : changes.deleted)
            changes.updated.remove(object);
        if (!changes.isEmpty()) {
            QList<ManagedObject*> touched;
            for (const QSet<ManagedObject*>* set : {&changes.inserted, &changes.updated, &changes.deleted})
                for (ManagedObject* object : *set) {
                    // What changed in each object moves aside for the length of the signal and is
                    // dropped after it.
                    if (object->m_tracking)
                        object->m_tracking->deliveringEventChanges = std::move(object->m_tracking->pendingEventChanges);
                    touched.append(object);
                }
            m_delivering = true;
            m_changesBeingDelivered = &changes;
            Q_EMIT objectsDidChange(changes);
            m_changesBeingDelivered = nullptr;
            m_delivering = false;
            delivered = true;
            for (ManagedObject* object : touched) {
                if (object->m_tracking) {
                    object->m_tracking->deliveringEventChanges.reset();
                    object->releaseIdleTracking();
                }
            }
        }
        // Ends the group on each round, even one with nothing to announce, so the edits recorded
        // up to here are undone together.
        if (m_undoManager)
            m_undoManager->endGroup();
    } while (m_announceAgain);
    // Other changes made by observers are announced in the next event.
    if (!m_pending.isEmpty())
        scheduleProcessing();
    // Sent once however many rounds the loop made, and not at all when nothing was announced.
    if (delivered)
        Q_EMIT deliveryEnded();
}

// While a signal runs, the current event is the set being announced; otherwise it is the one still
// gathering. The cast only lets the set be searched and changes nothing.
bool ObjectContext::isInsertedInCurrentEvent(const ManagedObject* object) const
{
    const ObjectChanges& event = m_changesBeingDelivered ? *m_changesBeingDelivered : m_pending;
    return event.inserted.contains(const_cast<ManagedObject*>(object));
}

// Pending changes count by themselves: a new object deleted before any save leaves m_unsaved empty
// but stays in m_pending until announced.
bool ObjectContext::hasChanges() const
{
    return !m_unsaved.isEmpty() || !m_pending.isEmpty();
}

// Writes the unsaved changes in one call to the store. When that fails, m_unsaved and the objects'
// flags stay as they are, so a later save tries the same changes again.
bool ObjectContext::save(QString* error)
{
    if (!m_store || m_store->isReadOnly()) {
        if (error)
            *error = QStringLiteral("This context is never written to disk");
        return false;
    }
    // Observers hear of the changes first, and what they alter in response can still join this
    // save.
    processPendingChanges();
    if (m_unsaved.isEmpty()) {
        releaseUnreachable(); // what a batch delete or a dropped handle left behind
        // Nothing to write; still, a save that succeeds vouches that the store is the file opened.
        return m_store->checkOpenedFile(error);
    }
    // New objects get their lasting row numbers before the last touches, so that what those write
    // (an ordered list of object URIs) names them as they will be named after the save.
    obtainPermanentIDs();
    // Last touches before the write belong to the save, not to the user's undo history.
    if (m_undoManager)
        m_undoManager->disableUndoRegistration();
    // Each set is copied because willSave() may change it. The updated set is copied only after
    // the new objects were touched, so it includes stored objects changed by them; objects
    // inserted during the touches do not get willSave() in this save.
    for (const QSet<ManagedObject*>* set : {&m_unsaved.inserted, &m_unsaved.updated}) {
        const QSet<ManagedObject*> objects = *set;
        for (ManagedObject* object : objects)
            object->willSave();
    }
    if (m_undoManager)
        m_undoManager->enableUndoRegistration();
    // Announces what the last touches changed, before it is written.
    processPendingChanges();
    obtainPermanentIDs(); // objects the last touches inserted

    QString failure;
    if (!m_store->save(m_unsaved, &failure)) {
        if (error)
            *error = failure;
        return false;
    }
    for (ManagedObject* object : m_unsaved.inserted) {
        object->m_inserted = false;
        object->clearSaveChanges();
    }
    for (ManagedObject* object : m_unsaved.updated) {
        object->m_updated = false;
        object->clearSaveChanges();
    }
    // The rows are gone, so their numbers must no longer lead to the objects.
    for (ManagedObject* object : m_unsaved.deleted)
        m_byRowID[size_t(object->entity().index())].remove(object->m_rowID);
    // m_unsaved is emptied before the signal, so listeners find no saved change still waiting. The
    // deleted objects are freed only after it, because `saved` names them.
    const ObjectChanges saved = std::move(m_unsaved);
    m_unsaved = ObjectChanges();
    Q_EMIT didSave(saved);
    releaseUnreachable();
    return true;
}

// Frees deleted objects that nothing needs any longer. It runs at the end of a successful save,
// and also when a save finds nothing to write.
void ObjectContext::releaseUnreachable()
{
    // Changes not yet announced may still name deleted objects as old values.
    if (!m_pending.isEmpty())
        return;
    // A copy, because the loop takes objects out of m_releasable as it goes.
    const QSet<ManagedObject*> candidates = m_releasable;
    for (ManagedObject* object : candidates) {
        if (!object->m_deleted) {
            m_releasable.remove(object); // brought back by undo
            continue;
        }
        // Kept for a later try: the store still has to delete its row, or something still retains
        // the object.
        if (m_unsaved.deleted.contains(object) || (object->m_guard && object->m_guard->retains > 0))
            continue;
        m_releasable.remove(object);
        release(object);
    }
}

void ObjectContext::release(ManagedObject* object)
{
    // Nothing may keep pointing at it (links set while undo recording was off are not undone).
    detachRelationships(object);
    if (object->tempID() > 0)
        m_byTempID.remove(object->tempID());
    auto& byRowID = m_byRowID[size_t(object->entity().index())];
    // The number is forgotten only if it leads to this very object, so an entry for another one is
    // left alone.
    if (object->m_rowID > 0 && byRowID.value(object->m_rowID) == object)
        byRowID.remove(object->m_rowID);
    // As in unregisterLive, the last object takes the freed place and learns its new position. The
    // swap leaves this object at the end, and pop_back() frees it, so `object` must not be used
    // after that.
    const int position = object->m_ownedPosition;
    std::swap(m_owned[size_t(position)], m_owned.back());
    m_owned[size_t(position)]->m_ownedPosition = position;
    m_owned.pop_back();
}

// Clears both ends of the object's links directly in their slots, without the setters, so that no
// change is announced and no undo step recorded. It counts on every relationship having an
// inverse.
void ObjectContext::detachRelationships(ManagedObject* object)
{
    const auto& relationships = object->entity().relationships();
    for (size_t r = 0; r < relationships.size(); ++r) {
        const RelationshipDescription& relationship = relationships[r];
        auto detach = [&](ManagedObject* target) {
            auto& slot = target->m_relationships[size_t(relationship.inverseIndex)];
            if (relationship.destination->relationship(relationship.inverseIndex).toMany) {
                slot.many.remove(object);
                membersChanged(target);
            } else if (slot.one == object) {
                // Only a link that names this object is cleared; one that already leads elsewhere
                // stays.
                slot.one = nullptr;
            }
        };
        if (relationship.toMany) {
            membersChanged(object);
            for (ManagedObject* target : object->m_relationships[r].many)
                detach(target);
            object->m_relationships[r].many.clear();
        } else if (ManagedObject* target = object->m_relationships[r].one) {
            detach(target);
            object->m_relationships[r].one = nullptr;
        }
    }
}

// Null where there is no undo manager or registration is switched off, so callers record a step
// only when they get one.
UndoManager* ObjectContext::undoRecorder() const
{
    return m_undoManager && m_undoManager->isUndoRegistrationEnabled() ? m_undoManager : nullptr;
}

// Can be repeated: save() calls it again after the last touches, and objects numbered the first
// time keep their number.
void ObjectContext::obtainPermanentIDs()
{
    for (ManagedObject* object : std::as_const(m_unsaved.inserted)) {
        // An object brought back by undo after its deletion was saved keeps its row number.
        if (object->m_rowID <= 0)
            object->m_rowID = m_store->takeRowID(object->entity());
        // Entered again even for a number the object already had, because saving its deletion took
        // the entry out.
        m_byRowID[size_t(object->entity().index())].insert(object->m_rowID, object);
    }
}

// The reference is to the live list itself, so it changes with each insertion and deletion.
// Whoever does either while walking it needs a copy.
const std::vector<ManagedObject*>& ObjectContext::objectsOfEntity(const QString& entityName) const
{
    const EntityDescription* entity = m_model->entity(entityName);
    return entity ? m_live[size_t(entity->index())] : kNoObjects;
}

// Finds the index of an integer attribute, or builds it from the live objects on first use;
// integerChanged() keeps it up to date afterwards. Null when the attribute cannot be indexed.
ObjectContext::IntegerIndex* ObjectContext::findIntegerIndex(const EntityDescription* entity, int attribute) const
{
    // The entity must be the very one in this model: an entity of another model could have the
    // same index and would lead to the wrong list.
    if (!entity || entity->index() < 0 || size_t(entity->index()) >= m_model->entities().size()
        || m_model->entities()[size_t(entity->index())].get() != entity)
        return nullptr;
    for (IntegerIndex& built : m_integerIndexes)
        if (built.entity == entity->index() && built.attribute == attribute) {
            m_lastIntegerIndex = {entity, attribute, &built};
            return &built;
        }
    if (attribute < 0 || attribute >= int(entity->attributes().size()))
        return nullptr;
    const AttributeType type = entity->attribute(attribute).type;
    if (entity->attribute(attribute).storage() != ValueStorage::Number || type == AttributeType::Double
        || type == AttributeType::Date)
        return nullptr; // not an integer attribute
    IntegerIndex built;
    built.entity = entity->index();
    built.attribute = attribute;
    const auto& objects = m_live[size_t(entity->index())];
    built.single.reserve(objects.size());
    // Objects without the attribute are left out, so looking up 0 does not find them, although
    // integerAt() reads 0 for them.
    for (ManagedObject* object : objects)
        if (object->hasValueAt(attribute))
            built.add(object->integerAt(attribute), object);
    m_integerIndexes.push_back(std::move(built));
    // Taken after the push_back, since the cache needs the address of the stored index, not of the
    // local one.
    m_lastIntegerIndex = {entity, attribute, &m_integerIndexes.back()};
    return &m_integerIndexes.back();
}

// A value held by one object is in `single`, one held by several is in `shared`, never in both.
// Adding A and then B under 7 first gives single 7: A, then shared 7: A, B with 7 gone from
// `single`. The same object must not be added twice under a value, or it would be listed twice.
void ObjectContext::IntegerIndex::add(qint64 value, ManagedObject* object)
{
    if (!shared.isEmpty()) {
        const auto several = shared.find(value);
        if (several != shared.end()) {
            several->append(object);
            return;
        }
    }
    if (ManagedObject* other = single.value(value)) {
        shared.insert(value, {other, object});
        single.remove(value);
        return;
    }
    single.insert(value, object);
}

// The reverse of add(): taking A from shared 7: A, B puts B back in `single`. An object that is
// not held under the value changes nothing.
void ObjectContext::IntegerIndex::remove(qint64 value, ManagedObject* object)
{
    if (ManagedObject* only = single.value(value)) {
        if (only == object)
            single.remove(value);
        return;
    }
    const auto several = shared.find(value);
    if (several == shared.end() || !several->removeOne(object))
        return;
    if (several->size() == 1) {
        single.insert(value, several->first());
        shared.erase(several);
    }
}

// Of several objects, the one earliest in the live list is meant. It is searched for on each call,
// because positions move when another object is taken out of that list.
ManagedObject* ObjectContext::IntegerIndex::first(qint64 value) const
{
    if (ManagedObject* only = single.value(value))
        return only;
    if (shared.isEmpty())
        return nullptr;
    const auto several = shared.constFind(value);
    if (several == shared.cend())
        return nullptr;
    return *std::min_element(several->cbegin(), several->cend(), [](const ManagedObject* a, const ManagedObject* b) {
        return a->listPosition() < b->listPosition();
    });
}

// The order is the one in which objects joined the value, so callers that need list order sort the
// result.
QList<ManagedObject*> ObjectContext::IntegerIndex::all(qint64 value) const
{
    if (ManagedObject* only = single.value(value))
        return {only};
    return shared.value(value);
}

// Gives for each value the first object that has it. Values nobody has are missing from the
// result, and without a usable index it is empty.
QHash<qint64, ManagedObject*> ObjectContext::objectsWithIntegers(const QString& entityName, int attribute,
                                                                const QSet<qint64>& values) const
{
    QHash<qint64, ManagedObject*> found;
    if (values.isEmpty())
        return found;
    const IntegerIndex* index = integerIndex(m_model->entity(entityName), attribute);
    if (!index)
        return found;
    for (const qint64 value : values)
        if (ManagedObject* first = index->first(value))
            found.insert(value, first);
    return found;
}

ManagedObject* ObjectContext::firstObjectWithInteger(const EntityDescription& entity, int attribute, qint64 value) const
{
    const IntegerIndex* index = integerIndex(&entity, attribute);
    return index ? index->first(value) : nullptr;
}

namespace {

// Sorts its own copy. The objects must all be live and of one entity, as positions are counted per
// entity.
QList<ManagedObject*> inListOrder(QList<ManagedObject*> objects)
{
    std::sort(objects.begin(), objects.end(),
              [](const ManagedObject* a, const ManagedObject* b) { return a->listPosition() < b->listPosition(); });
    return objects;
}

} // namespace

QList<ManagedObject*> ObjectContext::objectsWithInteger(const EntityDescription& entity, int attribute, qint64 value) const
{
    const IntegerIndex* index = integerIndex(&entity, attribute);
    return index ? inListOrder(index->all(value)) : QList<ManagedObject*>();
}

// Finds the objects that have the attribute at all, whatever its value. The set is built on the
// first request and kept up to date by presenceChanged().
QList<ManagedObject*> ObjectContext::objectsWithValue(const QString& entityName, int attribute) const
{
    const EntityDescription* entity = m_model->entity(entityName);
    if (!entity || attribute < 0 || attribute >= int(entity->attributes().size()))
        return {};
    auto index = std::find_if(m_presenceIndexes.begin(), m_presenceIndexes.end(), [&](const PresenceIndex& built) {
        return built.entity == entity->index() && built.attribute == attribute;
    });
    if (index == m_presenceIndexes.end()) {
        PresenceIndex built;
        built.entity = entity->index();
        built.attribute = attribute;
        for (ManagedObject* object : m_live[size_t(entity->index())])
            if (object->hasValueAt(attribute))
                built.objects.insert(object);
        m_presenceIndexes.push_back(std::move(built));
        index = m_presenceIndexes.end() - 1;
    }
    // A set has no order of its own, so the result is put in list order to match a walk of the
    // live objects.
    return inListOrder(QList<ManagedObject*>(index->objects.cbegin(), index->objects.cend()));
}

// Moves an object within the indexes already built. An empty `from` or `to` means no value before
// or after: from 3 to 5 takes it out of 3 and puts it under 5, while from 3 to nothing only takes
// it out.
void ObjectContext::integerChanged(ManagedObject* object, int attribute, std::optional<qint64> from,
                                   std::optional<qint64> to)
{
    for (IntegerIndex& index : m_integerIndexes) {
        if (index.entity != object->entity().index() || index.attribute != attribute)
            continue;
        if (from)
            index.remove(*from, object);
        if (to)
            index.add(*to, object);
    }
}

void ObjectContext::presenceChanged(ManagedObject* object, int attribute, bool present)
{
    for (PresenceIndex& index : m_presenceIndexes) {
        if (index.entity != object->entity().index() || index.attribute != attribute)
            continue;
        if (present)
            index.objects.insert(object);
        else
            index.objects.remove(object);
    }
}

// Enters or removes all of an object's indexed values when it becomes live or stops being so. The
// values are read from the object, so they must be the ones the indexes hold when it is removed.
void ObjectContext::indexObject(ManagedObject* object, bool add)
{
    for (const IntegerIndex& index : m_integerIndexes) {
        if (index.entity != object->entity().index() || !object->hasValueAt(index.attribute))
            continue;
        const qint64 value = object->integerAt(index.attribute);
        integerChanged(object, index.attribute, add ? std::nullopt : std::optional<qint64>(value),
                       add ? std::optional<qint64>(value) : std::nullopt);
    }
    for (const PresenceIndex& index : m_presenceIndexes)
        if (index.entity == object->entity().index() && object->hasValueAt(index.attribute))
            presenceChanged(object, index.attribute, add);
}

// Chooses which objects a fetch has to look at and what is left to test on them. When no shorter
// way is found, that is the whole live list with the full predicate; the leading equality is
// dropped from `rest` only where the chosen set already answers it.
void ObjectContext::setCandidates(Walk& walk, const Predicate& predicate, Predicate* rest, const ManagedObject** owner,
                                  int* ownerRelationship) const
{
    *owner = nullptr;
    *ownerRelationship = -1;
    // "<to-one> == <object>" is answered from the object's inverse to-many set, so that the items
    // of one project are found without looking at every item.
    const EntityDescription* entity = walk.entity;
    walk.all = entity ? &m_live[size_t(entity->index())] : &kNoObjects;
    QString key;
    QVariant value;
    *rest = predicate;
    Predicate remainder;
    if (!entity || !predicate.leadingObjectEquality(&key, &value, &remainder))
        return;
    // Only a to-one link can be answered from its other end; any other key leaves the full scan in
    // place.
    const int relationship = entity->relationshipIndex(key);
    if (relationship < 0 || entity->relationship(relationship).toMany)
        return;
    ManagedObject* target = nullptr;
    if (value.metaType().id() == QMetaType::QUrl) {
        // A URI this context cannot resolve (a scratch object's, a deleted one's) is left to the scan.
        target = objectWithURI(value.toUrl());
        if (!target)
            return;
    } else {
        // A null object means "is null", which the scan answers.
        target = value.value<ManagedObject*>();
        if (!target)
            return;
    }
    // An object of another context cannot be linked from here, so nothing matches and no object is
    // looked at.
    if (target->context() != this) {
        walk.subset = &kNoMembers;
        *rest = remainder;
        return;
    }
    const RelationshipDescription& description = entity->relationship(relationship);
    const RelationshipDescription& inverse = target->entity().relationship(description.inverseIndex);
    if (!inverse.toMany)
        return;
    // Points at the target's own set without copying it, so the walk must end before that set
    // changes.
    walk.subset = &target->objectsAt(description.inverseIndex);
    *rest = remainder;
    *owner = target;
    *ownerRelationship = description.inverseIndex;
}

// Returns the numbers of an owner's members laid out one after another, so that a test reads them
// without visiting each object. The copy is made on first use and kept per owner until
// forgetOwnerOf() or forgetMembersOf() drops it.
const ObjectContext::MemberNumbers* ObjectContext::memberNumbersOf(const ManagedObject& owner, int relationship) const
{
    if (isScratch() || owner.context() != this)
        return nullptr;
    const RelationshipDescription& description = owner.entity().relationship(relationship);
    MemberNumbersIndex* index = nullptr;
    for (MemberNumbersIndex& made : m_memberNumbers)
        if (made.ownerEntity == owner.entity().index() && made.relationship == relationship)
            index = &made;
    if (!index) {
        MemberNumbersIndex made;
        made.ownerEntity = owner.entity().index();
        made.relationship = relationship;
        made.memberEntity = description.destination->index();
        made.inverse = description.inverseIndex;
        m_memberNumbers.push_back(std::move(made));
        index = &m_memberNumbers.back();
    }
    const auto found = index->byOwner.constFind(&owner);
    if (found != index->byOwner.cend())
        return &*found;
    MemberNumbers copy;
    const QSet<ManagedObject*>& members = owner.objectsAt(relationship);
    copy.members.reserve(size_t(members.size()));
    visitUntil(members, true, [&copy](ManagedObject* member) {
        // Deleted members are left out here, so neither visitMatches() nor count() has to check
        // for them in a copy.
        if (member->m_deleted)
            return true;
        const NumberRecord numbers = member->numberRecord();
        // The third field is where the member's numbers start: with 3 numbers in the first member
        // and 2 in the second, they start at 0 and 3. An offset stays right when `bits` moves as
        // it grows, where a pointer would not.
        copy.members.push_back({member, numbers.present, copy.bits.size()});
        copy.bits.insert(copy.bits.end(), numbers.bits, numbers.bits + numbers.count());
        return true;
    });
    copy.bits.shrink_to_fit();
    // The result points into the stored entry, so it is good only until that entry is dropped.
    return &*index->byOwner.insert(&owner, std::move(copy));
}

// Drops the copy that holds this member's numbers. The owner is found through the member's present
// link, so this has to run before the link is cleared or moved.
void ObjectContext::forgetOwnerOf(const ManagedObject* member)
{
    for (MemberNumbersIndex& index : m_memberNumbers)
        if (index.memberEntity == member->entity().index())
            if (const ManagedObject* owner = member->m_relationships[size_t(index.inverse)].one)
                index.byOwner.remove(owner);
}

// Drops the copies of an owner's members, in each of its relationships; the next fetch that wants
// one makes it again.
void ObjectContext::forgetMembersOf(const ManagedObject* owner)
{
    for (MemberNumbersIndex& index : m_memberNumbers)
        if (index.ownerEntity == owner->entity().index())
            index.byOwner.remove(owner);
}

// Plans a fetch: the candidates, the test left for them and, where that test reads numbers alone,
// the copy of the owner's members. For an unknown entity the candidates are empty, so the
// unprepared test is never run.
ObjectContext::Walk ObjectContext::walkFor(const FetchRequest& request) const
{
    Walk walk;
    walk.entity = m_model->entity(request.entityName);
    Predicate rest;
    const ManagedObject* owner = nullptr;
    int relationship = -1;
    setCandidates(walk, request.predicate, &rest, &owner, &relationship);
    walk.test = walk.entity ? rest.preparedFor(*walk.entity) : rest;
    // The test is prepared for the request's entity: the owner's members must be of that entity.
    if (owner && owner->entity().relationship(relationship).destination == walk.entity
        && walk.test.readsOnlyNumbersOf(*walk.entity))
        walk.copy = memberNumbersOf(*owner, relationship);
    return walk;
}

// Calls `visit` for each match until it returns false. The copy is used first, then the owner's
// set, then the entity's whole list. `visit` must not insert, delete or relink objects, as the
// containers are walked in place.
template <class Visit> void ObjectContext::visitMatches(const Walk& walk, const Visit& visit) const
{
    const bool tested = !walk.test.isNull();
    if (walk.copy) {
        for (const MemberNumbers::Member& member : walk.copy->members) {
            // The result is read without checking that there is one, because walkFor() attaches a
            // copy only to a test that reads nothing but numbers.
            const bool matches = !tested || *walk.test.evaluateNumbers(*walk.entity, walk.copy->numbersOf(member));
            if (matches && !visit(member.object))
                return;
        }
        return;
    }
    // True means go on: a deleted or unmatched object is passed over, and only `visit` itself can
    // end the walk.
    const auto consider = [&](ManagedObject* object) {
        return object->m_deleted || (tested && !walk.test.evaluate(*object)) || visit(object);
    };
    if (walk.subset)
        visitUntil(*walk.subset, tested, consider);
    else
        visitUntil(*walk.all, tested, consider);
}

// Unsorted matches come in the order of the walk, which for an owner's members is the order of a
// set. A limit of 0 or less means no limit.
QList<ManagedObject*> ObjectContext::fetch(const FetchRequest& request) const
{
    QList<ManagedObject*> result;
    const bool sorted = !request.sortDescriptors.isEmpty();
    // Sorted matches are cut to the limit once sorted. Read once here: the request is read through
    // a reference, which each append might have changed for all the compiler knows.
    const qsizetype limit = !sorted && request.fetchLimit > 0 ? request.fetchLimit : std::numeric_limits<qsizetype>::max();
    // The object is appended before the test: with a limit of 2, the second match makes 2 < 2
    // false and the walk stops there.
    visitMatches(walkFor(request), [&](ManagedObject* object) {
        result.append(object);
        return result.size() < limit;
    });
    if (sorted) {
        std::stable_sort(result.begin(), result.end(), [&](ManagedObject* a, ManagedObject* b) {
            // The first descriptor that tells the two apart decides. Values that cannot be
            // compared count as equal and leave it to the next one; objects equal in all of them
            // keep the order of the walk.
            for (const SortDescriptor& sort : request.sortDescriptors) {
                int order;
                if (sort.comparator)
                    order = sort.comparator(*a, *b);
                else {
                    const QVariant left = a->value(sort.key);
                    const QVariant right = b->value(sort.key);
                    // Absent values sort first, as the smallest.
                    if (!left.isValid() || !right.isValid())
                        order = int(left.isValid()) - int(right.isValid());
                    else
                        order = Predicate::compareValues(left, right, sort.options).value_or(0);
                }
                // A descending sort turns the order round as a whole, so absent values then come
                // last.
                if (order != 0)
                    return sort.ascending ? order < 0 : order > 0;
            }
            return false;
        });
        if (request.fetchLimit > 0 && result.size() > request.fetchLimit)
            result.resize(request.fetchLimit);
    }
    return result;
}

// Without sorting, the walk stops at the first match; with it, all matches are found and sorted
// before one is kept.
ManagedObject* ObjectContext::fetchFirst(const FetchRequest& request) const
{
    FetchRequest first = request;
    first.fetchLimit = 1;
    const QList<ManagedObject*> result = fetch(first);
    return result.isEmpty() ? nullptr : result.first();
}

// Counts up to the request's limit without collecting the objects; sort descriptors play no part.
qint64 ObjectContext::count(const FetchRequest& request) const
{
    const Walk walk = walkFor(request);
    const qint64 limit = request.fetchLimit > 0 ? request.fetchLimit : std::numeric_limits<qint64>::max();
    // Every live member of the copy matches: its size is the count.
    if (walk.copy && walk.test.isNull())
        return std::min(qint64(walk.copy->members.size()), limit);
    qint64 matches = 0;
    // Counted before the test, so a limit of 1 stops at the first match.
    visitMatches(walk, [&](ManagedObject*) { return ++matches < limit; });
    return matches;
}

bool ObjectContext::exists(const FetchRequest& request) const
{
    FetchRequest limited = request;
    limited.fetchLimit = 1;
    return count(limited) > 0;
}

// Deletes the matches and what cascades from them straight in the store, without undo and without
// waiting for a save. Returns the number of matches, not counting the cascaded objects, or -1 on
// failure, in which case the objects in memory are unchanged.
int ObjectContext::batchDelete(const FetchRequest& request, QString* error)
{
    const EntityDescription* entity = m_model->entity(request.entityName);
    if (!entity || !m_store || m_store->isReadOnly()) {
        if (error)
            *error = QStringLiteral("Nothing to delete from");
        return -1;
    }
    const QList<ManagedObject*> matches = fetch(request);
    // The delete rules hold as for a single deletion: what cascades goes too, and the links other
    // rows keep to the deleted ones are cleared.
    QList<ManagedObject*> doomed = matches;
    QSet<ManagedObject*> taken(matches.cbegin(), matches.cend());
    // The list grows while it is walked, so that cascades of cascades are followed; it is read by
    // position because appending may move its storage. `taken` keeps each object in it once, which
    // also ends cycles.
    for (qsizetype i = 0; i < doomed.size(); ++i) {
        ManagedObject* object = doomed.at(i);
        const auto& relationships = object->entity().relationships();
        const auto take = [&](ManagedObject* target) {
            if (target && !target->m_deleted && !taken.contains(target)) {
                taken.insert(target);
                doomed.append(target);
            }
        };
        for (size_t r = 0; r < relationships.size(); ++r) {
            if (relationships[r].deleteRule != DeleteRule::Cascade)
                continue;
            if (relationships[r].toMany)
                for (ManagedObject* target : object->m_relationships[r].many)
                    take(target);
            else
                take(object->m_relationships[r].one);
        }
    }
    // The store gets row numbers grouped by entity. Objects never given a number have no row to
    // delete, but are still dropped from memory below.
    std::map<const EntityDescription*, std::vector<qint64>> rows;
    for (ManagedObject* object : doomed)
        if (object->m_rowID > 0)
            rows[&object->entity()].push_back(object->m_rowID);
    if (!m_store->deleteRows(rows, error))
        return -1;
    // The rows are gone: drop the objects from memory without recording any change.
    ObjectChanges changes;
    // Each object also leaves the unsaved and pending sets, or the next save would try to write
    // it. Its memory stays until releaseUnreachable(), as the signal below still names it.
    for (ManagedObject* object : doomed) {
        detachRelationships(object);
        unregisterLive(object);
        object->m_deleted = true;
        m_byRowID[size_t(object->entity().index())].remove(object->m_rowID);
        m_unsaved.inserted.remove(object);
        m_unsaved.updated.remove(object);
        m_pending.inserted.remove(object);
        m_pending.updated.remove(object);
        object->didTurnIntoFault();
        m_releasable.insert(object);
        changes.deleted.insert(object);
    }
    // Announced at once, apart from m_pending. While m_delivering is set, an observer's call to
    // processPendingChanges() only leaves a request, which is met after the signal.
    if (!changes.isEmpty()) {
        m_delivering = true;
        Q_EMIT objectsDidChange(changes);
        m_delivering = false;
        if (m_announceAgain)
            processPendingChanges();
    }
    return int(matches.size());
}

// Finds the live object a URI names. The path holds the entity and a marked number: /Item/p12 asks
// for row 12 of Item, /Item/t3 for temporary number 3. Anything malformed, unknown or deleted
// gives null.
ManagedObject* ObjectContext::objectWithURI(const QUrl& uri) const
{
    if (uri.scheme() != QLatin1String("x-quexel-store"))
        return nullptr;
    // A context without a store has no identifier, so it resolves no URI. The identifier is
    // lowered because QUrl keeps host names in lower case.
    const QString storeID = m_store ? m_store->identifier() : QString();
    if (storeID.isEmpty() || uri.host() != storeID.toLower())
        return nullptr;
    const QStringList parts = uri.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 2 || parts[1].size() < 2)
        return nullptr;
    const EntityDescription* entity = m_model->entity(parts[0]);
    if (!entity)
        return nullptr;
    bool ok = false;
    const qint64 number = parts[1].mid(1).toLongLong(&ok);
    if (!ok)
        return nullptr;
    ManagedObject* object = nullptr;
    if (parts[1].startsWith(QLatin1Char('p')))
        object = m_byRowID[size_t(entity->index())].value(number);
    else if (parts[1].startsWith(QLatin1Char('t')))
        object = m_byTempID.value(number);
    // Temporary numbers are kept in one map for all entities, so the object found must also be of
    // the entity the path names.
    if (!object || object->m_deleted || &object->entity() != entity)
        return nullptr;
    return object;
}

// Opens the store's file a second time, read-only, into a context of its own, which the caller
// owns. It shows what has been saved: changes still waiting in this context are not in it.
std::unique_ptr<ObjectContext> ObjectContext::openReadOnlySnapshot(QString* error) const
{
    // A child has no store, so the path is taken from the topmost context.
    const ObjectContext* root = this;
    while (root->m_parent)
        root = root->m_parent;
    if (!root->m_store) {
        if (error)
            *error = QStringLiteral("No store to read");
        return nullptr;
    }
    std::shared_ptr<PersistentStore> store = PersistentStore::openReadOnly(root->m_store->path(), *m_model, error);
    if (!store)
        return nullptr;
    auto snapshot = std::make_unique<ObjectContext>(store);
    // The constructor loads at once but only notes a failure, so a snapshot that did not load is
    // given up here with its reason.
    if (!snapshot->loadError().isEmpty()) {
        if (error)
            *error = snapshot->loadError();
        return nullptr;
    }
    return snapshot;
}
