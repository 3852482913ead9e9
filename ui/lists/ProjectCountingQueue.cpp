#include "ui/lists/ProjectCountingQueue.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/Clock.h"
#include "platform/ObjectContext.h"
#include "platform/Predicate.h"
#include "ui/main/ItemFilter.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrent>

#include <algorithm>
#include <atomic>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kBackgroundNiceness = 10;
constexpr qsizetype kItemsBetweenChecks = 1024;

// Adds one item to the numbers when it passes the filter.
void countItem(const ManagedObject& item, const Predicate& filter, const Predicate& overdue, ProjectCounts& counts)
{
    if (!filter.evaluate(item))
        return;
    if (item.hasValueAt(TODOItem::quadrantAttribute)) {
        const qint64 quadrant = item.integerAt(TODOItem::quadrantAttribute);
        if (quadrant >= 0 && quadrant <= 3)
            ++counts.quadrants[size_t(quadrant)];
    }
    if (overdue.evaluate(item))
        ++counts.overdue;
}

// Counting is background work: its threads give way to the window's thread and to the rest of the
// desktop (a nice value, as the scheduler has no lower priority for ordinary threads).
void runAsBackgroundWork()
{
    thread_local const bool lowered = [] {
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kBackgroundNiceness);
        return true;
    }();
    Q_UNUSED(lowered);
}

bool isItem(const ManagedObject* object)
{
    return object->entity().name() == TODOItem::entityName();
}

bool isProject(const ManagedObject* object)
{
    return object->entity().name() == TODOList::entityName();
}

} // namespace

// What counting reads of the items of every saved project, taken from the live objects: each
// item's row, its numbers and its texts, the items of a project one after the other. The texts
// share their characters with the live objects' (Qt's implicit sharing), so a snapshot costs the
// records and no second copy of the store.
struct ProjectCountingQueue::ItemRecords
{
    struct Item
    {
        qint64 rowID = 0;
        quint64 numbersPresent = 0;
        quint64 textsPresent = 0;
        quint32 firstNumber = 0;
        quint32 firstText = 0;
    };
    struct Range
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        qsizetype size() const { return end - begin; }
    };

    NumberRecord numbersOf(const Item& item) const { return {item.numbersPresent, numbers.data() + item.firstNumber}; }
    TextRecord textsOf(const Item& item) const { return {item.textsPresent, texts.data() + item.firstText}; }

    const EntityDescription* entity = nullptr; // of the items
    std::vector<Item> items;
    std::vector<qint64> numbers;
    std::vector<QString> texts;
    QHash<qint64, Range> itemsOfProject; // by the project's row
};

// A snapshot while the main thread takes it, a few projects at a time.
struct ProjectCountingQueue::SnapshotInProgress
{
    std::shared_ptr<ItemRecords> records;
    std::vector<ObjectHandle<ManagedObject>> projects; // every project when it began
    size_t next = 0;                                   // the next of them to take
    std::vector<std::pair<int, int>> textAttributes;   // of the items: attribute, slot
};

// One count of several projects, with everything it needs copied in: it runs on worker threads,
// each taking a share of the wanted items.
struct ProjectCountingQueue::Job
{
    struct Project
    {
        Ticket ticket = 0;
        int slot = -1;      // of its items in the snapshot; -1 for a project the snapshot lacks
        ProjectCounts live; // of its items counted from the live objects
    };

    Snapshot snapshot; // kept alive while the job reads it
    // Prepared for the items; applied to the live objects where the filter reads more than the
    // snapshot holds.
    Predicate filter;
    Predicate overdue;
    bool countsLive = false;
    QSet<qint64> changedRows; // the rows of changed items: counted from the live objects
    QList<Project> projects;
    // The wanted projects' items in the snapshot, one slot each, and where each slot starts among
    // the wanted items taken one after the other.
    QList<ItemRecords::Range> slots;
    QList<qsizetype> slotStarts;
    QHash<qint64, int> slotOfRow;
    qsizetype wantedItems = 0;
    // Set when every count of the job was cancelled: the workers stop early.
    mutable std::atomic_bool abandoned{false};
};

// A job while the main thread makes it, a slice at a time.
struct ProjectCountingQueue::Preparation
{
    std::shared_ptr<Job> job;
    std::vector<Ticket> tickets; // of the counts the job makes, in flight unless cancelled
    size_t nextTicket = 0;
    std::vector<ObjectHandle<ManagedObject>> projectOf; // of each of the job's projects
    QHash<ObjectHandle<ManagedObject>, ProjectCounts> liveCounts; // by project counted
    // What is counted from the live objects: the items changed since the snapshot was taken, or
    // every item of the wanted projects when the filter reads more than the snapshot holds.
    std::vector<ObjectHandle<ManagedObject>> changed;
    size_t nextChanged = 0;
    std::vector<ObjectHandle<ManagedObject>> liveProjects;
    size_t nextLiveProject = 0;
};

