// Merging one polled page of 1,000 server items into a store of 100,000 items (parse, mapping into a
// scratch context, look-ups, merge rules, change notice), beside a bare parse of the same page and
// a raw SQLite upsert of the same rows, the merge and the two measured in turns. Target: the merge
// at most 2 times the sum of the two.
#include "BenchSupport.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "sync/AccountManager.h"
#include "sync/ItemPageMerge.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The store holds the ids 1 to kStoreItems and the page picks kPageItems of them, so each paged
// item meets one already stored. Keep the page no larger than the store: the integer quotient of
// the two is the gap between paged ids, and at 0 every item would get id 1.
constexpr int kStoreItems = 100000;
constexpr int kProjects = 100;
constexpr int kPageItems = 1000;
// Version given to the stored items. Pages for the merge count up from it, so the first one
// carries 6.
constexpr qint64 kBaseVersion = 5;

// Server id of the page's item n. The gap is 100000 / 1000 = 100, so n = 0 gives 1, n = 1 gives
// 101 and n = 999 gives 99901, which is still inside the store.
qint64 pagedServerID(int n)
{
    return 1 + qint64(n) * (kStoreItems / kPageItems); // spread over the whole store
}

// An item of the page as the server sends it.
QJsonObject serverItem(int n, qint64 version)
{
    // All paged ids leave 1 when divided by kProjects, so every item names project 2: 101 % 100 +
    // 1 = 2. That is also the project SyncedStore files these items under, so the page moves none
    // of them to another project.
    const qint64 id = pagedServerID(n);
    // The version is added to the due date below, so that a field besides version_id differs from
    // page to page. For n = 0 and version 6 the due date is 1514808000 + 86400 + 6 = 1514894406.
    // The name is the same in every version and differs from the store's only until the first
    // merge.
    const double created = 1514808000.0 + n * 60;
    QJsonObject item{
        {"id", id},
        {"idd", id},
        {"requested_time", 1514808000 + n},
        {"owner_username", "ann@example.com"},
        {"projects", QJsonArray{QStringLiteral("/api/v1/project/%1/").arg(id % kProjects + 1)}},
        {"version_id", version},
        {"name", QStringLiteral("Item number %1, renamed on another device").arg(id)},
        {"quadrant", n % 4},
        {"index", kPageItems - n},
        {"icon", "icon_star"},
        {"state", n % 7 == 0 ? 1 : 0},
        {"completionPercentage", n % 101},
        {"effort", n % 10},
        {"frequency", "Never"},
        {"allDay", n % 2 == 0},
        {"creationDate", created},
        {"startDate", "2018-01-02T09:00:00"},
        {"dueDate", created + 86400 + double(version)},
        {"descriptionText", "Notes of the item, a line or two of text that the user wrote.\n- [ ] check this"},
        {"edited_by", "/api/v1/user/2/"},
        {"editedByDevice", "0123456789abcdef0123456789abcdef01234567"},
        {"creator_username", "ann@example.com"},
        {"edited_by_username", "bo@example.com"},
        {"edited_since", 0},
        {"timestamp", 1514808000 + n},
        {"owner", "/api/v1/user/2/"},
        {"following", false},
        {"lastModifiedTimestamp", 1514808000.25 + n},
        {"followers", QJsonArray{QJsonObject{{"id", 2}, {"username", "ann@example.com"}}}},
        {"tags", QJsonArray{QJsonObject{{"name", QStringLiteral("tag%1").arg(n % 20)}}}},
    };
    return item;
}

