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
// read-only snapshot of the saved store (the store's own snapshot API), so the window never waits
// for them. What the snapshot cannot know, the items changed since it was saved, is counted on
// the main thread from the live objects and stands in for their saved rows; the snapshot is
// opened again in the background once enough changed items have been saved. The numbers are
// therefore those of the live store, whatever has been saved. The first snapshot is read when the
// first count is asked for, so that a window's start does not read its store twice at once.
//
// Every count asked for in one turn of the event loop goes out as one job, one job at a time; a
// count cancelled before its numbers arrive (its cell was given another project, or recounts) is
// never reported. Change events are read once here and handed to the cells as triggers. What the
// main thread does for a job (making it, handing its numbers to the cells) goes in slices that end
// once Services::slice has passed, so that no turn of the window's event loop waits long on the
// counts however many projects there are or however busy the machine is.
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
    // Saved changes of this many items make the queue open a fresh snapshot.
    static constexpr int kChangedItemsBeforeReload = 1000;

    // The context must outlive the queue.
    explicit ProjectCountingQueue(Services services, QObject* parent = nullptr);
    // Cancels every count and waits for the worker threads.
    ~ProjectCountingQueue() override;

    // Counts the project's items; `done` runs on the main thread with the numbers unless the
    // count is cancelled first.
    Ticket count(TODOList* project, Done done);
    void cancel(Ticket ticket);

    // Reads the first snapshot now rather than at the first count.
    void readStore();
    // Whether a snapshot has been read (counts wait for the first one).
    bool hasSnapshot() const { return bool(m_snapshot); }
    // Items changed since the snapshot's save, counted on the main thread.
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
    using Snapshot = std::shared_ptr<const ObjectContext>;

    void objectsDidChange(const ObjectChanges& changes);
    void didSave();
    void scheduleDispatch();
    void dispatch();
    void prepare();
    void startJob();
    void jobFinished();
    void deliver();
    bool sliceSpent(const QElapsedTimer& slice) const;
    void loadSnapshot();
    void snapshotFinished();
    struct Share;
    static JobResult runShare(const Job& job, const Share& share);

    Services m_services;
    QThreadPool m_pool;

    Snapshot m_snapshot;
    quint64 m_snapshotThrough = 0; // changes up to this sequence are in the snapshot
    quint64 m_sequence = 1;        // of the change events seen
    quint64 m_savedThrough = 0;    // changes up to this sequence are saved
    bool m_loading = false;
    quint64 m_loadingThrough = 0;
    QFutureWatcher<std::shared_ptr<ObjectContext>>* m_loadWatcher = nullptr;
    // Items changed after the snapshot's save, with the sequence of their last change. A deleted
    // one is kept until a snapshot without its row is read: the snapshot's row must not count.
    QHash<ObjectHandle<ManagedObject>, quint64> m_changed;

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
