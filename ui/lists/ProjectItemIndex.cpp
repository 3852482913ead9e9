#include "ui/lists/ProjectItemIndex.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/RadixSort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

const QEvent::Type kKeepRecordsEvent = QEvent::Type(QEvent::registerEventType());

// The order of the records: the items' addresses.
quint64 addressOf(const void* object)
{
    return quint64(reinterpret_cast<quintptr>(object));
}

qint32 narrowed(qint64 value)
{
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

} // namespace

ProjectItemIndex::ProjectItemIndex(QObject* parent, std::chrono::nanoseconds sliceTime)
    : QObject(parent), m_sliceTime(sliceTime)
{
}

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
    postKeepRecords();
}

void ProjectItemIndex::keepEveryProjectsRecordsWhenIdle(ObjectContext& context)
{
    useContext(context);
    m_keepingEvery = true;
    const std::vector<ManagedObject*>& projects = context.objectsOfEntity(TODOList::entityName());
    m_unkept.clear();
    m_unkept.reserve(projects.size());
    // Taken from the back: in the store's order.
    for (auto project = projects.crbegin(); project != projects.crend(); ++project)
        if (!(*project)->isDeleted())
            m_unkept.emplace_back(*project);
    postKeepRecords();
}

void ProjectItemIndex::postKeepRecords()
{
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
    if (makeRecordsSlice())
        postKeepRecords();
}

void ProjectItemIndex::useContext(ObjectContext& context)
{
    if (m_context == &context)
        return;
    disconnect(m_connection);
    m_context = &context;
    m_connection = connect(&context, &ObjectContext::objectsDidChange, this, &ProjectItemIndex::follow);
    const EntityDescription& items = *context.model().entity(TODOItem::entityName());
    m_numberAttributes.clear();
    for (int attribute = 0; attribute < int(items.attributes().size()); ++attribute)
        if (items.attribute(attribute).storage() == ValueStorage::Number)
            m_numberAttributes.push_back(attribute);
    m_projects.clear();
    m_unkept.clear();
    m_making.reset();
    m_keepingEvery = false;
}

void ProjectItemIndex::takeUpWanted()
{
    ObjectHandle<ManagedObject> wanted = std::exchange(m_wanted, {});
    if (!m_wantedContext || !wanted.get() || wanted->isDeleted())
        return;
    useContext(*m_wantedContext);
    if (m_projects.contains(wanted) || (m_making && m_making->project == wanted))
        return;
    // The project being made gives way and is made next, from the start.
    if (m_making)
        m_unkept.push_back(std::move(m_making->project));
    m_making.emplace(std::move(wanted));
}

bool ProjectItemIndex::makeRecordsSlice()
{
    takeUpWanted();
    // A slice read now would miss the changes waiting; their notice takes the work up again.
    if (!m_context || m_context->isDeliveringChanges() || m_context->hasUndeliveredChanges())
        return false;
    const EntityDescription& entity = *m_context->model().entity(TODOItem::entityName());
    QElapsedTimer slice;
    slice.start();
    std::vector<ManagedObject*> items;
    items.reserve(kItemsBetweenClockReadings);
    for (bool first = true; first || std::chrono::nanoseconds(slice.nsecsElapsed()) < m_sliceTime; first = false) {
        if (!m_making && !takeNextProject())
            return false;
        RecordsInTheMaking& making = *m_making;
        const ManagedObject* project = making.project.get();
        // Gone, or read whole since.
        if (!project || project->isDeleted() || m_projects.contains(making.project)) {
            m_making.reset();
            continue;
        }
        const TODOList& list = static_cast<const TODOList&>(*project);
        const QSet<ManagedObject*>& members = list.objectsAt(TODOList::containsRelationship);
        if (making.addresses.size() < size_t(members.size())) {
            takeAddresses(making, members);
            continue;
        }
        const size_t end = std::min(making.read + kItemsBetweenClockReadings, making.addresses.size());
        items.clear();
        for (size_t at = making.read; at < end; ++at) {
            auto* item = reinterpret_cast<ManagedObject*>(quintptr(readNextAddress(making)));
            // Only an address the project holds is followed; one it no longer holds has it read anew.
            if (!members.contains(item))
                break;
            items.push_back(item);
        }
        if (items.size() < end - making.read) {
            making = RecordsInTheMaking(std::move(making.project));
            continue;
        }
        forEachLiveItemOf(items, [&](ManagedObject* object, const NumberRecord& numbers) {
            append(making.records, entity, object, numbers);
        });
        making.read = end;
        if (making.read == making.addresses.size()) {
            m_projects.emplace(std::move(making.project), std::move(making.records));
            m_making.reset();
        }
    }
    return m_making || !m_unkept.empty();
}

