#include "platform/widgets/ArrayController.h"

#include "platform/ManagedObject.h"
#include "platform/ObjectContext.h"
#include "platform/RadixSort.h"
#include "platform/widgets/KeptArrangements.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace {

// One object's value for one sort descriptor, read once before sorting: a list of 100,000 rows is
// sorted with about 1.7 million comparisons, which must not each look the key up and fold a text.
struct SortKey
{
    enum class Kind { Absent, Integer, Real, Text, Other };
    Kind kind = Kind::Absent;
    qint64 integer = 0;
    double real = 0;
    QString text;  // folded with the descriptor's options
    QVariant other;

    QVariant asVariant() const
    {
        switch (kind) {
        case Kind::Integer:
            return integer;
        case Kind::Real:
            return real;
        case Kind::Text:
            return text;
        default:
            return other;
        }
    }
};

// Where a key lives in the objects of one entity: a number attribute (dates are seconds since
// 1970) is read straight from the object, anything else through value().
struct KeySource
{
    const EntityDescription* entity = nullptr;
    int attribute = -1;
    int slot = -1;       // of a number attribute, in the objects' numbers
    bool number = false; // an integer, boolean, double or date attribute
    bool real = false;   // a double or a date, kept as the bits of a double
    bool date = false;

    static KeySource of(const EntityDescription& entity, const QString& key)
    {
        KeySource source;
        source.entity = &entity;
        source.attribute = entity.attributeIndex(key);
        if (source.attribute >= 0) {
            const AttributeDescription& attribute = entity.attribute(source.attribute);
            source.number = attribute.storage() == ValueStorage::Number;
            source.slot = attribute.slot;
            source.date = attribute.type == AttributeType::Date;
            source.real = attribute.holdsDoubleBits();
        }
        return source;
    }

    // A real number attribute's value; dates to the millisecond, as they read as dates.
    double realOf(const ManagedObject& object) const { return inMilliseconds(object.doubleAt(attribute)); }
    double inMilliseconds(double value) const { return date ? double(std::llround(value * 1000.0)) / 1000.0 : value; }
};

SortKey keyOf(const ManagedObject& object, const SortDescriptor& sort, const KeySource& source)
{
    SortKey key;
    if (source.number) {
        if (!object.hasValueAt(source.attribute))
            return key;
        if (source.real) {
            key.kind = SortKey::Kind::Real;
            key.real = source.realOf(object);
        } else {
            key.kind = SortKey::Kind::Integer;
            key.integer = object.integerAt(source.attribute);
        }
        return key;
    }
    const QVariant value = source.attribute >= 0 ? object.valueAt(source.attribute) : object.value(sort.key);
    if (!value.isValid() || value.isNull())
        return key;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        key.kind = SortKey::Kind::Text;
        key.text = Predicate::fold(value.toString(), sort.options);
        break;
    case QMetaType::QDateTime:
        // Dates compare with numbers as seconds since 1970, as the store's comparisons do.
        key.kind = SortKey::Kind::Real;
        key.real = double(value.toDateTime().toMSecsSinceEpoch()) / 1000.0;
        break;
    default:
        key.kind = SortKey::Kind::Other;
        key.other = value;
        break;
    }
    return key;
}

template <class T> int sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The order of the store's sorting (Utils::compareObject): absent values first, then by value.
int compareKeys(const SortKey& a, const SortKey& b)
{
    using Kind = SortKey::Kind;
    if (a.kind == Kind::Absent || b.kind == Kind::Absent)
        return int(a.kind != Kind::Absent) - int(b.kind != Kind::Absent);
    if (a.kind == Kind::Integer && b.kind == Kind::Integer)
        return sign(a.integer, b.integer);
    const bool aNumber = a.kind == Kind::Integer || a.kind == Kind::Real;
    const bool bNumber = b.kind == Kind::Integer || b.kind == Kind::Real;
    if (aNumber && bNumber)
        return sign(a.kind == Kind::Real ? a.real : double(a.integer), b.kind == Kind::Real ? b.real : double(b.integer));
    if (a.kind == Kind::Text && b.kind == Kind::Text)
        return sign(a.text.compare(b.text), 0);
    return Predicate::compareValues(a.asVariant(), b.asVariant()).value_or(0);
}

// A scan over many objects waits on memory, not on work: each object is asked for a few turns
// ahead of its own, so the reads of several overlap. A hint only.
void prefetchAhead(const ArrayController::Objects& objects, qsizetype position)
{
    constexpr qsizetype kLookahead = 12;
    if (position + kLookahead < objects.size())
        __builtin_prefetch(objects.at(position + kLookahead));
}

bool isLive(const ManagedObject* object)
{
    return object && !object->isDeleted();
}

// The content sorted and, of that, what passes the filter, reading each object once: for number keys
// only (the manual order, states, dates: the usual orders), every key of a column of one kind,
// whole or real; nothing otherwise. Dropping the dead, sorting and filtering one after the other
// reads every object three times, each time a cache miss on a list of 100,000 items.
struct OnePassArrangement
{
    ArrayController::Objects sorted;
    ArrayController::Objects arranged;
    bool sawDeadObjects = false;
};