// A finished job's numbers while the main thread hands them to the cells, a slice at a time.
struct ProjectCountingQueue::Delivery
{
    std::shared_ptr<const Job> job;
    std::vector<ProjectCounts> totals; // per slot, of every share
    qsizetype next = 0;                // the next of the job's projects
};

// A worker's part of a job: the wanted items from `begin` to before `end`.
struct ProjectCountingQueue::Share
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The numbers of one share, per slot.
struct ProjectCountingQueue::JobResult
{
    std::vector<ProjectCounts> counts;
};

ProjectCountingQueue::ProjectCountingQueue(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    if (!m_services.clock)
        m_services.clock = &Clock::system();
    m_pool.setMaxThreadCount(kMaxConcurrentOperations);
    m_jobWatcher = new QFutureWatcher<JobResult>(this);
    m_workers = qBound(1, QThread::idealThreadCount(), kMaxConcurrentOperations - 1);
    connect(m_jobWatcher, &QFutureWatcher<JobResult>::finished, this, &ProjectCountingQueue::jobFinished);

    ObjectContext* context = m_services.context;
    connect(context, &ObjectContext::objectsDidChange, this, &ProjectCountingQueue::objectsDidChange);
    connect(context, &ObjectContext::didSave, this, &ProjectCountingQueue::didSave);
    if (m_services.filter)
        connect(m_services.filter, &ItemFilter::filtersChanged, this, &ProjectCountingQueue::filtersChanged);
}

ProjectCountingQueue::~ProjectCountingQueue()
{
    if (m_job)
        m_job->abandoned = true;
    m_pool.waitForDone();
}

ProjectCountingQueue::Ticket ProjectCountingQueue::count(TODOList* project, Done done)
{
    const Ticket ticket = m_nextTicket++;
    if (!project)
        return ticket;
    m_waiting.insert(ticket, Request{project, std::move(done)});
    scheduleDispatch();
    return ticket;
}

void ProjectCountingQueue::cancel(Ticket ticket)
{
    m_waiting.remove(ticket);
    if (m_inFlight.remove(ticket) && m_inFlight.isEmpty() && m_job)
        m_job->abandoned = true;
}

void ProjectCountingQueue::scheduleDispatch()
{
    if (m_dispatchScheduled)
        return;
    m_dispatchScheduled = true;
    QMetaObject::invokeMethod(this, &ProjectCountingQueue::dispatch, Qt::QueuedConnection);
}

void ProjectCountingQueue::dispatch()
{
    m_dispatchScheduled = false;
    if (m_jobRunning || m_taking)
        return;
    if (m_snapshotDue || (!m_snapshot && !m_waiting.isEmpty())) {
        startSnapshot(); // dispatches again once it is whole
        return;
    }
    if (m_waiting.isEmpty())
        return;
    m_jobRunning = true;
    m_preparation = std::make_unique<Preparation>();
    auto job = std::make_shared<Job>();
    job->snapshot = m_snapshot;
    // The filter is read here, on the main thread, at the moment of the count.
    const EntityDescription& items = *m_snapshot->entity;
    job->filter = (m_services.filter ? m_services.filter->userFilterPredicate() : Predicate()).preparedFor(items);
    job->overdue = Utils::filterForOverdueItems(m_services.clock->now()).preparedFor(items);
    job->countsLive = !job->filter.readsOnlyValuesOf(items) || !job->overdue.readsOnlyValuesOf(items);
    m_preparation->job = std::move(job);
    // The counts asked for so far are on their way from now on: a cancel finds them in flight.
    m_preparation->tickets.reserve(size_t(m_waiting.size()));
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it)
        m_preparation->tickets.push_back(it.key());
    m_inFlight.insert(m_waiting);
    m_waiting.clear();
    // The items changed since this snapshot was taken, as they stand now: a later snapshot does
    // not change what this job must count from the live objects.
    if (!m_preparation->job->countsLive)
        m_preparation->changed.assign(m_changed.cbegin(), m_changed.cend());
    prepare();
}

