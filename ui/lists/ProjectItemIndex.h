#pragma once

#include "platform/ObjectHandle.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <optional>
#include <vector>

class EntityDescription;
class ObjectContext;
class TODOItem;
class TODOList;
struct ObjectChanges;

// The live items of the projects asked for, as compact records: a handle to each item and a copy
// of the numbers it holds (its quadrant, state, manual index, dates). A project arranged anew (a
// new order or filter) is arranged from its records, a few arrays read in order, where reading its
// items themselves waits on memory once or twice per item. Making the records costs more than one
// arrangement straight from the items, so none are made before the window's first paint: from then
// on the records of every project are made in idle time, a slice of a project's items per turn of
// the event loop, and a project shown before its records are made is arranged from its items and
// has its records made first once the window has painted it, in slices too. The context's change notices keep the
// records as the items are: a changed item's record is rewritten, a new or moved-in item's put in
// at its place, a deleted or moved-out item's taken out, so a project shown for the first time, or
// again after an edit, is arranged from its records.
class ProjectItemIndex : public QObject
{
    Q_OBJECT
public:
    // One project's items, in the order of their addresses, which arrangements keep among items
    // of equal keys. What an arrangement reads (`items`, `bits`) is kept apart from the handles
    // that keep the items in memory, which it does not read: a project's first show reads its
    // records from memory that other work has long since pushed out of the processor's caches.
    struct Records
    {
        struct Item
        {
            const void* address = nullptr; // of the item, which handles[i] keeps in memory
            quint64 present = 0;            // the item's NumberRecord::present
            size_t first = 0;               // where its bits start in `bits`
            // Read once here, as every arrangement of the project asks for them first; a value
            // beyond 32 bits is kept as the nearest that fits, which no test of them tells apart.
            qint32 quadrant = 0;
            qint32 state = 0;
        };
        std::vector<Item> items;
        std::vector<ObjectHandle<ManagedObject>> handles; // of items[i]
        std::vector<qint64> bits;

        NumberRecord numbersOf(const Item& item) const { return {item.present, bits.data() + item.first}; }
        // The item itself. Its handle keeps it in memory, and records are handed out only while
        // their context lives, so it is where the handle was made for it.
        ManagedObject* objectOf(const Item& item) const
        {
            auto* object = static_cast<ManagedObject*>(const_cast<void*>(item.address));
            Q_ASSERT(object == handles[size_t(&item - items.data())].get());
            return object;
        }
        // The record of the item at that address; none when the project holds no such item.
        Item* find(const void* object);
    };

    // A slice of no time takes one step of the making per turn.
    explicit ProjectItemIndex(QObject* parent = nullptr, std::chrono::nanoseconds sliceTime = kSliceTime);

    // The kept records of the project's live items, as its items hold now; none when nothing is
    // kept for it or the context has changes it has not announced.
    const Records* keptRecordsOf(ObjectContext& context, const TODOList& project);
    // Makes the project's records before any other's, starting once the events already waiting
    // (the paint of what was just arranged) have been handled, unless they are kept by then.
    void keepRecordsSoon(ObjectContext& context, TODOList& project);
    // Makes the records of every project of the context that has none, in slices of a turn of the
    // event loop that has handled what was waiting, each for about the slice's time, so that no
    // turn waits long on it. A project's records made this way equal those read at once.
    void keepEveryProjectsRecordsWhenIdle(ObjectContext& context);
    static constexpr std::chrono::microseconds kSliceTime{2000};

    // Hands each live item of the project with the numbers it holds to `visit(item, numbers)`, in
    // the order of the items' addresses, in which memory hands them over fastest. Each item is asked
    // for a few turns ahead, and where it keeps its numbers a few turns after that.
    template <class Visit> static void forEachLiveItem(const TODOList& project, const Visit& visit)
    {
        forEachLiveItemOf(membersInMemoryOrder(project), visit);
    }

protected:
    void customEvent(QEvent* event) override;

private:
    // `items` in the order of their addresses.
    template <class Visit> static void forEachLiveItemOf(const std::vector<ManagedObject*>& items, const Visit& visit)
    {
        constexpr size_t kObjectLookahead = 12;
        constexpr size_t kNumbersLookahead = 6;
        const size_t count = items.size();
        for (size_t at = 0; at < count; ++at) {
            if (at + kObjectLookahead < count)
                __builtin_prefetch(items[at + kObjectLookahead]);
            if (at + kNumbersLookahead < count)
                __builtin_prefetch(items[at + kNumbersLookahead]->numberRecord().bits);
            ManagedObject* item = items[at];
            if (!item->isDeleted())
                visit(item, item->numberRecord());
        }
    }