// A key as an unsigned number whose plain order is the descriptor's order: an absent value is 0,
// below every present one (the store sorts absent values first), and a descending column is
// turned over as a whole.
constexpr quint64 kAbsentKey = 0;
constexpr quint64 kSignBit = quint64(1) << 63;

quint64 wholeKey(qint64 value)
{
    return quint64(value) ^ kSignBit;
}

quint64 realKey(double value)
{
    // Negative numbers turned over, positive ones above them; the lowest code a number (not a
    // NaN, which sorts as absent) can have is that of minus infinity, well above 0.
    // Minus zero is zero.
    const quint64 bits = std::bit_cast<quint64>(value == 0.0 ? 0.0 : value);
    return (bits & kSignBit) ? ~bits : bits | kSignBit;
}

// The entries' keys of several columns folded into one key of the same order, when the bits in
// which each column's keys differ fit in 64 together: a bit that every key of a column holds alike
// decides nothing, so each column keeps only the span from its highest differing bit down to its
// lowest, the first column's span highest. (A quadrant's usual order, by state, index and creation
// date, mostly fits: a bit or two, a few for the index, some thirty for the dates.) Nothing when
// they do not fit.
template <size_t Columns>
std::optional<std::vector<quint64>> foldedKeys(const std::vector<quint64>& keys, size_t entries)
{
    std::array<quint64, Columns> inEvery;
    std::array<quint64, Columns> inSome{};
    inEvery.fill(~quint64(0));
    for (size_t e = 0; e < entries; ++e)
        for (size_t c = 0; c < Columns; ++c) {
            inEvery[c] &= keys[e * Columns + c];
            inSome[c] |= keys[e * Columns + c];
        }
    // Each column's span: its keys shifted down past the bits below it, masked, and shifted up to
    // its place in the folded key. A column of one key throughout has an empty mask.
    std::array<int, Columns> lowest{};
    std::array<quint64, Columns> mask{};
    std::array<int, Columns> place{};
    int total = 0;
    for (size_t c = Columns; c-- > 0;) {
        const quint64 differing = inEvery[c] ^ inSome[c];
        if (differing == 0)
            continue;
        lowest[c] = std::countr_zero(differing);
        const int width = 64 - std::countl_zero(differing) - lowest[c];
        if (total + width > 64)
            return std::nullopt;
        mask[c] = width == 64 ? ~quint64(0) : (quint64(1) << width) - 1;
        place[c] = total;
        total += width;
    }
    std::vector<quint64> folded(entries);
    for (size_t e = 0; e < entries; ++e) {
        quint64 key = 0;
        for (size_t c = 0; c < Columns; ++c)
            key |= ((keys[e * Columns + c] >> lowest[c]) & mask[c]) << place[c];
        folded[e] = key;
    }
    return folded;
}

// The order of the entries by their keys (`columns` a row), equal keys in the entries' order.
// Records that carry their keys sort several times faster than indexes into a table of keys, and
// stable passes over the keys' digits, last column first, faster than comparisons. Keys of several
// columns that fold into one sort in one go: fewer passes, of records half as long.
template <size_t Columns> std::vector<quint32> orderByKeys(const std::vector<quint64>& keys, size_t entries)
{
    if constexpr (Columns > 1) {
        if (const std::optional<std::vector<quint64>> folded = foldedKeys<Columns>(keys, entries))
            return orderByKeys<1>(*folded, entries);
    }
    struct Record
    {
        std::array<quint64, Columns> key;
        quint32 entry;
    };
    std::vector<Record> records(entries);
    for (size_t e = 0; e < entries; ++e) {
        std::copy_n(keys.begin() + qptrdiff(e * Columns), Columns, records[e].key.begin());
        records[e].entry = quint32(e);
    }
    for (size_t c = Columns; c-- > 0;)
        radixSortStable(records, [c](const Record& record) { return record.key[c]; });
    std::vector<quint32> order(entries);
    for (size_t e = 0; e < entries; ++e)
        order[e] = records[e].entry;
    return order;
}

std::vector<quint32> orderByKeys(const std::vector<quint64>& keys, size_t columns, size_t entries)
{
    switch (columns) {
    case 1:
        return orderByKeys<1>(keys, entries);
    case 2:
        return orderByKeys<2>(keys, entries);
    case 3:
        return orderByKeys<3>(keys, entries);
    case 4:
        return orderByKeys<4>(keys, entries);
    default:
        break;
    }
    std::vector<quint32> order(entries);
    std::iota(order.begin(), order.end(), quint32(0));
    if (columns == 0)
        return order;
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const auto first = keys.begin() + qptrdiff(size_t(a) * columns);
        const auto second = keys.begin() + qptrdiff(size_t(b) * columns);
        const auto [atA, atB] = std::mismatch(first, first + qptrdiff(columns), second);
        return atA != first + qptrdiff(columns) ? *atA < *atB : a < b;
    });
    return order;
}