bool ProjectItemIndex::takeNextProject()
{
    while (!m_unkept.empty()) {
        ObjectHandle<ManagedObject> next = std::move(m_unkept.back());
        m_unkept.pop_back();
        if (next.get() && !next->isDeleted() && !m_projects.contains(next)) {
            m_making.emplace(std::move(next));
            return true;
        }
    }
    return false;
}

void ProjectItemIndex::takeAddresses(RecordsInTheMaking& making, const QSet<ManagedObject*>& members) const
{
    const size_t count = size_t(members.size());
    std::vector<quint64>& addresses = making.addresses;
    // Room taken, not touched: each step touches only the pages its run fills.
    if (addresses.empty())
        addresses.reserve(count);
    std::vector<quint64> run;
    run.reserve(std::min(kAddressesPerRun, count - addresses.size()));
    // The set is as it was when the runs before were taken (a change of its items has the project
    // read anew): its items not taken yet follow those taken. The place is counted again rather
    // than kept, since nothing holds into a store object's memory past the turn.
    for (auto member = std::next(members.cbegin(), qsizetype(addresses.size()));
         member != members.cend() && run.size() < kAddressesPerRun; ++member)
        run.push_back(addressOf(*member));
    radixSortStable(run, [](quint64 address) { return address; });
    making.runs.push_back({addresses.size(), addresses.size() + run.size()});
    addresses.insert(addresses.end(), run.cbegin(), run.cend());
    if (addresses.size() < count)
        return;
    making.records.items.reserve(count);
    making.records.handles.reserve(count);
    // Room for every number of every item, so that the numbers read are never moved: a large
    // project's would be copied in one turn, into memory first touched then. Room no item fills is
    // never touched.
    making.records.bits.reserve(count * m_numberAttributes.size());
}

