#include "ui/lists/ProjectItemIndex.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/RadixSort.h"

#include <QSet>

#include <algorithm>

namespace {

constexpr size_t kObjectLookahead = 12;
constexpr size_t kNumbersLookahead = 6;

} // namespace

ProjectItemIndex::ProjectItemIndex(QObject* parent) : QObject(parent) {}

const ProjectItemIndex::Records& ProjectItemIndex::recordsOf(ObjectContext& context, TODOList& project)
{
    const EntityDescription& items = *context.model().entity(TODOItem::entityName());
    // Changes not announced yet have not reached the kept records.
    if (context.isDeliveringChanges() || context.hasUndeliveredChanges()) {
        m_unkept = read(items, project);
        return m_unkept;
    }
    if (m_context != &context) {
        disconnect(m_connection);
        m_context = &context;
        m_connection = connect(&context, &ObjectContext::objectsDidChange, this, &ProjectItemIndex::follow);
        m_numberAttributes.clear();
        for (int attribute = 0; attribute < int(items.attributes().size()); ++attribute)
            if (items.attribute(attribute).storage() == ValueStorage::Number)
                m_numberAttributes.push_back(attribute);
        m_projects.clear();
    }
    // Only the project asked for: a window showing one project reads no other's items.
    auto found = m_projects.find(&project);
    if (found == m_projects.end())
        found = m_projects.emplace(&project, read(items, project));
    return *found;
}

ProjectItemIndex::Records ProjectItemIndex::read(const EntityDescription& entity, const TODOList& project)
{
    // In the order of their addresses, in which memory hands the items over fastest. Each item is
    // asked for a few turns ahead, and where it keeps its numbers a few turns after that.
    const QSet<ManagedObject*>& members = project.objectsAt(TODOList::containsRelationship);
    std::vector<ManagedObject*> inMemoryOrder(members.cbegin(), members.cend());
    radixSortStable(inMemoryOrder, [](const ManagedObject* object) { return quint64(reinterpret_cast<quintptr>(object)); });
    const AttributeDescription& quadrantAttribute = entity.attribute(TODOItem::quadrantAttribute);
    const AttributeDescription& stateAttribute = entity.attribute(TODOItem::stateAttribute);
    Records records;
    records.items.reserve(inMemoryOrder.size());
    const size_t count = inMemoryOrder.size();
    for (size_t at = 0; at < count; ++at) {
        if (at + kObjectLookahead < count)
            __builtin_prefetch(inMemoryOrder[at + kObjectLookahead]);
        if (at + kNumbersLookahead < count)
            __builtin_prefetch(inMemoryOrder[at + kNumbersLookahead]->numberRecord().bits);
        ManagedObject* object = inMemoryOrder[at];
        if (object->isDeleted())
            continue;
        const NumberRecord numbers = object->numberRecord();
        records.items.push_back({object, numbers.present, records.bits.size(), numbers.integerAt(quadrantAttribute),
                                 numbers.integerAt(stateAttribute)});
        records.bits.insert(records.bits.end(), numbers.bits, numbers.bits + numbers.count());
    }
    records.bits.shrink_to_fit();
    return records;
}

void ProjectItemIndex::forget(ManagedObject* project)
{
    if (project)
        m_projects.remove(project);
}

void ProjectItemIndex::follow(const ObjectChanges& changes)
{
    if (m_projects.isEmpty())
        return;
    // A batch deletion detaches the items from their project before it announces them.
    QSet<const void*> detached;
    for (ManagedObject* object : changes.deleted) {
        if (auto* item = dynamic_cast<TODOItem*>(object)) {
            if (item->list())
                forget(item->list());
            else
                detached.insert(item);
        } else {
            forget(object);
        }
    }
    for (ManagedObject* object : changes.inserted)
        if (auto* item = dynamic_cast<TODOItem*>(object))
            forget(item->list());
    // An item moved between projects changes the members of both.
    for (ManagedObject* object : changes.updated) {
        if (auto* item = dynamic_cast<TODOItem*>(object)) {
            const bool renumbered = std::any_of(m_numberAttributes.cbegin(), m_numberAttributes.cend(),
                                                [item](int attribute) { return item->attributeChangedForCurrentEvent(attribute); });
            if (renumbered || item->relationshipChangedForCurrentEvent(TODOItem::listRelationship))
                forget(item->list());
        } else if (dynamic_cast<TODOList*>(object)
                   && object->relationshipChangedForCurrentEvent(TODOList::containsRelationship)) {
            forget(object);
        }
    }
    if (!detached.isEmpty())
        m_projects.removeIf([&detached](const std::pair<const ObjectHandle<ManagedObject>&, Records&>& kept) {
            const std::vector<Records::Item>& items = kept.second.items;
            return std::any_of(items.cbegin(), items.cend(),
                               [&detached](const Records::Item& item) { return detached.contains(item.object.key()); });
        });
}