quint64 addressOf(const ManagedObject* object)
{
    return quint64(reinterpret_cast<quintptr>(object));
}

// Whether the store fetches the request from one object's set of members (a project's items): in
// the order of a hash set, which changes as the set does.
bool fetchedFromASet(const FetchRequest& request)
{
    QString key;
    QVariant value;
    Predicate rest;
    return request.predicate.leadingObjectEquality(&key, &value, &rest);
}

} // namespace

// The keys and filter verdicts of objects handed in one at a time, sorted at the end: what
// arrangeInOnePass does over a list, for callers that meet the objects in a pass of their own.
class ArrayController::Collector::Pass
{
public:
    Pass(const QList<SortDescriptor>& sortDescriptors, const Predicate& filter)
        : m_sortDescriptors(sortDescriptors), m_filter(filter), m_columns(size_t(sortDescriptors.size())),
          m_sources(m_columns), m_realColumn(m_columns, -1)
    {
        for (const SortDescriptor& sort : sortDescriptors)
            if (sort.comparator)
                m_failed = true;
    }

    // False once an object's key is not a number of its column's kind: the general way must arrange.
    bool failed() const { return m_failed; }

    void reserve(size_t n)
    {
        m_objects.reserve(n);
        m_shown.reserve(n);
        m_keys.reserve(n * m_columns);
    }

    // Takes a live object. Its keys and, where the filter reads numbers only, its verdict are read
    // from its numbers as it keeps them: asking the object for each value costs a call and a look-up
    // of the attribute's place per value, several times what the arrangement does with it.
    void add(ManagedObject* object) { add(object, object->entity(), object->numberRecord()); }
    // Takes a live object of `entity` that holds these numbers, without reading the object unless
    // the filter reads more than its numbers.
    void add(ManagedObject* object, const EntityDescription& entity, const NumberRecord& numbers)
    {
        if (m_failed)
            return;
        for (size_t c = 0; c < m_columns; ++c) {
            KeySource& source = m_sources[c];
            if (source.entity != &entity) {
                source = KeySource::of(entity, m_sortDescriptors.at(qsizetype(c)).key);
                if (!source.number || (m_realColumn[c] >= 0 && m_realColumn[c] != qint8(source.real))) {
                    m_failed = true;
                    return;
                }
                m_realColumn[c] = qint8(source.real);
            }
            quint64 key = kAbsentKey;
            if (numbers.has(source.slot)) {
                const qint64 bits = numbers.bitsIn(source.slot);
                if (source.real) {
                    // A value that is not a number has no place among numbers: it sorts as absent.
                    const double real = source.inMilliseconds(std::bit_cast<double>(bits));
                    if (!std::isnan(real))
                        key = realKey(real);
                } else {
                    key = wholeKey(bits);
                    // The one whole number whose code is that of an absent value.
                    if (key == kAbsentKey) {
                        m_failed = true;
                        return;
                    }
                }
            }
            m_keys.push_back(m_sortDescriptors.at(qsizetype(c)).ascending ? key : ~key);
        }
        bool passes = true;
        if (!m_filter.isNull()) {
            const Predicate* test = nullptr;
            for (const auto& [prepared, ready] : m_prepared)
                if (prepared == &entity)
                    test = &ready;
            if (!test)
                test = &m_prepared.emplace_back(&entity, m_filter.preparedFor(entity)).second;
            const std::optional<bool> fromNumbers = test->evaluateNumbers(entity, numbers);
            passes = fromNumbers ? *fromNumbers : test->evaluate(*object);
        }
        if (!m_objects.empty() && addressOf(object) < addressOf(m_objects.back()))
            m_inMemoryOrder = false;
        m_objects.push_back(object);
        m_shown.push_back(passes);
    }

    // With `tiesInMemoryOrder`, objects of equal keys come in the order of their addresses,
    // whatever order they were handed in.
    OnePassArrangement finish(bool tiesInMemoryOrder) const
    {
        std::vector<quint32> order = orderByKeys(m_keys, m_columns, m_objects.size());
        // Handed in otherwise (a fetch from a hash set comes in its order, which changes with it),
        // the objects of equal keys are put in the order of their addresses, which stays while
        // they live. Such runs are rare and short: looking for them costs less than sorting by
        // address first.
        if (tiesInMemoryOrder && m_columns > 0 && !m_inMemoryOrder)
            putTiesInMemoryOrder(order);
        OnePassArrangement result;
        // Written in place: appending one by one costs more than the pass itself on long lists.
        result.sorted.resize(qsizetype(order.size()));
        result.arranged.resize(qsizetype(order.size()));
        ManagedObject** sorted = result.sorted.data();
        ManagedObject** arranged = result.arranged.data();
        qsizetype shown = 0;
        for (size_t at = 0; at < order.size(); ++at) {
            ManagedObject* object = m_objects[order[at]];
            sorted[at] = object;
            arranged[shown] = object;
            shown += m_shown[order[at]] ? 1 : 0;
        }
        result.arranged.resize(shown);
        return result;
    }

private:
    bool sameKeys(quint32 a, quint32 b) const
    {
        const auto first = m_keys.begin() + qptrdiff(size_t(a) * m_columns);
        return std::equal(first, first + qptrdiff(m_columns), m_keys.begin() + qptrdiff(size_t(b) * m_columns));
    }