quint64 ProjectItemIndex::readNextAddress(RecordsInTheMaking& making)
{
    const std::vector<quint64>& addresses = making.addresses;
    RecordsInTheMaking::Run* lowest = nullptr;
    for (RecordsInTheMaking::Run& run : making.runs)
        if (run.read < run.end && (!lowest || addresses[run.read] < addresses[lowest->read]))
            lowest = &run;
    Q_ASSERT(lowest);
    return addresses[lowest->read++];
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

void ProjectItemIndex::append(Records& records, const EntityDescription& entity, ManagedObject* item,
                              const NumberRecord& numbers)
{
    records.items.push_back({item, numbers.present, records.bits.size(),
                             narrowed(numbers.integerAt(entity.attribute(TODOItem::quadrantAttribute))),
                             narrowed(numbers.integerAt(entity.attribute(TODOItem::stateAttribute)))});
    records.handles.emplace_back(item);
    records.bits.insert(records.bits.end(), numbers.bits, numbers.bits + numbers.count());
}

ProjectItemIndex::Records::Item* ProjectItemIndex::Records::find(const void* object)
{
    const auto at = std::lower_bound(items.begin(), items.end(), addressOf(object),
                                     [](const Item& item, quint64 address) { return addressOf(item.address) < address; });
    return at != items.end() && at->address == object ? &*at : nullptr;
}

bool ProjectItemIndex::rewrite(Records::Item& record, std::vector<qint64>& bits, const TODOItem& item)
{
    const NumberRecord numbers = item.numberRecord();
    if (numbers.count() != setBitCount(record.present))
        return false;
    record.present = numbers.present;
    std::copy(numbers.bits, numbers.bits + numbers.count(), bits.begin() + qsizetype(record.first));
    record.quadrant = narrowed(numbers.integerAt(item.entity().attribute(TODOItem::quadrantAttribute)));
    record.state = narrowed(numbers.integerAt(item.entity().attribute(TODOItem::stateAttribute)));
    return true;
}

ProjectItemIndex::Records ProjectItemIndex::merged(Records& records, const std::vector<const void*>& left,
                                                   const std::vector<ManagedObject*>& joined)
{
    Records result;
    result.items.reserve(records.items.size() + joined.size());
    result.handles.reserve(result.items.capacity());
    result.bits.reserve(records.bits.size());
    auto kept = records.items.begin();
    auto joining = joined.cbegin();
    auto leaving = left.cbegin();
    constexpr quint64 kPastTheEnd = ~quint64(0);
    while (kept != records.items.end() || joining != joined.cend()) {
        const quint64 keptAt = kept != records.items.end() ? addressOf(kept->address) : kPastTheEnd;
        const quint64 joiningAt = joining != joined.cend() ? addressOf(*joining) : kPastTheEnd;
        if (joiningAt <= keptAt) {
            if (joiningAt == keptAt)
                ++kept;
            ManagedObject* item = *joining++;
            append(result, item->entity(), item, item->numberRecord());
            continue;
        }
        while (leaving != left.cend() && addressOf(*leaving) < keptAt)
            ++leaving;
        if (leaving == left.cend() || addressOf(*leaving) != keptAt) {
            const NumberRecord numbers = records.numbersOf(*kept);
            result.items.push_back({kept->address, kept->present, result.bits.size(), kept->quadrant, kept->state});
            result.handles.push_back(std::move(records.handles[size_t(kept - records.items.begin())]));
            result.bits.insert(result.bits.end(), numbers.bits, numbers.bits + numbers.count());
        }
        ++kept;
    }
    result.bits.shrink_to_fit();
    return result;
}

void ProjectItemIndex::forget(ManagedObject* project)
{
    if (project)
        m_projects.remove(project);
}

void ProjectItemIndex::follow(const ObjectChanges& changes)
{
    followInTheMaking(changes);
    if (m_projects.isEmpty())
        return;
    for (ManagedObject* object : changes.deleted)
        if (dynamic_cast<TODOList*>(object))
            forget(object);
    // The kept projects by address, for this notice only.
    QHash<const void*, Records*> kept;
    for (auto project = m_projects.begin(); project != m_projects.end(); ++project)
        kept.insert(project.key().key(), &project.value());
    // Items whose records go wherever they are: deleted ones, which a deletion has already taken out
    // of their project, and moved ones.
    std::vector<const void*> left;
    // By project, the items whose records are to be put in: new ones, moved-in ones and those whose
    // numbers no longer fit their records' room.
    QHash<const void*, std::vector<ManagedObject*>> joined;
    const auto join = [&](TODOItem& item) {
        if (TODOList* project = item.list(); project && !item.isDeleted() && kept.contains(project))
            joined[project].push_back(&item);
    };
    for (ManagedObject* object : changes.deleted)
        if (dynamic_cast<TODOItem*>(object))
            left.push_back(object);
    for (ManagedObject* object : changes.inserted)
        if (auto* item = dynamic_cast<TODOItem*>(object))
            join(*item);
    for (ManagedObject* object : changes.updated) {
        auto* item = dynamic_cast<TODOItem*>(object);
        if (!item)
            continue;
        if (item->relationshipChangedForCurrentEvent(TODOItem::listRelationship)) {
            left.push_back(item);
            join(*item);
            continue;
        }
        const bool renumbered = std::any_of(m_numberAttributes.cbegin(), m_numberAttributes.cend(),
                                            [item](int attribute) { return item->attributeChangedForCurrentEvent(attribute); });
        if (!renumbered || !item->list())
            continue;
        Records* records = kept.value(item->list());
        if (!records)
            continue;
        Records::Item* record = records->find(item);
        if (!record || !rewrite(*record, records->bits, *item))
            join(*item);
    }
    if (left.empty() && joined.isEmpty())
        return;
    const auto byAddress = [](const void* a, const void* b) { return addressOf(a) < addressOf(b); };
    std::sort(left.begin(), left.end(), byAddress);
    for (std::vector<ManagedObject*>& items : joined) {
        std::sort(items.begin(), items.end(), byAddress);
        items.erase(std::unique(items.begin(), items.end()), items.end());
    }
    static const std::vector<ManagedObject*> kNoneJoined;
    for (auto project = kept.cbegin(); project != kept.cend(); ++project) {
        Records& records = *project.value();
        const auto joinedHere = joined.constFind(project.key());
        const bool lost = std::any_of(left.cbegin(), left.cend(), [&records](const void* item) { return records.find(item); });
        if (lost || joinedHere != joined.cend())
            records = merged(records, left, joinedHere != joined.cend() ? *joinedHere : kNoneJoined);
    }
}

void ProjectItemIndex::followInTheMaking(const ObjectChanges& changes)
{
    // New projects (a sync's) join the queue once every project's records are made.
    if (m_keepingEvery)
        for (ManagedObject* object : changes.inserted)
            if (dynamic_cast<TODOList*>(object))
                m_unkept.emplace_back(object);
    // A project half read may have lost, gained or changed items among those read: it is read anew.
    const auto isItem = [](ManagedObject* object) { return dynamic_cast<TODOItem*>(object) != nullptr; };
    if (m_making && (std::any_of(changes.inserted.cbegin(), changes.inserted.cend(), isItem)
                     || std::any_of(changes.updated.cbegin(), changes.updated.cend(), isItem)
                     || std::any_of(changes.deleted.cbegin(), changes.deleted.cend(), isItem)))
        *m_making = RecordsInTheMaking(std::move(m_making->project));
    // A slice put off while the changes waited, or a new project.
    if (m_making || !m_unkept.empty())
        postKeepRecords();
}
