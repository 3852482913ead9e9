#pragma once

#include "platform/FetchRequest.h"
#include "platform/Predicate.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class EntityDescription;
class KeptArrangements;
class ManagedObject;
class ObjectContext;
struct NumberRecord;
struct ObjectChanges;

// The list behind a table: store objects (the content), narrowed by a filter predicate and put in
// order by sort descriptors into the arranged objects, which are the rows a view shows. The
// selection is a set of arranged indexes that follows its objects when they are arranged anew.
//
// Arranging is explicit: a change of the content, the filter or the order arranges the whole list
// once (and a view resets from it); editing an object does not move it until someone calls
// rearrangeObjects(). Single insertions and removals are reported one by one, so a view can keep
// its scroll position and editor. The content's order is kept between arrangements while no
// object of its context changes, so a new filter or search text only filters.
//
// The content is either given (setContent) or fetched from a context (setFetchRequest). Fetched
// content is fetched anew by every rearrangement and follows the context's insertions and
// deletions between them. Objects deleted from the store leave at the next arrangement at the latest.
class ArrayController : public QObject
{
    Q_OBJECT
public:
    using Objects = QList<ManagedObject*>;

    explicit ArrayController(QObject* parent = nullptr);
    ~ArrayController() override;

    // ---- Content ----
    const Objects& content() const { return m_content; }
    void setContent(const Objects& objects);
    // Replaces the content and the filter together, arranging once.
    void setContent(const Objects& objects, const Predicate& filterPredicate);
    // Fetches the content from `context` from now on and arranges it at once. A caller that has just
    // fetched what the request gives (several lists filled from one pass over the store) hands that
    // in as `fetched`, which is then the content until the next rearrangement.
    //
    // A fetch narrowed to the objects of one `owner` (a project's items) is kept arranged once the
    // list shows another, when the list keeps arrangements (keepArrangements).
    void setFetchRequest(ObjectContext* context, const FetchRequest& request, const std::optional<Objects>& fetched = {},
                         ManagedObject* owner = nullptr);
    // The objects of a fetch, handed in one at a time by a caller that fills several lists from one
    // pass over the store: each is read for this list's order and filter as it comes, while it is
    // still in the processor's cache, so handing them in arranges the list without reading them
    // again. Handed in after the list's filter or order changed, or after a change in their context
    // (announced or not), they are arranged the usual way.
    class Collector
    {
    public:
        class Pass;
        Collector(Collector&&) noexcept;
        Collector& operator=(Collector&&) noexcept;
        ~Collector();
        // Deleted objects are left out.
        void add(ManagedObject* object);
        // A live object of `entity` that holds these numbers now (a copy of them kept elsewhere):
        // its order and, unless the filter reads more than numbers, its filtering read the copy,
        // so the object itself is not read.
        void add(ManagedObject* object, const EntityDescription& entity, const NumberRecord& numbers);

    private:
        friend class ArrayController;
        Collector(const ArrayController& list, qsizetype expected);

        Objects m_content;
        std::unique_ptr<Pass> m_pass;
        quint64 m_filterGeneration = 0;
        quint64 m_orderGeneration = 0;
        quint64 m_changeNotices = 0;
    };
    // A collector for a fetch from `context`, whose changes the list follows from now on.
    Collector collector(ObjectContext* context, qsizetype expected = 0);
    // setFetchRequest with the fetched objects collected.
    void setFetchRequest(ObjectContext* context, const FetchRequest& request, Collector fetched, ManagedObject* owner);
    // Keeps the arrangements of the last `capacity` owners' fetches current while they are not shown
    // (KeptArrangements), for fetches whose predicate and order read the objects' own values only.
    void keepArrangements(qsizetype capacity);
    // Shows the owner's fetch again from its kept arrangement, as setFetchRequest would arrange it
    // now, without reading its objects (unless a new filter or a change elsewhere in the context
    // asks to filter them anew). False, changing nothing, when nothing is kept for the owner or the
    // context has changes it has not announced yet.
    bool resumeFetch(ObjectContext* context, ManagedObject* owner);
    // Fetches the content anew and arranges it (the content given by setContent is kept).
    void fetch();
    // The content as the last fetch from `context` gave it, while the context has announced no change
    // since and has none waiting; none otherwise. Another list of the same request can start from it
    // instead of a pass of its own over the store.
    std::optional<Objects> freshFetch(const ObjectContext& context) const;

