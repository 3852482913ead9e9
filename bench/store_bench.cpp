// The object store on a store of 100,000 items in 500 projects, each figure beside plain SQLite on
// the same file, the two measured in turns:
//   - the load (opening the store into a context as the program does, SQLite's check of the file
//     running on a second connection meanwhile) beside a bare SELECT of every item row reading
//     every column; target at most 2 times the bare SELECT;
//   - the resident memory the loaded store adds to the process beside the size of its SQLite file;
//     target at most 2.5 times;
//   - a one-item edit and save beside a bare single-row UPDATE commit (both durable: the commit
//     waits for the disk); target at most 1 ms;
//   - SQLite's quick check and whole integrity check of the store, beside the load;
//   - a count of the items of every project and quadrant (500 x 4), which the store answers from
//     the loaded items in memory (from the copy of each project's items' numbers that the context
//     makes at the first count and keeps while they do not change), beside one bare pass over the
//     item rows of the file that counts the same; target at most 20 ms for all of them;
//   - adding (or taking off) the tag that half of the items carry, on one more item, and saving
//     (in a second store that has that tag), beside the one-item edit and save; target at most
//     3 times the edit;
//   - 10,000 look-ups of items by server id beside the same look-ups in a plain hash map; target
//     at most 3 times the hash map.
#include "BenchSupport.h"

#include "model/DataModel.h"
#include "model/ItemTag.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kProjects = bench::kStoreProjects;
constexpr int kItems = bench::kStoreItems;
constexpr int kQuadrants = 4;
// Every other item carries it.
const QString kSharedTag = QStringLiteral("urgent");

QString storePath()
{
    return bench::filePath(QStringLiteral("bench.sqlite"));
}

// The same store with the tag that every other item carries.
QString taggedStorePath()
{
    return bench::filePath(QStringLiteral("tagged.sqlite"));
}

// Writes the stores once, with the fields the edits and look-ups of a synced store touch.
void buildStores()
{
    const auto project = [](TODOList& list, int p) {
        list.setResourceURI(QStringLiteral("/api/v1/project/%1/").arg(1000 + p));
    };
    const auto item = [](TODOItem& todo, int n) {
        todo.setCompletionPercentage(n % 101);
        todo.setEditedByDevice(QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
        todo.setLastModifiedTimestamp(1514808000.25 + n);
        todo.setResourceURI(QStringLiteral("/api/v1/item/%1/").arg(200000 + n));
    };
    bench::writeStore(storePath(), project, item);
    ItemTag* shared = nullptr;
    bench::writeStore(taggedStorePath(), project, [&](TODOItem& todo, int n) {
        item(todo, n);
        if (!shared) {
            shared = todo.context()->insert<ItemTag>();
            shared->setName(kSharedTag);
        }
        if (n % 2 == 0)
            todo.addTagsObject(shared);
    });
}

// A plain SQLite connection set up as the store sets up its own.
struct RawConnection
{
    sqlite3* db = nullptr;
    RawConnection()
    {
        sqlite3_open_v2(storePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    ~RawConnection() { sqlite3_close_v2(db); }
};

void BM_StoreLoad(benchmark::State& state)
{
    qint64 items = 0;
    std::unique_ptr<ObjectContext> context;
    for (auto _ : state) {
        // The last load's objects are freed outside the timing: a start never frees them, and
        // freeing 100,000 objects scattered over the heap is a fifth of the time it measured.
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
        context = PersistentStore::openAndLoad(storePath(), todoListMacModel());
        items = context ? qint64(context->objectsOfEntity(TODOItem::entityName()).size()) : 0;
    }
    if (items != kItems)
        state.SkipWithError("the load did not give every item");
}

void BM_RawSelectItems(benchmark::State& state)
{
    qint64 rows = 0;
    for (auto _ : state) {
        RawConnection raw;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(raw.db, "SELECT * FROM TODOItem", -1, &statement, nullptr);
        const int columns = sqlite3_column_count(statement);
        rows = 0;
        qint64 sum = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    sum += sqlite3_column_int64(statement, c);
                    break;
                case SQLITE_FLOAT:
                    sum += qint64(sqlite3_column_double(statement, c));
                    break;
                case SQLITE_TEXT:
                    sum += reinterpret_cast<const char*>(sqlite3_column_text(statement, c))[0];
                    sum += sqlite3_column_bytes(statement, c);
                    break;
                case SQLITE_BLOB:
                    sum += sqlite3_column_bytes(statement, c);
                    break;
                default:
                    break;
                }
            }
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(sum);
    }
    if (rows != kItems)
        state.SkipWithError("the select did not give every row");
}

// SQLite's checks of the whole file: the quick one every opening runs, and the whole integrity
// check an opening runs when a log of unknown owner lies beside the store.
void runCheck(benchmark::State& state, const char* pragma)
{
    RawConnection raw;
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(raw.db, pragma, -1, &statement, nullptr);
        const bool sound = sqlite3_step(statement) == SQLITE_ROW
                           && std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "ok") == 0;
        sqlite3_finalize(statement);
        if (!sound) {
            state.SkipWithError("the store is not sound");
            break;
        }
    }
}