    // The records of one project being made in idle time, a slice at a time. The order of its items
    // is taken once, as their addresses: each address is found among the project's items before
    // its item is read, so an address is never followed to an item that has left or is gone. Any
    // change of items in between has the project read anew from the start. The addresses are taken
    // a run of them per step, each run ordered on its own, and read lowest first from all runs:
    // all in one step, they filled memory first touched then, whose every page the system hands
    // over slowly on a busy machine (10 ms for 100,000 items, most of a frame). The runs lie one
    // after the other in room taken for all addresses at the first step, which each step fills a
    // run further: once the records are made, that room goes back to the heap whole, its pages
    // handed over already, for the next arrangement to take.
    struct RecordsInTheMaking
    {
        explicit RecordsInTheMaking(ObjectHandle<ManagedObject> made) : project(std::move(made)) {}

        // A stretch of `addresses`, in order.
        struct Run
        {
            size_t read = 0; // where its first address not read yet is
            size_t end = 0;
        };
        ObjectHandle<ManagedObject> project;
        Records records;
        std::vector<quint64> addresses; // of the project's items taken so far
        std::vector<Run> runs;
        size_t read = 0; // of the addresses taken
    };

    // Items read between two readings of the clock.
    static constexpr size_t kItemsBetweenClockReadings = 256;
    // Addresses taken in one step.
    static constexpr size_t kAddressesPerRun = 4096;

    static std::vector<ManagedObject*> membersInMemoryOrder(const TODOList& project);
    // `entity` is the items' entity.
    static void append(Records& records, const EntityDescription& entity, ManagedObject* item, const NumberRecord& numbers);
    // Copies the item's numbers over its record; false when they no longer fit its room.
    static bool rewrite(Records::Item& record, std::vector<qint64>& bits, const TODOItem& item);
    // The records without the items that `left` (addresses, sorted) and with those that `joined`
    // (sorted by address), which replace any record of theirs.
    static Records merged(Records& records, const std::vector<const void*>& left,
                          const std::vector<ManagedObject*>& joined);
    // Follows the context's changes from now on; the records of another context are dropped.
    void useContext(ObjectContext& context);
    void postKeepRecords();
    // Takes the next steps of making the records (a run of a project's addresses taken, a batch of
    // its items read) until the slice's time is spent; false when none is left.
    bool makeRecordsSlice();
    // The project asked for by keepRecordsSoon becomes the one being made.
    void takeUpWanted();
    // The next project whose records are to be made becomes the one being made; false when none is left.
    bool takeNextProject();
    // Takes the next run of the addresses of the project's items, and room for their records once
    // all are taken.
    void takeAddresses(RecordsInTheMaking& making, const QSet<ManagedObject*>& members) const;
    // The lowest address not read yet of all runs, now read; some must be left.
    static quint64 readNextAddress(RecordsInTheMaking& making);
    void follow(const ObjectChanges& changes);
    void followInTheMaking(const ObjectChanges& changes);
    void forget(ManagedObject* project);

    std::chrono::nanoseconds m_sliceTime;
    QPointer<ObjectContext> m_context; // the context of the kept records
    QMetaObject::Connection m_connection;
    QHash<ObjectHandle<ManagedObject>, Records> m_projects; // the current records by project
    std::vector<int> m_numberAttributes;                     // of the item entity
    // The project whose records are to be made soon, and in which context.
    QPointer<ObjectContext> m_wantedContext;
    ObjectHandle<ManagedObject> m_wanted;
    bool m_keepPosted = false;
    // Whether every project's records are made in idle time, new projects' too; the projects whose
    // records are still to be made, and the one being made.
    bool m_keepingEvery = false;
    std::vector<ObjectHandle<ManagedObject>> m_unkept;
    std::optional<RecordsInTheMaking> m_making;
};
