/*
 * Keeps a limited number of sorted and filtered object lists, one per owner, and patches them when
 * their context changes so that they need not be built again. keep() stores a list, find() hands
 * it out and marks it as the latest used, and follow() updates or drops lists on each change
 * notice. m_kept runs from least to most recently used, so its front entry goes when the capacity
 * is exceeded. The lists belong to one context at a time.
 */
#include "platform/widgets/KeptArrangements.h"

#include "platform/ManagedObject.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"

#include <algorithm>

KeptArrangements::KeptArrangements(qsizetype capacity, QObject* parent) : QObject(parent), m_capacity(capacity) {}

void KeptArrangements::keep(ObjectContext& context, ManagedObject* owner, Arrangement arrangement,
                            const QList<SortDescriptor>& order)
{
    if (m_context != &context) {
        clear();
        disconnect(m_connection);
        m_context = &context;
        m_connection = connect(&context, &ObjectContext::objectsDidChange, this, &KeptArrangements::follow);
    }
    // follow() inserts into all kept lists by this one order, so each of them has to be sorted by
    // it.
    m_order = order;
    // The owner's earlier entry goes first, so replacing a list does not push out another owner's.
    std::erase_if(m_kept, [owner](const Kept& kept) { return kept.owner.get() == owner; });
    m_kept.push_back(Kept{owner, std::move(arrangement)});
    if (qsizetype(m_kept.size()) > m_capacity)
        m_kept.erase(m_kept.begin());
}

KeptArrangements::Arrangement* KeptArrangements::find(const ObjectContext& context, const ManagedObject* owner)
{
    if (m_context != &context || !owner)
        return nullptr;
    const auto found = std::find_if(m_kept.begin(), m_kept.end(), [owner](const Kept& kept) { return kept.owner.get() == owner; });
    if (found == m_kept.end())
        return nullptr;
    // The one shown now is the last to go.
    std::rotate(found, found + 1, m_kept.end());
    // This points into m_kept, so it must not be held across a later keep(), find(), clear() or
    // change notice.
    return &m_kept.back().arrangement;
}

void KeptArrangements::clear()
{
    m_kept.clear();
}

void KeptArrangements::follow(const ObjectChanges& changes)
{
    std::erase_if(m_kept, [&changes](const Kept& kept) {
        const ManagedObject* owner = kept.owner.get();
        return !owner || owner->isDeleted() || changes.deleted.contains(const_cast<ManagedObject*>(owner));
    });
    if (m_kept.empty() || !m_context)
        return;
    // The notice sorted out once for each fetched entity (all the same in practice).
    struct Sorted
    {
        const EntityDescription* entity = nullptr;
        Objects moved; // new or changed objects of the entity
        Objects gone;  // its deleted ones
        bool othersChanged = false;
    };
    std::vector<Sorted> sorted;
    // The result refers into the vector, which may move its elements when another entity is added;
    // it is therefore fetched anew for each list.
    const auto sortedFor = [&](const EntityDescription* entity) -> const Sorted& {
        for (const Sorted& done : sorted)
            if (done.entity == entity)
                return done;
        Sorted& made = sorted.emplace_back();
        made.entity = entity;
        const auto sortOut = [&](const QSet<ManagedObject*>& objects, Objects& ours) {
            for (ManagedObject* object : objects) {
                if (&object->entity() == entity)
                    ours.append(object);
                else
                    made.othersChanged = true;
            }
        };
        sortOut(changes.inserted, made.moved);
        sortOut(changes.updated, made.moved);
        sortOut(changes.deleted, made.gone);
        return made;
    };
    for (auto kept = m_kept.begin(); kept != m_kept.end();) {
        Arrangement& arrangement = kept->arrangement;
        const Sorted& notice = sortedFor(m_context->model().entity(arrangement.request.entityName));
        // Each place() searches whole lists, so after a large change the list is dropped instead,
        // and find() returns null for that owner until it is kept again.
        if (notice.moved.size() + notice.gone.size() > kOneByOne) {
            kept = m_kept.erase(kept);
            continue;
        }
        for (ManagedObject* object : notice.gone)
            place(arrangement, object, false);
        for (ManagedObject* object : notice.moved) {
            // A change can make an object start or stop matching the predicate, so it is tested
            // again whichever list state it had.
            const bool given = !object->isDeleted()
                && (arrangement.request.predicate.isNull() || arrangement.request.predicate.evaluate(*object));
            place(arrangement, object, given);
        }
        // The filter may depend on objects of other entities, so the filtered list is marked out
        // of date while the sorted one is still kept up.
        if (notice.othersChanged)
            arrangement.arrangedCurrent = false;
        ++kept;
    }
}

void KeptArrangements::place(Arrangement& arrangement, ManagedObject* object, bool stillThere) const
{
    // Taken out even if it is to stay: its place may have changed, and inserting it again would
    // otherwise list it twice.
    arrangement.sorted.removeOne(object);
    arrangement.arranged.removeOne(object);
    if (!stillThere)
        return;
    insertInOrder(arrangement.sorted, object);
    // A filtered list already out of date gets removals but no insertions.
    if (arrangement.arrangedCurrent && (arrangement.filter.isNull() || arrangement.filter.evaluate(*object)))
        insertInOrder(arrangement.arranged, object);
}

void KeptArrangements::insertInOrder(Objects& objects, ManagedObject* object) const
{
    // After its equals, as a stable sort of the list with the object at its end would put it.
    const auto at = std::upper_bound(objects.begin(), objects.end(), object, [this](const ManagedObject* a, const ManagedObject* b) {
        return ArrayController::compareObjects(*a, *b, m_order) < 0;
    });
    // With sort keys 1, 3, 3, 5, a new 3 goes in at index 3, just ahead of the 5.
    objects.insert(at, object);
}