void ProjectCountingQueue::prepare()
{
    Preparation& preparation = *m_preparation;
    Job& job = *preparation.job;
    QElapsedTimer slice;
    slice.start();
    const auto sliceOver = [&] {
        if (!sliceSpent(slice))
            return false;
        QMetaObject::invokeMethod(this, &ProjectCountingQueue::prepare, Qt::QueuedConnection);
        return true;
    };
    // The job's counts, one at a time: each project's items in the snapshot.
    while (preparation.nextTicket < preparation.tickets.size()) {
        const Ticket ticket = preparation.tickets[preparation.nextTicket++];
        const auto request = m_inFlight.constFind(ticket);
        if (request == m_inFlight.cend())
            continue; // cancelled meanwhile
        TODOList* project = request->project.get();
        if (!project) {
            m_inFlight.remove(ticket); // the store is gone
            continue;
        }
        int slot = -1;
        if (!job.countsLive && !project->hasTemporaryID()) {
            slot = job.slotOfRow.value(project->rowID(), -1);
            const auto range = job.snapshot->itemsOfProject.constFind(project->rowID());
            if (slot < 0 && range != job.snapshot->itemsOfProject.cend()) {
                slot = int(job.slots.size());
                job.slots.append(*range);
                job.slotStarts.append(job.wantedItems);
                job.wantedItems += range->size();
                job.slotOfRow.insert(project->rowID(), slot);
            }
        }
        job.projects.append(Job::Project{ticket, slot, {}});
        preparation.projectOf.emplace_back(project);
        if (!preparation.liveCounts.contains(preparation.projectOf.back())) {
            preparation.liveCounts.insert(preparation.projectOf.back(), {});
            if (job.countsLive)
                preparation.liveProjects.push_back(preparation.projectOf.back());
        }
        if (sliceOver())
            return;
    }
    // Then the changed items of those projects, from the live objects.
    while (preparation.nextChanged < preparation.changed.size()) {
        const auto* item = static_cast<const TODOItem*>(preparation.changed[preparation.nextChanged++].get());
        if (!item)
            continue;
        if (item->rowID() > 0)
            job.changedRows.insert(item->rowID());
        if (!item->isDeleted()) {
            const auto counts = preparation.liveCounts.find(ObjectHandle<ManagedObject>(item->list()));
            if (counts != preparation.liveCounts.end())
                countItem(*item, job.filter, job.overdue, *counts);
        }
        if (sliceOver())
            return;
    }
    // Or, for a filter that reads more than the snapshot holds, every item of those projects, a
    // project at a time.
    while (preparation.nextLiveProject < preparation.liveProjects.size()) {
        const ObjectHandle<ManagedObject>& project = preparation.liveProjects[preparation.nextLiveProject++];
        const ManagedObject* live = project.get();
        if (!live)
            continue;
        ProjectCounts& counts = preparation.liveCounts[project];
        for (const ManagedObject* item : live->objectsAt(TODOList::containsRelationship))
            if (!item->isDeleted())
                countItem(*item, job.filter, job.overdue, counts);
        if (sliceOver())
            return;
    }
    for (qsizetype at = 0; at < job.projects.size(); ++at)
        job.projects[at].live = preparation.liveCounts.value(preparation.projectOf[size_t(at)]);
    startJob();
}

void ProjectCountingQueue::startJob()
{
    std::shared_ptr<Job> job = std::move(m_preparation->job);
    m_preparation.reset();
    // A worker for every so many wanted items: a count of a few projects is not worth the threads.
    constexpr qsizetype kItemsPerWorker = 4096;
    const qsizetype units = job->wantedItems;
    QList<Share> shares;
    const qsizetype shareCount = qBound(qsizetype(1), units / kItemsPerWorker, qsizetype(m_workers));
    for (qsizetype s = 0; s < shareCount; ++s)
        shares.append(Share{units * s / shareCount, units * (s + 1) / shareCount});
    // Counts cancelled while the job was made need no workers.
    job->abandoned = m_inFlight.isEmpty();
    m_job = std::move(job);
    m_jobWatcher->setFuture(QtConcurrent::mapped(&m_pool, std::move(shares), [job = m_job](const Share& share) {
        runAsBackgroundWork();
        return runShare(*job, share);
    }));
}