    // Adds an object to the content and shows it at the end of the arranged objects, filtered or
    // not, until the next rearrangement puts it in its place.
    void addObject(ManagedObject* object);
    // The same at an arranged index (0 to the count of arranged objects).
    void insertObject(ManagedObject* object, int arrangedIndex);
    void removeObject(ManagedObject* object);

    // ---- Arrangement ----
    const Predicate& filterPredicate() const { return m_filter; }
    void setFilterPredicate(const Predicate& predicate);
    const QList<SortDescriptor>& sortDescriptors() const { return m_sortDescriptors; }
    void setSortDescriptors(const QList<SortDescriptor>& descriptors);

    const Objects& arrangedObjects() const { return m_arranged; }
    int count() const { return int(m_arranged.size()); }
    ManagedObject* objectAt(int arrangedIndex) const;
    // -1 when the object is not arranged.
    int indexOf(const ManagedObject* object) const;
    // Filters and sorts the content anew (fetching it first when it is fetched).
    void rearrangeObjects();

    // The arrangement's two steps for lists of one's own: the live objects that match (all of
    // them for a null predicate), in their order; and a stable sort by the descriptors.
    static Objects filteredObjects(const Objects& candidates, const Predicate& predicate);
    static void sortObjects(Objects& objects, const QList<SortDescriptor>& descriptors);
    // The order of two objects by the descriptors (negative, zero, positive), as sortObjects has it.
    static int compareObjects(const ManagedObject& a, const ManagedObject& b, const QList<SortDescriptor>& descriptors);

    // ---- Selection: arranged indexes, ascending ----
    const QList<int>& selectionIndexes() const { return m_selection; }
    // Invalid or repeated indexes are dropped.
    void setSelectionIndexes(const QList<int>& indexes);
    void addSelectionIndexes(const QList<int>& indexes);
    // The first selected index, or -1 when nothing is selected.
    int selectionIndex() const { return m_selection.isEmpty() ? -1 : m_selection.first(); }
    void setSelectionIndex(int index);
    Objects selectedObjects() const;
    // Selects those of the objects that are arranged.
    void setSelectedObjects(const Objects& objects);
    void clearSelection() { setSelectionIndexes({}); }

Q_SIGNALS:
    // Around every arrangement of the whole list; a view resets between the two.
    void aboutToRearrange();
    void rearranged();
    // Around one object inserted into or removed from the arranged objects.
    void aboutToInsert(int arrangedIndex);
    void inserted(int arrangedIndex);
    void aboutToRemove(int arrangedIndex);
    void removed(int arrangedIndex);
    void selectionChanged();

private:
    // Beyond this many rows at once, removals are reported as a rearrangement.
    static constexpr int kRowByRowChanges = 16;

    void arrange();
    void replaceArranged(Objects arranged);
    static void sortByOneWholeNumber(Objects& objects, const std::vector<qint64>& keys, const std::vector<quint8>& present,
                                     bool ascending);
    void removeArrangedAt(int arrangedIndex);
    void watch(ObjectContext* context);
    void followContext(const ObjectChanges& changes);
    void followFetch(const ObjectChanges& changes);
    void changeSelection(QList<int> indexes);
    // Keeps the fresh arrangement of the shown owner's fetch.
    void keepShownArrangement();

    Objects m_content;
    Objects m_sortedContent; // the content in order, while m_sortedValid
    bool m_sortedValid = false;
    Objects m_arranged;
    Predicate m_filter;
    QList<SortDescriptor> m_sortDescriptors;
    QList<int> m_selection;

    bool m_fetching = false; // the content comes from m_fetchRequest in the watched context
    FetchRequest m_fetchRequest;
    QPointer<ObjectContext> m_watched; // the context of the content, whose changes can reorder it
    QMetaObject::Connection m_watchConnection;

    std::unique_ptr<KeptArrangements> m_kept;
    quint64 m_filterGeneration = 0; // counts the filters set
    quint64 m_orderGeneration = 0;  // counts the orders set
    quint64 m_changeNotices = 0;    // counts the watched context's change notices
    std::optional<quint64> m_fetchedAtNotice; // m_changeNotices when the content was fetched as it is
};