    void putTiesInMemoryOrder(std::vector<quint32>& order) const
    {
        for (auto run = order.begin(); run != order.end();) {
            auto end = std::next(run);
            while (end != order.end() && sameKeys(*run, *end))
                ++end;
            if (std::distance(run, end) > 1)
                std::sort(run, end, [this](quint32 a, quint32 b) { return addressOf(m_objects[a]) < addressOf(m_objects[b]); });
            run = end;
        }
    }

    QList<SortDescriptor> m_sortDescriptors;
    Predicate m_filter;
    size_t m_columns;
    std::vector<KeySource> m_sources;
    std::vector<qint8> m_realColumn; // unknown until the first object
    std::vector<ManagedObject*> m_objects;
    std::vector<quint8> m_shown; // passes the filter
    std::vector<quint64> m_keys; // `m_columns` per object
    std::vector<std::pair<const EntityDescription*, Predicate>> m_prepared;
    bool m_failed = false;
    bool m_inMemoryOrder = true; // the objects so far came in the order of their addresses
};

namespace {

std::optional<OnePassArrangement> arrangeInOnePass(const ArrayController::Objects& content,
                                                   const QList<SortDescriptor>& sortDescriptors, const Predicate& filter,
                                                   bool tiesInMemoryOrder)
{
    ArrayController::Collector::Pass pass(sortDescriptors, filter);
    if (pass.failed())
        return std::nullopt;
    const size_t n = size_t(content.size());
    pass.reserve(n);
    bool dead = false;
    for (size_t position = 0; position < n; ++position) {
        prefetchAhead(content, qsizetype(position));
        ManagedObject* object = content.at(qsizetype(position));
        if (!isLive(object)) {
            dead = true;
            continue;
        }
        pass.add(object);
        if (pass.failed())
            return std::nullopt;
    }
    OnePassArrangement result = pass.finish(tiesInMemoryOrder);
    result.sawDeadObjects = dead;
    return result;
}

// Tests the live objects among `visits` objects (objectAt(visit)) against the filter and hands
// each result to `verdict(visit, passes)`. The filter is prepared once per entity, so number
// comparisons read the objects directly; lists that mix entities (header rows among items) keep
// each entity's preparation. A scan over many objects waits on memory, not on work: each object
// is asked for a few turns ahead of its test. A filter that matches texts also reads memory far
// from the object, so there each object passes through two more stages of hints (where it keeps
// the values the filter reads, then the characters of its texts) and the misses of several
// objects overlap instead of following one another; for any other filter those stages cost more
// than they save.
template <class ObjectAt, class Verdict>
void testEach(size_t visits, const ObjectAt& objectAt, const Predicate& filter, const Verdict& verdict)
{
    std::vector<std::pair<const EntityDescription*, Predicate>> prepared;
    const auto preparedFor = [&](const ManagedObject& object) -> const Predicate& {
        for (const auto& [entity, ready] : prepared)
            if (entity == &object.entity())
                return ready;
        return prepared.emplace_back(&object.entity(), filter.preparedFor(object.entity())).second;
    };
    constexpr size_t kObjectAhead = 12;
    constexpr size_t kValuesAhead = 8;
    constexpr size_t kTextsAhead = 4;
    const bool hintValues = filter.matchesTexts();
    const auto hint = [&](size_t visit, int stage) {
        if (visit >= visits)
            return;
        const ManagedObject* object = objectAt(visit);
        if (isLive(object))
            preparedFor(*object).prefetchValues(*object, stage);
    };
    for (size_t visit = 0; visit < visits; ++visit) {
        if (visit + kObjectAhead < visits)
            __builtin_prefetch(objectAt(visit + kObjectAhead));
        if (hintValues) {
            hint(visit + kValuesAhead, 1);
            hint(visit + kTextsAhead, 2);
        }
        const ManagedObject* object = objectAt(visit);
        if (isLive(object))
            verdict(visit, filter.isNull() || preparedFor(*object).evaluate(*object));
    }
}

} // namespace

ArrayController::ArrayController(QObject* parent) : QObject(parent) {}

ArrayController::~ArrayController() = default;

void ArrayController::setContent(const Objects& objects)
{
    m_fetching = false;
    if (m_kept)
        m_kept->setShownOwner(nullptr);
    watch(objects.isEmpty() ? nullptr : objects.first()->context());
    m_content = objects;
    m_fetchedAtNotice.reset();
    m_sortedValid = false;
    arrange();
}

void ArrayController::setContent(const Objects& objects, const Predicate& filterPredicate)
{
    m_filter = filterPredicate;
    ++m_filterGeneration;
    setContent(objects);
}