ProjectCountingQueue::JobResult ProjectCountingQueue::runShare(const Job& job, const Share& share)
{
    JobResult result;
    result.counts.resize(size_t(job.slots.size()));
    const ItemRecords& records = *job.snapshot;
    const EntityDescription& entity = *records.entity;
    const AttributeDescription& quadrant = entity.attribute(TODOItem::quadrantAttribute);
    const bool anyChanged = !job.changedRows.isEmpty();
    // The first slot that reaches into the share.
    qsizetype slot = std::upper_bound(job.slotStarts.cbegin(), job.slotStarts.cend(), share.begin) - job.slotStarts.cbegin() - 1;
    for (slot = qMax<qsizetype>(slot, 0); slot < job.slots.size(); ++slot) {
        const qsizetype start = job.slotStarts[slot];
        if (start >= share.end)
            break;
        const ItemRecords::Range range = job.slots[slot];
        const qsizetype from = range.begin + qMax<qsizetype>(0, share.begin - start);
        const qsizetype to = range.begin + qMin(range.size(), share.end - start);
        ProjectCounts& counts = result.counts[size_t(slot)];
        for (qsizetype i = from; i < to; ++i) {
            // Cancellation is looked at now and then: a count that has started runs on a while.
            if ((i - from) % kItemsBetweenChecks == 0 && job.abandoned)
                return result;
            const ItemRecords::Item& item = records.items[size_t(i)];
            if (anyChanged && job.changedRows.contains(item.rowID))
                continue;
            const NumberRecord numbers = records.numbersOf(item);
            const TextRecord texts = records.textsOf(item);
            if (!job.filter.evaluateValues(entity, numbers, texts))
                continue;
            if (numbers.has(quadrant.slot)) {
                const qint64 q = numbers.integerAt(quadrant);
                if (q >= 0 && q <= 3)
                    ++counts.quadrants[size_t(q)];
            }
            if (job.overdue.evaluateValues(entity, numbers, texts))
                ++counts.overdue;
        }
    }
    return result;
}

bool ProjectCountingQueue::sliceSpent(const QElapsedTimer& slice) const
{
    // By the clock on the wall, which also bounds the thread's own processor time.
    return slice.nsecsElapsed() >= std::chrono::nanoseconds(m_services.slice).count();
}

void ProjectCountingQueue::jobFinished()
{
    auto delivery = std::make_unique<Delivery>();
    delivery->job = std::move(m_job);
    delivery->totals.resize(size_t(delivery->job->slots.size()));
    for (const JobResult& share : m_jobWatcher->future().results()) {
        for (size_t slot = 0; slot < delivery->totals.size() && slot < share.counts.size(); ++slot) {
            for (size_t q = 0; q < 4; ++q)
                delivery->totals[slot].quadrants[q] += share.counts[slot].quadrants[q];
            delivery->totals[slot].overdue += share.counts[slot].overdue;
        }
    }
    m_delivery = std::move(delivery);
    deliver();
}

void ProjectCountingQueue::deliver()
{
    QElapsedTimer slice;
    slice.start();
    Delivery& delivery = *m_delivery;
    while (delivery.next < delivery.job->projects.size()) {
        const Job::Project& project = delivery.job->projects[delivery.next++];
        const auto request = m_inFlight.find(project.ticket);
        if (request == m_inFlight.end())
            continue; // cancelled meanwhile
        ProjectCounts counts = project.live;
        if (project.slot >= 0) {
            for (size_t q = 0; q < 4; ++q)
                counts.quadrants[q] += delivery.totals[size_t(project.slot)].quadrants[q];
            counts.overdue += delivery.totals[size_t(project.slot)].overdue;
        }
        const Done done = std::move(request->done);
        m_inFlight.erase(request);
        done(counts);
        if (delivery.next < delivery.job->projects.size() && sliceSpent(slice)) {
            QMetaObject::invokeMethod(this, &ProjectCountingQueue::deliver, Qt::QueuedConnection);
            return;
        }
    }
    m_delivery.reset();
    m_inFlight.clear();
    m_jobRunning = false;
    if (!m_waiting.isEmpty())
        scheduleDispatch();
}

void ProjectCountingQueue::objectsDidChange(const ObjectChanges& changes)
{
    const bool searching = m_services.filter && !m_services.filter->searchString().trimmed().isEmpty();
    ProjectCountTriggers triggers;
    for (ManagedObject* object : changes.inserted + changes.updated + changes.deleted) {
        if (isProject(object)) {
            auto* project = static_cast<TODOList*>(object);
            if (object->isDeleted()) {
                triggers.deleted.insert(project);
                continue;
            }
            const QVariantHash changed = object->changedValuesForCurrentEvent();
            for (const char* key : {"colorFirstQuadrant", "colorSecondQuadrant", "colorThirdQuadrant", "colorFourthQuadrant"})
                if (changed.contains(QLatin1String(key)))
                    triggers.recoloured.insert(project);
            if (changed.contains(QStringLiteral("tags")))
                triggers.retagged.insert(project);
            continue;
        }
        if (!isItem(object))
            continue;
        m_changed.insert(object);
        const auto* item = static_cast<const TODOItem*>(object);
        const QVariantHash changed = item->changedValuesForCurrentEvent();
        // A deletion undone by undo keeps the item's project; one by the user has cleared it, and
        // the change of "list" below names the project it left.
        TODOList* project = item->list();
        if (project && item->isDeleted())
            triggers.recount.insert(project);
        // The filter's search text reads the notes too.
        else if (project && (item->isAffectedByFilter() || (searching && changed.contains(QStringLiteral("descriptionText")))))
            triggers.recount.insert(project);
        const auto before = changed.constFind(QStringLiteral("list"));
        if (before != changed.cend()) {
            auto* previous = static_cast<TODOList*>(before->value<ManagedObject*>());
            if (previous && previous != project)
                triggers.recount.insert(previous);
        }
    }
    if (!triggers.recount.isEmpty() || !triggers.recoloured.isEmpty() || !triggers.retagged.isEmpty()
        || !triggers.deleted.isEmpty())
        Q_EMIT storeChanged(triggers);
}