void BM_QuickCheck(benchmark::State& state)
{
    runCheck(state, "PRAGMA quick_check");
}

void BM_IntegrityCheck(benchmark::State& state)
{
    runCheck(state, "PRAGMA integrity_check(1)");
}

// The store document of the run: opened once, used by the edit and count benchmarks.
MyDocument& document()
{
    static MyDocument shared(storePath());
    return shared;
}

void BM_EditAndSave(benchmark::State& state)
{
    ObjectContext* context = document().managedObjectContext();
    const auto& items = context->objectsOfEntity(TODOItem::entityName());
    // Counts on over repetitions: a name written again is no change, and the save would write nothing.
    static size_t next = 0;
    for (auto _ : state) {
        auto* item = static_cast<TODOItem*>(items[next++ % items.size()]);
        item->setName(QStringLiteral("Edited item %1").arg(next));
        QString error;
        if (!context->save(&error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
}

// The tagged store, opened once, as the program keeps it: undo recording on.
ObjectContext& taggedContext()
{
    static const std::shared_ptr<PersistentStore> store = PersistentStore::open(taggedStorePath(), todoListMacModel());
    static ObjectContext context(store);
    return context;
}

// A sync server that takes every tag change at once.
class AcceptingTagSender : public TagRequestSender
{
public:
    bool sendTagChange(TODOItem*, const TagChange&, std::function<void(bool)> done) override
    {
        done(true);
        return true;
    }
    bool sendTagChange(TODOList*, const TagChange&, std::function<void(bool)> done) override
    {
        done(true);
        return true;
    }
    void performBookkeeping(const std::function<void()>& block) override { block(); }
    ObjectContext* tagQueueContext() const override { return &taggedContext(); }
};

void BM_AddTagAndSave(benchmark::State& state)
{
    ObjectContext* context = &taggedContext();
    TagManager& tags = TagManager::sharedInstance();
    AcceptingTagSender sender;
    tags.setRequestSender(&sender);
    std::vector<TODOItem*> untagged;
    for (ManagedObject* object : context->objectsOfEntity(TODOItem::entityName())) {
        auto* item = static_cast<TODOItem*>(object);
        if (!tags.item(item, kSharedTag))
            untagged.push_back(item);
    }
    size_t next = 0;
    for (auto _ : state) {
        // The first pass over the untagged half adds the tag, the next takes it off again.
        TODOItem* item = untagged[next++ % untagged.size()];
        if (tags.item(item, kSharedTag))
            tags.removeTagName(kSharedTag, item);
        else
            tags.addTagName(kSharedTag, item);
        QString error;
        if (!context->save(&error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
    tags.setRequestSender(nullptr);
}

constexpr int kLookups = 10000;

// The server ids looked up, spread over the whole store.
const std::vector<qint64>& lookedUpIDs()
{
    static const std::vector<qint64> ids = [] {
        std::vector<qint64> picked;
        for (int n = 0; n < kLookups; ++n)
            picked.push_back(200000 + qint64(n) * 7919 % kItems);
        return picked;
    }();
    return ids;
}

void BM_FindItemsByServerID(benchmark::State& state)
{
    ObjectContext* context = document().managedObjectContext();
    qint64 found = 0;
    for (auto _ : state) {
        found = 0;
        for (const qint64 id : lookedUpIDs())
            found += TODOItem::findWithID(id, context) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    if (found != kLookups)
        state.SkipWithError("a look-up found nothing");
}

void BM_HashMapLookups(benchmark::State& state)
{
    QHash<qint64, TODOItem*> byServerID;
    for (ManagedObject* object : document().managedObjectContext()->objectsOfEntity(TODOItem::entityName())) {
        auto* item = static_cast<TODOItem*>(object);
        byServerID.insert(item->serverID(), item);
    }
    qint64 found = 0;
    for (auto _ : state) {
        found = 0;
        for (const qint64 id : lookedUpIDs())
            found += byServerID.value(id) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    if (found != kLookups)
        state.SkipWithError("a look-up found nothing");
}

void BM_RawUpdateCommit(benchmark::State& state)
{
    RawConnection raw;
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(raw.db, "UPDATE TODOItem SET name = ? WHERE Z_PK = ?", -1, &update, nullptr);
    static qint64 next = 0; // new names in every repetition, as the edit's
    for (auto _ : state) {
        const QByteArray name = QStringLiteral("Raw edit %1").arg(next).toUtf8();
        sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(update, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, next++ % kItems + 1);
        sqlite3_step(update);
        sqlite3_reset(update);
        if (sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError("the commit failed");
            break;
        }
    }
    sqlite3_finalize(update);
}

void BM_CountsPerProjectAndQuadrant(benchmark::State& state)
{
    const QList<TODOList*> projects = document().getAllProjectsWithFilter(Predicate());
    std::vector<Predicate> quadrants;
    for (int q = 0; q < kQuadrants; ++q)
        quadrants.push_back(Predicate::key(QStringLiteral("quadrant")) == q);
    quint64 total = 0;
    for (auto _ : state) {
        total = 0;
        for (TODOList* project : projects)
            for (const Predicate& quadrant : quadrants)
                total += document().countItemsForProject(project, quadrant);
    }
    if (projects.size() != kProjects || total != kItems)
        state.SkipWithError("the counts do not add up to every item");
}

// The same counts from the file's rows: one pass over the item rows reading each one's project
// and quadrant. A COUNT per project and quadrant finds the project's rows through the index of
// projects and reads each of them once per quadrant, every row on a page of its own (a project
// holds one row in 500): 400,000 look-ups per pass, most of the first 100,000 a read from the
// file, as the page cache holds 2 MB of its 34 MB. SQLite's GROUP BY takes the same index.
void BM_RawCountsPerProjectAndQuadrant(benchmark::State& state)
{
    RawConnection raw;
    // Each project's place among the counts, by its row id.
    QHash<qint64, qsizetype> projectAt;
    {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(raw.db, "SELECT Z_PK FROM TODOList", -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW)
            projectAt.insert(sqlite3_column_int64(select, 0), projectAt.size());
        sqlite3_finalize(select);
    }
    sqlite3_stmt* scan = nullptr;
    sqlite3_prepare_v2(raw.db, "SELECT list, quadrant FROM TODOItem", -1, &scan, nullptr);
    std::vector<qint64> counts;
    qint64 total = 0;
    for (auto _ : state) {
        counts.assign(size_t(projectAt.size()) * kQuadrants, 0);
        while (sqlite3_step(scan) == SQLITE_ROW) {
            const auto project = projectAt.constFind(sqlite3_column_int64(scan, 0));
            const int quadrant = sqlite3_column_int(scan, 1);
            if (project != projectAt.cend() && quadrant >= 0 && quadrant < kQuadrants)
                ++counts[size_t(*project) * kQuadrants + size_t(quadrant)];
        }
        sqlite3_reset(scan);
        benchmark::DoNotOptimize(counts.data());
        total = 0;
        for (const qint64 count : counts)
            total += count;
    }
    sqlite3_finalize(scan);
    if (projectAt.size() != kProjects || total != kItems)
        state.SkipWithError("the counts do not add up to every item");
}

// Short turns, each measured beside its baseline several times (bench::Turns).
BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_RawSelectItems)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_EditAndSave)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_RawUpdateCommit)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_IntegrityCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_AddTagAndSave)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_FindItemsByServerID)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_HashMapLookups)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_CountsPerProjectAndQuadrant)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_RawCountsPerProjectAndQuadrant)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);