// The whole reply as compact JSON, a meta object and the list of items. The merge, the bare parse
// and the raw upsert all take their input from here, which keeps the three comparable.
QByteArray pageBytes(qint64 version)
{
    QJsonArray objects;
    for (int n = 0; n < kPageItems; ++n)
        objects.append(serverItem(n, version));
    const QJsonObject reply{{"meta", QJsonObject{{"limit", 1000}, {"offset", 0}, {"total_count", kPageItems},
                                                 {"requested_time", 1514900000}}},
                            {"objects", objects}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// A signed-in, online REST client on a saved store of 100,000 items in 100 projects.
struct SyncedStore
{
    // The order of these members matters: they are destroyed in reverse, so the account manager
    // goes before the REST client it was given, and both go before the document whose context they
    // work on.
    std::unique_ptr<MyDocument> document;
    std::unique_ptr<QXRestManager> rest;
    std::unique_ptr<AccountManager> account;

    SyncedStore()
    {
        document = std::make_unique<MyDocument>(bench::filePath(QStringLiteral("bench.sqlite")));
        rest = std::make_unique<QXRestManager>(Clock::system());
        account = std::make_unique<AccountManager>(rest.get());
        rest->setAccountManager(account.get());
        account->setMoc(document->managedObjectContext());
        account->setUserWithEmail(QStringLiteral("ann@example.com"));
        rest->configureWithDataModel(document.get());
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            std::vector<TODOList*> projects;
            // Project p lands at index p - 1, which the items' index below relies on.
            for (int p = 1; p <= kProjects; ++p) {
                TODOList* project = document->newProjectToCopy();
                project->setId_(p);
                project->setName(QStringLiteral("Project %1").arg(p));
                project->setState(0);
                projects.push_back(project);
            }
            for (qint64 id = 1; id <= kStoreItems; ++id) {
                TODOItem* item = document->newItemToCopy();
                item->setServerID(id);
                item->setId_(id);
                item->setName(QStringLiteral("Item number %1").arg(id));
                item->setVersionID(kBaseVersion);
                item->setTimestamp(1514800000);
                item->setState(0);
                item->setQuadrant(int(id % 4));
                item->setEdited_since(0);
                // Item 101 takes index 1, the project with id 2, and item 100 takes index 0, the
                // project with id 1. This is the same rule as id % kProjects + 1 in serverItem;
                // change both together.
                item->setList(projects[size_t(id % kProjects)]);
            }
        });
        QString error;
        if (!document->managedObjectContext()->save(&error))
            std::fprintf(stderr, "saving the store failed: %s\n", qPrintable(error));
        rest->setSessionCookie(QStringLiteral("bench-session"));
        rest->saveCurrentCookie();
        // The same time as requested_time in the page's meta.
        rest->serverClock().replyReceived(1514900000);
        rest->setIsOnline(true);
    }
};

// Built at the first call and kept, so the 100,000 items are created once however often the
// benchmark library calls BM_MergePage.
SyncedStore& syncedStore()
{
    static SyncedStore store;
    return store;
}

void BM_MergePage(benchmark::State& state)
{
    // Fetched before the loop, which keeps the building of the store out of the timing.
    SyncedStore& store = syncedStore();
    // The library calls this function several times to settle the number of iterations. A plain
    // local would start again at 5, and its pages would be no newer than what an earlier call had
    // merged.
    static qint64 version = kBaseVersion; // across repetitions too: every page is newer than the store
    int taken = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray bytes = pageBytes(++version); // a newer version each time: every item applies
        state.ResumeTiming();
        // The parse is timed as part of the merge, which is why the bare parse is one of the two
        // baselines.
        const QJsonDocument reply = QJsonDocument::fromJson(bytes);
        taken = ItemPageMerge(*store.rest, store.rest->itemLoop()->mergeRules()).merge(reply.object(), false).takenCount;
    }
    // Holds the count of the last page. A merge that passed over items would look fast, so it is
    // reported as an error instead of a time.
    if (taken != kPageItems)
        state.SkipWithError("the merge did not take every item");
}

void BM_ParseOnly(benchmark::State& state)
{
    // One page serves all iterations, as nothing here depends on the version being new.
    const QByteArray bytes = pageBytes(kBaseVersion + 1);
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document.isObject());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The same rows written straight into an item table of 100,000 rows with a prepared upsert.
struct RawTable
{
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    // The page's items, parsed once in the constructor so that write() does not pay for a parse
    // that BM_ParseOnly already measures.
    std::vector<QJsonObject> rows;

    // Column c is bound as parameter c + 1. The id must stay first, as it alone becomes the unique
    // column and is left out of the update, and the filling loop counts on idd being parameter 2
    // and name parameter 7. The item's followers and tags have no column.
    static constexpr const char* kColumns[] = {
        "id", "idd", "requested_time", "owner_username", "projects", "version_id", "name", "quadrant", "index",
        "icon", "state", "completionPercentage", "effort", "frequency", "allDay", "creationDate", "startDate",
        "dueDate", "descriptionText", "edited_by", "editedByDevice", "creator_username", "edited_by_username",
        "edited_since", "timestamp", "owner", "following", "lastModifiedTimestamp"};

