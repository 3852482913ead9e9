#include "ui/lists/ProjectCountingQueue.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/Clock.h"
#include "platform/ObjectContext.h"
#include "platform/Predicate.h"
#include "ui/main/ItemFilter.h"

#include <QDebug>
#include <QtConcurrent/QtConcurrent>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kBackgroundNiceness = 10;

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

// One project of a count.
struct ProjectCountingQueue::JobProject
{
    Ticket ticket = 0;
    const ManagedObject* saved = nullptr; // the project in the snapshot; none for one never saved
    ProjectCounts changed;                // of its items changed since the snapshot's save
    std::shared_ptr<std::atomic_bool> cancelled;
};

// One count of several projects, with everything it needs copied in: it runs on worker threads,
// its projects shared out among them.
struct ProjectCountingQueue::Job
{
    Snapshot snapshot; // kept alive while the job reads it
    Predicate filter;
    Predicate overdue;
    QSet<qint64> changedRows; // the saved rows of changed items: counted from the live objects
};

struct ProjectCountingQueue::JobResult
{
    QList<QPair<Ticket, ProjectCounts>> counts;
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
    loadSnapshot();
}

ProjectCountingQueue::~ProjectCountingQueue()
{
    for (const Request& request : std::as_const(m_inFlight))
        request.cancelled->store(true);
    m_pool.waitForDone();
}

ProjectCountingQueue::Ticket ProjectCountingQueue::count(TODOList* project, Done done)
{
    const Ticket ticket = m_nextTicket++;
    if (!project)
        return ticket;
    m_waiting.insert(ticket, Request{project, std::move(done), std::make_shared<std::atomic_bool>(false)});
    scheduleDispatch();
    return ticket;
}

void ProjectCountingQueue::cancel(Ticket ticket)
{
    m_waiting.remove(ticket);
    const auto inFlight = m_inFlight.find(ticket);
    if (inFlight != m_inFlight.end()) {
        inFlight->cancelled->store(true);
        m_inFlight.erase(inFlight);
    }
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

    auto job = std::make_shared<Job>();
    job->snapshot = m_snapshot;
    // The filter is read here, on the main thread, at the moment of the count.
    job->filter = m_services.filter ? m_services.filter->userFilterPredicate() : Predicate();
    job->overdue = Utils::filterForOverdueItems(m_services.clock->now());

    QSet<TODOList*> wanted;
    for (const Request& request : std::as_const(m_waiting))
        wanted.insert(request.project);
    QHash<TODOList*, ProjectCounts> changedCounts;
    for (auto it = m_changed.cbegin(); it != m_changed.cend(); ++it) {
        const auto* item = static_cast<const TODOItem*>(it.key());
        if (item->rowID() > 0)
            job->changedRows.insert(item->rowID());
        if (item->isDeleted())
            continue;
        TODOList* project = item->list();
        if (project && wanted.contains(project))
            countItem(*item, job->filter, job->overdue, changedCounts[project]);
    }

    // The projects are dealt out to the workers in turn, so big and small ones mix.
    QList<QList<JobProject>> shares(qMin<qsizetype>(m_workers, m_waiting.size()));
    qsizetype next = 0;
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it, ++next) {
        TODOList* project = it->project;
        const ManagedObject* saved = project->hasTemporaryID() ? nullptr : m_snapshot->objectWithURI(project->objectID());
        shares[next % shares.size()].append(JobProject{it.key(), saved, changedCounts.value(project), it->cancelled});
    }
    m_inFlight.insert(m_waiting);
    m_waiting.clear();
    m_jobRunning = true;
    std::shared_ptr<const Job> shared = std::move(job);
    m_jobWatcher->setFuture(QtConcurrent::mapped(&m_pool, std::move(shares), [shared](const QList<JobProject>& share) {
        runAsBackgroundWork();
        return runJob(*shared, share);
    }));
}

ProjectCountingQueue::JobResult ProjectCountingQueue::runJob(const Job& job, const QList<JobProject>& projects)
{
    JobResult result;
    const EntityDescription* itemEntity = job.snapshot->model().entity(TODOItem::entityName());
    const Predicate filter = job.filter.preparedFor(*itemEntity);
    const Predicate overdue = job.overdue.preparedFor(*itemEntity);
    for (const JobProject& wanted : projects) {
        // Cancellation is checked between projects: a count that has started runs to its end.
        if (wanted.cancelled->load())
            continue;
        ProjectCounts counts = wanted.changed;
        if (wanted.saved) {
            const bool anyChanged = !job.changedRows.isEmpty();
            for (const ManagedObject* item : wanted.saved->objectsAt(TODOList::containsRelationship))
                if (!anyChanged || !job.changedRows.contains(item->rowID()))
                    countItem(*item, filter, overdue, counts);
        }
        result.counts.append({wanted.ticket, counts});
    }
    return result;
}

void ProjectCountingQueue::jobFinished()
{
    m_jobRunning = false;
    const QList<JobResult> results = m_jobWatcher->future().results();
    for (const JobResult& result : results) {
        for (const auto& [ticket, counts] : result.counts) {
            const auto request = m_inFlight.find(ticket);
            if (request == m_inFlight.end())
                continue; // cancelled meanwhile
            const Done done = std::move(request->done);
            m_inFlight.erase(request);
            done(counts);
        }
    }
    m_inFlight.clear();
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