void ArrayController::setFetchRequest(ObjectContext* context, const FetchRequest& request, const std::optional<Objects>& fetched,
                                      ManagedObject* owner)
{
    m_fetching = context != nullptr;
    m_fetchRequest = request;
    watch(context);
    if (m_kept)
        m_kept->setShownOwner(m_fetching ? owner : nullptr);
    if (!fetched || !m_fetching) {
        rearrangeObjects();
        return;
    }
    m_content = *fetched;
    m_fetchedAtNotice.reset();
    m_sortedValid = false;
    arrange();
    keepShownArrangement();
}

ArrayController::Collector::Collector(const ArrayController& list, qsizetype expected)
    : m_pass(std::make_unique<Pass>(list.m_sortDescriptors, list.m_filter)), m_filterGeneration(list.m_filterGeneration),
      m_orderGeneration(list.m_orderGeneration), m_changeNotices(list.m_changeNotices)
{
    m_content.reserve(expected);
    m_pass->reserve(size_t(std::max<qsizetype>(expected, 0)));
}

ArrayController::Collector::Collector(Collector&&) noexcept = default;
ArrayController::Collector& ArrayController::Collector::operator=(Collector&&) noexcept = default;
ArrayController::Collector::~Collector() = default;

void ArrayController::Collector::add(ManagedObject* object)
{
    if (!isLive(object))
        return;
    m_content.append(object);
    m_pass->add(object);
}

void ArrayController::Collector::add(ManagedObject* object, const EntityDescription& entity, const NumberRecord& numbers)
{
    m_content.append(object);
    m_pass->add(object, entity, numbers);
}

ArrayController::Collector ArrayController::collector(ObjectContext* context, qsizetype expected)
{
    watch(context);
    return Collector(*this, expected);
}

void ArrayController::setFetchRequest(ObjectContext* context, const FetchRequest& request, Collector fetched, ManagedObject* owner)
{
    // Objects changed since they were read may sort or filter otherwise, or be deleted.
    if (!context || context != m_watched || fetched.m_pass->failed() || fetched.m_filterGeneration != m_filterGeneration
        || fetched.m_orderGeneration != m_orderGeneration || fetched.m_changeNotices != m_changeNotices
        || context->isDeliveringChanges() || context->hasUndeliveredChanges()) {
        setFetchRequest(context, request, std::optional<Objects>(std::move(fetched.m_content)), owner);
        return;
    }
    m_fetching = true;
    m_fetchRequest = request;
    watch(context);
    if (m_kept)
        m_kept->setShownOwner(owner);
    OnePassArrangement done = fetched.m_pass->finish(fetchedFromASet(request));
    m_content = std::move(fetched.m_content);
    m_fetchedAtNotice.reset();
    m_sortedContent = std::move(done.sorted);
    m_sortedValid = true;
    replaceArranged(std::move(done.arranged));
    keepShownArrangement();
}

void ArrayController::keepArrangements(qsizetype capacity)
{
    m_kept = capacity > 0 ? std::make_unique<KeptArrangements>(capacity) : nullptr;
}

bool ArrayController::resumeFetch(ObjectContext* context, ManagedObject* owner)
{
    // What is not announced yet has not reached the kept arrangements.
    if (!m_kept || !context || !owner || context->isDeliveringChanges() || context->hasUndeliveredChanges())
        return false;
    KeptArrangements::Arrangement* kept = m_kept->find(*context, owner);
    if (!kept)
        return false;
    if (!kept->arrangedCurrent || kept->filterGeneration != m_filterGeneration) {
        kept->arranged = filteredObjects(kept->sorted, m_filter);
        kept->filter = m_filter;
        kept->filterGeneration = m_filterGeneration;
        kept->arrangedCurrent = true;
    }
    m_fetching = true;
    m_fetchRequest = kept->request;
    watch(context);
    m_kept->setShownOwner(owner);
    m_content = kept->sorted;
    m_fetchedAtNotice.reset();
    m_sortedContent = kept->sorted;
    m_sortedValid = true;
    // The signals may reach code that changes the store: nothing kept is read after them.
    replaceArranged(kept->arranged);
    return true;
}

void ArrayController::keepShownArrangement()
{
    ManagedObject* owner = m_kept ? m_kept->shownOwner() : nullptr;
    if (!owner || !m_fetching || !m_watched || !m_sortedValid)
        return;
    m_kept->keep(*m_watched, owner,
                 KeptArrangements::Arrangement{m_fetchRequest, m_sortedContent, m_arranged, m_filter, m_filterGeneration, true},
                 m_sortDescriptors);
}

void ArrayController::fetch()
{
    rearrangeObjects();
}

void ArrayController::watch(ObjectContext* context)
{
    if (context == m_watched)
        return;
    disconnect(m_watchConnection);
    m_watched = context;
    if (context)
        m_watchConnection = connect(context, &ObjectContext::objectsDidChange, this, &ArrayController::followContext);
}

void ArrayController::addObject(ManagedObject* object)
{
    insertObject(object, count());
}

