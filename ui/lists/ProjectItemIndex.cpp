#include "ui/lists/ProjectItemIndex.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/RadixSort.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSet>

#include <algorithm>

namespace {

const QEvent::Type kKeepRecordsEvent = QEvent::Type(QEvent::registerEventType());

} // namespace

ProjectItemIndex::ProjectItemIndex(QObject* parent) : QObject(parent) {}

const ProjectItemIndex::Records* ProjectItemIndex::keptRecordsOf(ObjectContext& context, const TODOList& project)
{
    // Changes not announced yet have not reached the kept records.
    if (m_context != &context || context.isDeliveringChanges() || context.hasUndeliveredChanges())
        return nullptr;
    const auto found = m_projects.constFind(const_cast<TODOList*>(&project));
    return found == m_projects.cend() ? nullptr : &*found;
}

void ProjectItemIndex::keepRecordsSoon(ObjectContext& context, TODOList& project)
{
    m_wantedContext = &context;
    m_wanted = &project;
    if (m_keepPosted)
        return;
    m_keepPosted = true;
    // Behind the window's update requests, which wait at the low priority.
    QCoreApplication::postEvent(this, new QEvent(kKeepRecordsEvent), Qt::LowEventPriority);
}

void ProjectItemIndex::customEvent(QEvent* event)
{
    if (event->type() != kKeepRecordsEvent) {
        QObject::customEvent(event);
        return;
    }
    m_keepPosted = false;
    ObjectHandle<ManagedObject> wanted = std::exchange(m_wanted, {});
    if (m_wantedContext && wanted.get() && !wanted->isDeleted())
        keepRecordsOf(*m_wantedContext, static_cast<const TODOList&>(*wanted.get()));
}

void ProjectItemIndex::keepRecordsOf(ObjectContext& context, const TODOList& project)
{
    // Records read now would miss the changes waiting: the project is read again when next shown.
    if (context.isDeliveringChanges() || context.hasUndeliveredChanges())
        return;
    const EntityDescription& items = *context.model().entity(TODOItem::entityName());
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
    auto* key = const_cast<TODOList*>(&project);
    if (!m_projects.contains(key))
        m_projects.emplace(key, read(items, project));
}

std::vector<ManagedObject*> ProjectItemIndex::membersInMemoryOrder(const TODOList& project)
{
    const QSet<ManagedObject*>& members = project.objectsAt(TODOList::containsRelationship);
    // Filled in one walk over the set: a vector made from the set's range walks it twice, to
    // count and then to copy.
    std::vector<ManagedObject*> inMemoryOrder;
    inMemoryOrder.reserve(size_t(members.size()));
    for (ManagedObject* member : members)
        inMemoryOrder.push_back(member);
    radixSortStable(inMemoryOrder, [](const ManagedObject* object) { return quint64(reinterpret_cast<quintptr>(object)); });
    return inMemoryOrder;
}

ProjectItemIndex::Records ProjectItemIndex::read(const EntityDescription& entity, const TODOList& project)
{
    const AttributeDescription& quadrantAttribute = entity.attribute(TODOItem::quadrantAttribute);
    const AttributeDescription& stateAttribute = entity.attribute(TODOItem::stateAttribute);
    Records records;
    records.items.reserve(size_t(project.objectsAt(TODOList::containsRelationship).size()));
    forEachLiveItem(project, [&](ManagedObject* object, const NumberRecord& numbers) {
        records.items.push_back({object, numbers.present, records.bits.size(), numbers.integerAt(quadrantAttribute),
                                 numbers.integerAt(stateAttribute)});
        records.bits.insert(records.bits.end(), numbers.bits, numbers.bits + numbers.count());
    });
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