void ProjectCountingQueue::didSave()
{
    if (m_changed.size() < kChangedItemsBeforeReload)
        return;
    m_snapshotDue = true;
    scheduleDispatch();
}

void ProjectCountingQueue::startSnapshot()
{
    m_snapshotDue = false;
    const ObjectContext& context = *m_services.context;
    auto taking = std::make_unique<SnapshotInProgress>();
    taking->records = std::make_shared<ItemRecords>();
    taking->records->entity = context.model().entity(TODOItem::entityName());
    const EntityDescription& entity = *taking->records->entity;
    for (int a = 0; a < int(entity.attributes().size()); ++a)
        if (entity.attribute(a).storage() == ValueStorage::Text)
            taking->textAttributes.emplace_back(a, entity.attribute(a).slot);
    // A record's texts are in slot order, as an object keeps them.
    std::ranges::sort(taking->textAttributes, {}, &std::pair<int, int>::second);
    taking->records->items.reserve(context.objectsOfEntity(TODOItem::entityName()).size());
    const std::vector<ManagedObject*>& projects = context.objectsOfEntity(TODOList::entityName());
    taking->projects.assign(projects.cbegin(), projects.cend());
    m_taking = std::move(taking);
    // What the snapshot holds is as the live objects are when each project is taken; an item
    // changed from now on is counted from the live objects, whether its project was taken before
    // or after the change. No count runs meanwhile, so nothing reads the set of changed items.
    m_changed.clear();
    continueSnapshot();
}

void ProjectCountingQueue::continueSnapshot()
{
    QElapsedTimer slice;
    slice.start();
    SnapshotInProgress& taking = *m_taking;
    while (taking.next < taking.projects.size()) {
        const ManagedObject* project = taking.projects[taking.next++].get();
        if (project && !project->isDeleted())
            takeProject(*project, taking);
        if (taking.next < taking.projects.size() && sliceSpent(slice)) {
            QMetaObject::invokeMethod(this, &ProjectCountingQueue::continueSnapshot, Qt::QueuedConnection);
            return;
        }
    }
    m_snapshot = std::move(taking.records);
    m_taking.reset();
    Q_EMIT snapshotLoaded();
    scheduleDispatch();
}

void ProjectCountingQueue::takeProject(const ManagedObject& project, SnapshotInProgress& taking)
{
    ItemRecords& records = *taking.records;
    const auto& textAttributes = taking.textAttributes;
    const QSet<ManagedObject*>& members = project.objectsAt(TODOList::containsRelationship);
    // A row number is what names an item and its project in the snapshot: one not saved yet has
    // none, and is counted from the live objects.
    if (project.hasTemporaryID()) {
        for (ManagedObject* item : members)
            if (!item->isDeleted())
                m_changed.insert(item);
        return;
    }
    ItemRecords::Range range{qsizetype(records.items.size()), 0};
    for (ManagedObject* item : members) {
        if (item->isDeleted())
            continue;
        if (item->hasTemporaryID()) {
            m_changed.insert(item);
            continue;
        }
        ItemRecords::Item& record = records.items.emplace_back();
        record.rowID = item->rowID();
        const NumberRecord numbers = item->numberRecord();
        record.numbersPresent = numbers.present;
        record.firstNumber = quint32(records.numbers.size());
        records.numbers.insert(records.numbers.end(), numbers.bits, numbers.bits + numbers.count());
        record.firstText = quint32(records.texts.size());
        for (const auto& [attribute, slot] : textAttributes) {
            if (const QString& text = item->textAt(attribute); !text.isNull()) {
                record.textsPresent |= quint64(1) << slot;
                records.texts.push_back(text);
            }
        }
    }
    range.end = qsizetype(records.items.size());
    records.itemsOfProject.insert(project.rowID(), range);
}