void ArrayController::insertObject(ManagedObject* object, int arrangedIndex)
{
    if (!isLive(object))
        return;
    arrangedIndex = std::clamp(arrangedIndex, 0, count());
    if (!m_content.contains(object)) {
        m_content.append(object);
        m_fetchedAtNotice.reset();
        m_sortedValid = false;
    }
    const int existing = indexOf(object);
    if (existing >= 0) {
        // Moving an arranged object: take it out first, so it is arranged once.
        removeArrangedAt(existing);
        if (existing < arrangedIndex)
            --arrangedIndex;
    }
    Q_EMIT aboutToInsert(arrangedIndex);
    m_arranged.insert(arrangedIndex, object);
    bool selectionMoved = false;
    for (int& index : m_selection) {
        if (index >= arrangedIndex) {
            ++index;
            selectionMoved = true;
        }
    }
    Q_EMIT inserted(arrangedIndex);
    if (selectionMoved)
        Q_EMIT selectionChanged();
}

void ArrayController::removeObject(ManagedObject* object)
{
    m_content.removeAll(object);
    m_fetchedAtNotice.reset();
    m_sortedContent.removeAll(object);
    const int index = indexOf(object);
    if (index >= 0)
        removeArrangedAt(index);
}

void ArrayController::removeArrangedAt(int arrangedIndex)
{
    Q_EMIT aboutToRemove(arrangedIndex);
    m_arranged.removeAt(arrangedIndex);
    bool selectionMoved = false;
    QList<int> kept;
    kept.reserve(m_selection.size());
    for (int index : std::as_const(m_selection)) {
        if (index == arrangedIndex) {
            selectionMoved = true;
            continue;
        }
        if (index > arrangedIndex) {
            selectionMoved = true;
            --index;
        }
        kept.append(index);
    }
    m_selection = kept;
    Q_EMIT removed(arrangedIndex);
    if (selectionMoved)
        Q_EMIT selectionChanged();
}

void ArrayController::setFilterPredicate(const Predicate& predicate)
{
    m_filter = predicate;
    ++m_filterGeneration;
    arrange();
}

void ArrayController::setSortDescriptors(const QList<SortDescriptor>& descriptors)
{
    // The same order again keeps the arrangement shown and those kept.
    if (std::equal(descriptors.cbegin(), descriptors.cend(), m_sortDescriptors.cbegin(), m_sortDescriptors.cend(),
                   [](const SortDescriptor& a, const SortDescriptor& b) { return a.sameOrderAs(b); }))
        return;
    m_sortDescriptors = descriptors;
    ++m_orderGeneration;
    m_sortedValid = false;
    // What is kept is in the old order.
    if (m_kept)
        m_kept->clear();
    arrange();
}

ManagedObject* ArrayController::objectAt(int arrangedIndex) const
{
    return arrangedIndex >= 0 && arrangedIndex < count() ? m_arranged.at(arrangedIndex) : nullptr;
}

int ArrayController::indexOf(const ManagedObject* object) const
{
    return int(m_arranged.indexOf(const_cast<ManagedObject*>(object)));
}

std::optional<ArrayController::Objects> ArrayController::freshFetch(const ObjectContext& context) const
{
    if (!m_fetching || m_watched.data() != &context || m_fetchedAtNotice != m_changeNotices || context.isDeliveringChanges()
        || context.hasUndeliveredChanges())
        return std::nullopt;
    return m_content;
}

void ArrayController::rearrangeObjects()
{
    m_fetchedAtNotice.reset();
    if (m_fetching && m_watched) {
        m_content = m_watched->fetch(m_fetchRequest);
        m_fetchedAtNotice = m_changeNotices;
    }
    m_sortedValid = false;
    arrange();
    keepShownArrangement();
}

void ArrayController::arrange()
{
    const bool tiesInMemoryOrder = m_fetching && fetchedFromASet(m_fetchRequest);
    if (!m_sortedValid) {
        if (std::optional<OnePassArrangement> done = arrangeInOnePass(m_content, m_sortDescriptors, m_filter, tiesInMemoryOrder)) {
            if (done->sawDeadObjects)
                m_content.removeIf([](const ManagedObject* object) { return !isLive(object); });
            m_sortedContent = std::move(done->sorted);
            m_sortedValid = true;
            replaceArranged(std::move(done->arranged));
            return;
        }
    }
    m_content.removeIf([](const ManagedObject* object) { return !isLive(object); });
    if (!m_sortedValid) {
        m_sortedContent = m_content;
        // Such content that the one pass could not sort starts from the order of its addresses,
        // which the stable sort keeps among equal objects, as the one pass does.
        if (tiesInMemoryOrder && !m_sortDescriptors.isEmpty())
            std::sort(m_sortedContent.begin(), m_sortedContent.end(),
                      [](const ManagedObject* a, const ManagedObject* b) { return addressOf(a) < addressOf(b); });
        sortObjects(m_sortedContent, m_sortDescriptors);
        m_sortedValid = true;
    }
    // Filtering keeps the order, so the sorted content filtered is the filtered content sorted.
    replaceArranged(filteredObjects(m_sortedContent, m_filter));
}

