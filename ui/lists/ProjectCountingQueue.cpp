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

// One count of several projects, with everything it needs copied in: it runs on worker threads,
// each taking a share of it.
struct ProjectCountingQueue::Job
{
    struct Project
    {
        Ticket ticket = 0;
        int slot = -1;         // of its saved copy in the snapshot; -1 for a project never saved
        ProjectCounts changed; // of its items changed since the snapshot's save
    };

    Snapshot snapshot; // kept alive while the job reads it
    Predicate filter;
    Predicate overdue;
    QSet<qint64> changedRows; // the saved rows of changed items: counted from the live objects
    QList<Project> projects;
    // The saved projects in the snapshot, one slot each, and the slot of each.
    QList<const ManagedObject*> saved;
    QHash<const ManagedObject*, int> slotOf;
    // Whether the shares are ranges of the snapshot's items (when most of them are wanted, one
    // pass in memory order is faster) rather than ranges of slots.
    bool byItems = false;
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
    QHash<ObjectHandle<ManagedObject>, ProjectCounts> changedCounts; // by project counted
    std::vector<ObjectHandle<ManagedObject>> changed; // the items changed since the snapshot's save
    size_t nextChanged = 0;
    qsizetype wantedItems = 0; // in the projects' saved copies
};

// A finished job's numbers while the main thread hands them to the cells, a slice at a time.
struct ProjectCountingQueue::Delivery
{
    std::shared_ptr<const Job> job;
    std::vector<ProjectCounts> totals; // per slot, of every share
    qsizetype next = 0;                // the next of the job's projects
};

// A worker's part of a job: slots, or items of the snapshot, from `begin` to before `end`.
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
    m_loadWatcher = new QFutureWatcher<std::shared_ptr<ObjectContext>>(this);
    connect(m_loadWatcher, &QFutureWatcher<std::shared_ptr<ObjectContext>>::finished, this,
            &ProjectCountingQueue::snapshotFinished);

    ObjectContext* context = m_services.context;
    connect(context, &ObjectContext::objectsDidChange, this, &ProjectCountingQueue::objectsDidChange);
    connect(context, &ObjectContext::didSave, this, &ProjectCountingQueue::didSave);
    if (m_services.filter)
        connect(m_services.filter, &ItemFilter::filtersChanged, this, &ProjectCountingQueue::filtersChanged);
    // What is not saved yet is not in the first snapshot either.
    const ObjectChanges unsaved = context->unsavedChanges();
    for (const QSet<ManagedObject*>* set : {&unsaved.inserted, &unsaved.updated, &unsaved.deleted})
        for (ManagedObject* object : *set)
            if (isItem(object))
                m_changed.insert(object, m_sequence);
}

void ProjectCountingQueue::readStore()
{
    if (!m_snapshot)
        loadSnapshot();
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
    readStore();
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
    if (m_jobRunning || !m_snapshot || m_waiting.isEmpty())
        return;
    m_jobRunning = true;
    m_preparation = std::make_unique<Preparation>();
    auto job = std::make_shared<Job>();
    job->snapshot = m_snapshot;
    // The filter is read here, on the main thread, at the moment of the count.
    job->filter = m_services.filter ? m_services.filter->userFilterPredicate() : Predicate();
    job->overdue = Utils::filterForOverdueItems(m_services.clock->now());
    m_preparation->job = std::move(job);
    // The counts asked for so far are on their way from now on: a cancel finds them in flight.
    m_preparation->tickets.reserve(size_t(m_waiting.size()));
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it)
        m_preparation->tickets.push_back(it.key());
    m_inFlight.insert(m_waiting);
    m_waiting.clear();
    // The items changed since this snapshot's save, as they stand now: a later snapshot does not
    // change what this job must count from the live objects.
    m_preparation->changed.reserve(size_t(m_changed.size()));
    for (auto it = m_changed.cbegin(); it != m_changed.cend(); ++it)
        m_preparation->changed.push_back(it.key());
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
    // The job's counts, one at a time: each project's saved copy in the snapshot.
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
        if (!project->hasTemporaryID()) {
            if (const ManagedObject* saved = job.snapshot->objectWithURI(project->objectID())) {
                slot = job.slotOf.value(saved, -1);
                if (slot < 0) {
                    slot = int(job.saved.size());
                    job.saved.append(saved);
                    job.slotOf.insert(saved, slot);
                    preparation.wantedItems += saved->objectsAt(TODOList::containsRelationship).size();
                }
            }
        }
        job.projects.append(Job::Project{ticket, slot, {}});
        preparation.projectOf.emplace_back(project);
        preparation.changedCounts.insert(preparation.projectOf.back(), {});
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
            const auto counts = preparation.changedCounts.find(ObjectHandle<ManagedObject>(item->list()));
            if (counts != preparation.changedCounts.end())
                countItem(*item, job.filter, job.overdue, *counts);
        }
        if (sliceOver())
            return;
    }
    for (qsizetype at = 0; at < job.projects.size(); ++at)
        job.projects[at].changed = preparation.changedCounts.value(preparation.projectOf[size_t(at)]);
    startJob();
}