    RawTable()
    {
        sqlite3_open_v2(bench::filePath(QStringLiteral("raw.sqlite")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // In WAL mode NORMAL does not wait for the disk at each commit, unlike FULL.
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        std::string create = "CREATE TABLE item (rowid INTEGER PRIMARY KEY";
        std::string insert = "INSERT INTO item (";
        std::string values = ") VALUES (";
        std::string update = ") ON CONFLICT(\"id\") DO UPDATE SET ";
        // Builds both statements in one pass. The insert comes out as INSERT INTO item ("id",
        // "idd", ...) VALUES (?, ?, ...) ON CONFLICT("id") DO UPDATE SET "idd" = excluded."idd",
        // and so on.
        for (size_t c = 0; c < std::size(kColumns); ++c) {
            // The quotes are needed because index is an SQL keyword.
            const std::string column = std::string("\"") + kColumns[c] + "\"";
            create += ", " + column + (c == 0 ? " INTEGER UNIQUE" : "");
            insert += (c ? ", " : "") + column;
            values += c ? ", ?" : "?";
            // The update list starts at c = 1, so its first comma comes at c = 2.
            if (c)
                update += (c > 1 ? ", " : "") + column + " = excluded." + column;
        }
        sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, (insert + values + update).c_str(), -1, &upsert, nullptr);
        // One transaction around the filling; otherwise each of the 100,000 steps would be a
        // commit of its own.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (qint64 id = 1; id <= kStoreItems; ++id) {
            sqlite3_bind_int64(upsert, 1, id);
            sqlite3_bind_int64(upsert, 2, id);
            sqlite3_bind_text(upsert, 7, "Item", -1, SQLITE_STATIC);
            sqlite3_step(upsert);
            sqlite3_reset(upsert);
            // A reset keeps the bound values, so they are cleared separately. Parameters left
            // unbound are stored as NULL.
            sqlite3_clear_bindings(upsert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        const QJsonArray objects = QJsonDocument::fromJson(pageBytes(kBaseVersion + 1)).object().value("objects").toArray();
        for (const QJsonValue& object : objects)
            rows.push_back(object.toObject());
    }
    ~RawTable()
    {
        // The statement belongs to the connection and is finalized before it is closed.
        sqlite3_finalize(upsert);
        sqlite3_close_v2(db);
    }

    // Writes the page in one transaction. Its ids are all in the table from the filling, so each
    // row takes the update branch and the table stays at 100,000 rows from round to round.
    void write()
    {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const QJsonObject& row : rows) {
            for (size_t c = 0; c < std::size(kColumns); ++c) {
                const QJsonValue value = row.value(QLatin1String(kColumns[c]));
                const int index = int(c) + 1;
                // JSON numbers all arrive as doubles, ids included. The INTEGER type of the id
                // column turns 101.0 back into 101, which then meets the row filled in with that
                // id.
                if (value.isDouble())
                    sqlite3_bind_double(upsert, index, value.toDouble());
                else if (value.isBool())
                    sqlite3_bind_int(upsert, index, value.toBool() ? 1 : 0);
                else if (value.isString()) {
                    const QByteArray text = value.toString().toUtf8();
                    // The text is freed at the end of this branch, before the step runs, so SQLite
                    // has to take a copy.
                    sqlite3_bind_text(upsert, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                } else if (value.isArray()) {
                    const QByteArray text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
                    sqlite3_bind_text(upsert, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                } else
                    sqlite3_bind_null(upsert, index);
            }
            sqlite3_step(upsert);
            // No clearing of bindings is needed here, as every parameter is bound anew for each
            // row, with NULL where nothing else fits.
            sqlite3_reset(upsert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

void BM_RawSqliteUpsert(benchmark::State& state)
{
    // Created and filled at the first call, ahead of the timed loop, and reused by later calls.
    static RawTable table;
    for (auto _ : state)
        table.write();
}

// Without UseRealTime the minimum times count processor time, in line with the reporter's clock in
// main.
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_RawSqliteUpsert)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_MergePage)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true); // the REST client's settings stay out of the user's own
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::FigureReporter reporter(bench::FigureReporter::Clock::Processor);
    bench::Turns turns(reporter, bench::kRounds);
    // The names must match the registered functions. The returned index is used to fetch the
    // paired results once the turns have run.
    const size_t merge = turns.add("BM_MergePage", {"BM_ParseOnly", "BM_RawSqliteUpsert"});
    turns.run();
    std::printf("\n%d items merged into %d, processor time\n", kPageItems, kStoreItems);
    bench::Verdicts verdicts("sync_merge_bench");
    verdicts.figure("merge of a page", turns.pairs(merge), "bare parse + SQLite upsert", bench::Target::times(2));
    benchmark::Shutdown();
    return verdicts.exitCode();
}