void ArrayController::replaceArranged(Objects arranged)
{
    const Objects selected = selectedObjects();
    Q_EMIT aboutToRearrange();
    m_arranged = std::move(arranged);
    // The selection follows its objects to their new places; those no longer arranged leave it.
    QList<int> selection;
    if (!selected.isEmpty()) {
        const QSet<ManagedObject*> wanted(selected.begin(), selected.end());
        for (int i = 0; i < count() && selection.size() < wanted.size(); ++i)
            if (wanted.contains(m_arranged.at(i)))
                selection.append(i);
    }
    const bool selectionMoved = !std::ranges::equal(selection, m_selection); // as in changeSelection
    m_selection = selection;
    Q_EMIT rearranged();
    if (selectionMoved)
        Q_EMIT selectionChanged();
}

ArrayController::Objects ArrayController::filteredObjects(const Objects& candidates, const Predicate& predicate)
{
    Objects result;
    result.reserve(candidates.size());
    testEach(
        size_t(candidates.size()), [&candidates](size_t visit) { return candidates.at(qsizetype(visit)); }, predicate,
        [&](size_t visit, bool passed) {
            if (passed)
                result.append(candidates.at(qsizetype(visit)));
        });
    return result;
}

void ArrayController::sortObjects(Objects& objects, const QList<SortDescriptor>& descriptors)
{
    if (descriptors.isEmpty() || objects.size() < 2)
        return;
    // Number keys (the usual orders) sort as packed records, as an arrangement does; a list that
    // holds deleted objects keeps them, so it takes the general way.
    if (std::optional<OnePassArrangement> done = arrangeInOnePass(objects, descriptors, Predicate(), false);
        done && !done->sawDeadObjects) {
        objects = std::move(done->sorted);
        return;
    }
    const size_t n = size_t(objects.size());
    // One column of keys per descriptor, by object position. A column of numbers of one kind
    // only (the usual case: quadrant, index, state, dates) is kept as plain numbers, which sort
    // fastest.
    struct KeyColumn
    {
        enum class Kind { Comparator, Integers, Reals, Keys };
        const SortDescriptor* sort = nullptr;
        Kind kind = Kind::Keys;
        std::vector<SortKey> keys;
        std::vector<qint64> integers;
        std::vector<double> reals;
        std::vector<quint8> present;
    };
    std::vector<KeyColumn> columns(size_t(descriptors.size()));
    for (size_t d = 0; d < columns.size(); ++d) {
        KeyColumn& column = columns[d];
        column.sort = &descriptors.at(qsizetype(d));
        if (column.sort->comparator) {
            column.kind = KeyColumn::Kind::Comparator;
            continue;
        }
        // The key's source is looked up once per run of objects of one entity.
        KeySource source;
        const auto sourceFor = [&](const ManagedObject& object) -> const KeySource& {
            if (source.entity != &object.entity())
                source = KeySource::of(object.entity(), column.sort->key);
            return source;
        };
        bool integers = true;
        bool reals = true;
        for (ManagedObject* object : std::as_const(objects)) {
            const KeySource& found = sourceFor(*object);
            integers = integers && found.number && !found.real;
            reals = reals && found.number && found.real;
            if (!integers && !reals)
                break;
        }
        if (integers || reals) {
            column.kind = integers ? KeyColumn::Kind::Integers : KeyColumn::Kind::Reals;
            if (integers)
                column.integers.resize(n);
            else
                column.reals.resize(n);
            column.present.resize(n);
            for (size_t i = 0; i < n; ++i) {
                const ManagedObject& object = *objects.at(qsizetype(i));
                const KeySource& found = sourceFor(object);
                column.present[i] = object.hasValueAt(found.attribute);
                if (integers)
                    column.integers[i] = object.integerAt(found.attribute);
                else
                    column.reals[i] = found.realOf(object);
            }
            continue;
        }
        column.keys.reserve(n);
        for (ManagedObject* object : std::as_const(objects))
            column.keys.push_back(keyOf(*object, *column.sort, sourceFor(*object)));
    }
    const auto compareAt = [&objects](const KeyColumn& column, size_t a, size_t b) {
        switch (column.kind) {
        case KeyColumn::Kind::Comparator:
            return column.sort->comparator(*objects.at(qsizetype(a)), *objects.at(qsizetype(b)));
        case KeyColumn::Kind::Integers:
            if (column.present[a] != column.present[b])
                return int(column.present[a]) - int(column.present[b]);
            return sign(column.integers[a], column.integers[b]);
        case KeyColumn::Kind::Reals:
            if (column.present[a] != column.present[b])
                return int(column.present[a]) - int(column.present[b]);
            return sign(column.reals[a], column.reals[b]);
        case KeyColumn::Kind::Keys:
            break;
        }
        return compareKeys(column.keys[a], column.keys[b]);
    };
    if (columns.size() == 1 && columns.front().kind == KeyColumn::Kind::Integers) {
        sortByOneWholeNumber(objects, columns.front().integers, columns.front().present, columns.front().sort->ascending);
        return;
    }
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (const KeyColumn& column : columns) {
            const int result = compareAt(column, a, b);
            if (result != 0)
                return (result < 0) == column.sort->ascending;
        }
        return false;
    });
    Objects sorted;
    sorted.reserve(qsizetype(n));
    for (size_t i : order)
        sorted.append(objects.at(qsizetype(i)));
    objects = std::move(sorted);
}