// The resident memory a loaded store adds to the process, beside the size of its SQLite file.
struct LoadedStoreMemory
{
    std::optional<double> resident;
    std::optional<double> file;
};

LoadedStoreMemory loadedStoreMemory()
{
    const qint64 before = bench::residentBytes();
    const std::unique_ptr<ObjectContext> context = PersistentStore::openAndLoad(storePath(), todoListMacModel());
    if (!context || context->objectsOfEntity(TODOItem::entityName()).size() != size_t(kItems))
        return {};
    const qint64 after = bench::residentBytes();
    const qint64 file = QFileInfo(storePath()).size();
    LoadedStoreMemory memory;
    if (before > 0 && after > before)
        memory.resident = double(after - before);
    if (file > 0)
        memory.file = double(file);
    return memory;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    buildStores();
    bench::FigureReporter reporter;
    const bench::PairedFigure figures[] = {
        {"load into a context", "BM_StoreLoad", "bare SELECT", "BM_RawSelectItems", bench::Target::times(2)},
        {"whole integrity check", "BM_IntegrityCheck", "load into a context", "BM_StoreLoad", bench::Target::none()},
        {"quick check", "BM_QuickCheck", "load into a context", "BM_StoreLoad", bench::Target::none()},
        {"one-item edit + save", "BM_EditAndSave", "bare SQLite update + commit", "BM_RawUpdateCommit",
         bench::Target::atMost(1e-3)},
        {"counts of 500 projects x 4 quadrants", "BM_CountsPerProjectAndQuadrant", "bare SQLite scan of the rows",
         "BM_RawCountsPerProjectAndQuadrant", bench::Target::atMost(20e-3)},
        {"one tag on one more item + save", "BM_AddTagAndSave", "one-item edit + save", "BM_EditAndSave",
         bench::Target::times(3)},
        {"10,000 items found by server id", "BM_FindItemsByServerID", "hash map", "BM_HashMapLookups",
         bench::Target::times(3)},
    };
    bench::Turns turns(reporter, bench::kRounds);
    std::vector<size_t> added;
    for (const auto& figure : figures)
        added.push_back(turns.add(figure.measured, {figure.baseline}));
    turns.run();
    const LoadedStoreMemory memory = loadedStoreMemory();
    std::printf("\n%d items in %d projects\n", kItems, kProjects);
    bench::Verdicts verdicts("store_bench");
    for (size_t f = 0; f < std::size(figures); ++f)
        verdicts.figure(figures[f].what, turns.pairs(added[f]), figures[f].baselineName, figures[f].target);
    verdicts.figure("resident memory of the loaded store", memory.resident, "its SQLite file", memory.file,
                    bench::Target::times(2.5), bench::Unit::Bytes);
    benchmark::Shutdown();
    return verdicts.exitCode();
}