void ProjectCountingQueue::startJob()
{
    std::shared_ptr<Job> job = std::move(m_preparation->job);
    const qsizetype wantedItems = m_preparation->wantedItems;
    m_preparation.reset();
    const qsizetype allItems = qsizetype(job->snapshot->objectsOfEntity(TODOItem::entityName()).size());
    job->byItems = wantedItems * 4 > allItems;
    const qsizetype units = job->byItems ? allItems : job->saved.size();
    QList<Share> shares;
    const qsizetype shareCount = qMax<qsizetype>(1, qMin<qsizetype>(m_workers, units));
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
    result.counts.resize(size_t(job.saved.size()));
    const EntityDescription* itemEntity = job.snapshot->model().entity(TODOItem::entityName());
    const Predicate filter = job.filter.preparedFor(*itemEntity);
    const Predicate overdue = job.overdue.preparedFor(*itemEntity);
    const bool anyChanged = !job.changedRows.isEmpty();
    const auto counted = [&](const ManagedObject* item) { return !anyChanged || !job.changedRows.contains(item->rowID()); };
    if (job.byItems) {
        const std::vector<ManagedObject*>& items = job.snapshot->objectsOfEntity(TODOItem::entityName());
        for (qsizetype i = share.begin; i < share.end; ++i) {
            // Cancellation is looked at now and then: a count that has started runs on a while.
            if (i % kItemsBetweenChecks == 0 && job.abandoned)
                break;
            const ManagedObject* item = items[size_t(i)];
            const int slot = job.slotOf.value(item->objectAt(TODOItem::listRelationship), -1);
            if (slot >= 0 && counted(item))
                countItem(*item, filter, overdue, result.counts[size_t(slot)]);
        }
        return result;
    }
    for (qsizetype slot = share.begin; slot < share.end && !job.abandoned; ++slot) {
        for (const ManagedObject* item : job.saved[slot]->objectsAt(TODOList::containsRelationship))
            if (counted(item))
                countItem(*item, filter, overdue, result.counts[size_t(slot)]);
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
    delivery->totals.resize(size_t(delivery->job->saved.size()));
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
        ProjectCounts counts = project.changed;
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
    ++m_sequence;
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
        m_changed.insert(object, m_sequence);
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
    m_savedThrough = m_sequence;
    if (m_changed.size() >= kChangedItemsBeforeReload)
        loadSnapshot();
}

void ProjectCountingQueue::loadSnapshot()
{
    if (m_loading)
        return;
    m_loading = true;
    m_loadingThrough = m_savedThrough;
    const ObjectContext* context = m_services.context;
    m_loadWatcher->setFuture(QtConcurrent::run(&m_pool, [context] {
        runAsBackgroundWork();
        QString error;
        std::unique_ptr<ObjectContext> snapshot = context->openReadOnlySnapshot(&error);
        if (!snapshot)
            qWarning() << "The project counters cannot read the store:" << error;
        return std::shared_ptr<ObjectContext>(std::move(snapshot));
    }));
}

void ProjectCountingQueue::snapshotFinished()
{
    m_loading = false;
    std::shared_ptr<ObjectContext> loaded = m_loadWatcher->result();
    if (loaded) {
        m_snapshot = std::move(loaded);
        m_snapshotThrough = m_loadingThrough;
        m_changed.removeIf([this](const auto& entry) { return entry.value() <= m_snapshotThrough; });
        Q_EMIT snapshotLoaded();
        scheduleDispatch();
    }
    // Saves made while it was read may already call for the next one.
    if (m_savedThrough > m_snapshotThrough && m_changed.size() >= kChangedItemsBeforeReload)
        loadSnapshot();
}