int ArrayController::compareObjects(const ManagedObject& a, const ManagedObject& b, const QList<SortDescriptor>& descriptors)
{
    for (const SortDescriptor& sort : descriptors) {
        const int order = sort.comparator
            ? sort.comparator(a, b)
            : compareKeys(keyOf(a, sort, KeySource::of(a.entity(), sort.key)), keyOf(b, sort, KeySource::of(b.entity(), sort.key)));
        if (order != 0)
            return sort.ascending ? order : -order;
    }
    return 0;
}

void ArrayController::sortByOneWholeNumber(Objects& objects, const std::vector<qint64>& keys,
                                           const std::vector<quint8>& present, bool ascending)
{
    // The usual order (the manual index): the keys are sorted together with their positions, so
    // comparing never leaves the array for the objects.
    struct Keyed
    {
        quint8 present;
        qint64 key;
        quint32 position;
    };
    std::vector<Keyed> keyed(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        keyed[i] = Keyed{present[i], keys[i], quint32(i)};
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const Keyed& a, const Keyed& b) {
        // Absent values first, as the store sorts them.
        const int order = a.present != b.present ? int(a.present) - int(b.present) : sign(a.key, b.key);
        return ascending ? order < 0 : order > 0;
    });
    Objects sorted;
    sorted.reserve(objects.size());
    for (const Keyed& entry : keyed)
        sorted.append(objects.at(qsizetype(entry.position)));
    objects = std::move(sorted);
}

void ArrayController::followContext(const ObjectChanges& changes)
{
    ++m_changeNotices;
    // A changed or new object may sort elsewhere now; the next arrangement sorts anew.
    if (!changes.updated.isEmpty() || !changes.inserted.isEmpty())
        m_sortedValid = false;
    if (m_fetching)
        followFetch(changes);
}

void ArrayController::followFetch(const ObjectChanges& changes)
{
    if (!changes.deleted.isEmpty()) {
        const QSet<ManagedObject*>& gone = changes.deleted;
        m_content.removeIf([&gone](ManagedObject* object) { return gone.contains(object); });
        m_sortedContent.removeIf([&gone](ManagedObject* object) { return gone.contains(object); });
        QList<int> rows;
        for (int i = 0; i < count(); ++i)
            if (gone.contains(m_arranged.at(i)))
                rows.append(i);
        if (rows.size() <= kRowByRowChanges) {
            for (auto row = rows.crbegin(); row != rows.crend(); ++row)
                removeArrangedAt(*row);
        } else {
            Objects kept = m_arranged;
            kept.removeIf([&gone](ManagedObject* object) { return gone.contains(object); });
            replaceArranged(std::move(kept));
        }
    }

    const EntityDescription* entity = m_watched ? m_watched->model().entity(m_fetchRequest.entityName) : nullptr;
    if (!entity)
        return;
    Objects fetched;
    for (ManagedObject* object : changes.inserted) {
        if (&object->entity() == entity && isLive(object)
            && (m_fetchRequest.predicate.isNull() || m_fetchRequest.predicate.evaluate(*object)))
            fetched.append(object);
    }
    if (fetched.isEmpty())
        return;
    // New objects that the fetch would give join at the end until the next rearrangement, as added
    // ones do; those the filter hides join the content only.
    const QSet<ManagedObject*> known(m_content.begin(), m_content.end());
    for (ManagedObject* object : std::as_const(fetched)) {
        if (known.contains(object))
            continue;
        if (m_filter.isNull() || m_filter.evaluate(*object))
            addObject(object);
        else
            m_content.append(object);
    }
}

void ArrayController::setSelectionIndexes(const QList<int>& indexes)
{
    changeSelection(indexes);
}

void ArrayController::addSelectionIndexes(const QList<int>& indexes)
{
    changeSelection(m_selection + indexes);
}

void ArrayController::setSelectionIndex(int index)
{
    changeSelection({index});
}

ArrayController::Objects ArrayController::selectedObjects() const
{
    Objects objects;
    objects.reserve(m_selection.size());
    for (int index : m_selection)
        objects.append(m_arranged.at(index));
    return objects;
}

void ArrayController::setSelectedObjects(const Objects& objects)
{
    QList<int> indexes;
    for (ManagedObject* object : objects)
        indexes.append(indexOf(object));
    changeSelection(indexes);
}

void ArrayController::changeSelection(QList<int> indexes)
{
    indexes.removeIf([this](int index) { return index < 0 || index >= count(); });
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // Compared by hand: Qt's list comparison hands memcmp the null data of two empty lists.
    if (std::ranges::equal(indexes, m_selection))
        return;
    m_selection = indexes;
    Q_EMIT selectionChanged();
}
