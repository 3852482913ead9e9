#pragma once

#include "platform/ObjectHandle.h"

#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <array>
#include <chrono>
#include <functional>
#include <memory>

class Clock;
class ItemFilter;
class ObjectContext;
class QElapsedTimer;
class TODOList;
struct ObjectChanges;

// The numbers of one project's counter cell: the items of each quadrant that pass the item filter,
// and those of them that are overdue (open, with a due date not after now).
struct ProjectCounts
{
    std::array<quint64, 4> quadrants{};
    quint64 overdue = 0;

    quint64 total() const { return quadrants[0] + quadrants[1] + quadrants[2] + quadrants[3]; }
    bool operator==(const ProjectCounts& other) const = default;
};

// What one change event of the store means for the counter cells, read once for all of them while
// the event is delivered; no cell keeps it.
struct ProjectCountTriggers
{
    QSet<TODOList*> recount;    // an item moved in or out, or changed in what the item filter reads
    QSet<TODOList*> recoloured; // a quadrant colour changed
    QSet<TODOList*> retagged;   // the project's tags changed
    QSet<TODOList*> deleted;
};

// The counting queue of the project list's counter cells. Counts run on worker threads over a
// compact snapshot of the store: what counting reads of each item of every saved project (its row,
// numbers and texts, the texts shared with the live objects rather than copied), taken from the
// main context on the main thread a few projects per turn of the event loop. The window never
// waits for the counts, and the store is neither read from its file again nor held in memory twice.
// What the snapshot cannot know, the items changed since it was begun, is counted on the main
// thread from the live objects and stands in for their rows in it; a fresh snapshot is taken once a
// save finds many changed items, and counts wait while one is taken. A filter
// that reads more than an item's own numbers and texts (its tags, its files, its followers) is
// applied on the main thread to the live objects, a project at a time. The numbers are therefore
// those of the live store. The first snapshot is taken when the first count is dispatched.
//
// Every count asked for in one turn of the event loop goes out as one job, one job at a time; a
// count cancelled before its numbers arrive (its cell was given another project, or recounts) is
// never reported. Change events are read once here and handed to the cells as triggers. What the
// main thread does for a job (making it, handing its numbers to the cells) goes in slices that end
// once Services::slice has passed, so that no turn of the window's event loop waits long on the
// counts however many projects there are or however busy the machine is; taking a snapshot goes
// in such slices too, a project at a time.
class ProjectCountingQueue : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        ObjectContext* context = nullptr; // the main context
        ItemFilter* filter = nullptr;     // no filter: every item passes
        const Clock* clock = nullptr;     // the system clock when none is given
        // The longest the main thread works at a count in one turn of its event loop before it
        // lets other events in; the rest follows in later turns.
        std::chrono::milliseconds slice = kSlice;
    };

    static constexpr std::chrono::milliseconds kSlice{4};

    using Ticket = quint64;
    using Done = std::function<void(const ProjectCounts&)>;

    static constexpr int kMaxConcurrentOperations = 10;
    // Saved changes of this many items make the queue take a fresh snapshot.
    static constexpr int kChangedItemsBeforeReload = 1000;

    // The context must outlive the queue.
    explicit ProjectCountingQueue(Services services, QObject* parent = nullptr);
    // Cancels every count and waits for the worker threads.
    ~ProjectCountingQueue() override;

    // Counts the project's items; `done` runs on the main thread with the numbers unless the
    // count is cancelled first.
    Ticket count(TODOList* project, Done done);
    void cancel(Ticket ticket);

    // Whether a whole snapshot has been taken.
    bool hasSnapshot() const { return bool(m_snapshot); }
    // Items changed since the snapshot was taken, counted on the main thread.
    int changedItemCount() const { return int(m_changed.size()); }
    // No count is waiting or on its way.
    bool isIdle() const { return m_waiting.isEmpty() && m_inFlight.isEmpty() && !m_jobRunning; }

Q_SIGNALS:
    void storeChanged(const ProjectCountTriggers& triggers);
    // The item filter changed: every count is out of date.
    void filtersChanged();
    void snapshotLoaded();

private:
    struct Request
    {
        ObjectHandle<TODOList> project;
        Done done;
    };
    struct Job;
    struct JobResult;
    struct Preparation;
    struct Delivery;
    struct ItemRecords;
    struct SnapshotInProgress;
    using Snapshot = std::shared_ptr<const ItemRecords>;

    void objectsDidChange(const ObjectChanges& changes);
    void didSave();
    void scheduleDispatch();
    void dispatch();
    void prepare();
    void startJob();
    void jobFinished();
    void deliver();
    bool sliceSpent(const QElapsedTimer& slice) const;
    void startSnapshot();
    void continueSnapshot();
    void takeProject(const ManagedObject& project, SnapshotInProgress& taking);
    struct Share;
    static JobResult runShare(const Job& job, const Share& share);

    Services m_services;
    QThreadPool m_pool;

    Snapshot m_snapshot;
    bool m_snapshotDue = false;
    std::unique_ptr<SnapshotInProgress> m_taking; // the next snapshot, while it is taken
    // Items changed after the snapshot was taken, and the items it could not hold (not saved yet,
    // or in a project not saved yet). A deleted one is kept until a snapshot is taken without it:
    // the snapshot's record of it must not count.
    QSet<ObjectHandle<ManagedObject>> m_changed;

    Ticket m_nextTicket = 1;
    QHash<Ticket, Request> m_waiting;
    QHash<Ticket, Request> m_inFlight;
    bool m_dispatchScheduled = false;
    bool m_jobRunning = false;
    int m_workers = 1; // threads a job is shared out to
    QFutureWatcher<JobResult>* m_jobWatcher = nullptr;
    std::shared_ptr<const Job> m_job;          // the job on its way
    std::unique_ptr<Preparation> m_preparation; // the next job, while it is made
    std::unique_ptr<Delivery> m_delivery;       // the numbers of the last job, while they are handed out
};
