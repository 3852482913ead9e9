// A long session on the store of 100,000 items in 500 projects: 20,000 cycles of an edit and a save
// (one item renamed, one new item added and the one added in the cycle before deleted, the change
// announced, the store saved), with undo recording on as in the program. Prints the resident memory
// before and after the cycles; target: at most 5 % growth. The store is written by a second run of
// this program, so that this one holds only what the session holds, and the heap hands back its
// free memory before each reading. The time per cycle is printed beside the same cycle at the start
// of a session (target at most 1.5 times: a long session must not slow the edits down) and, for
// scale, beside a bare single-row UPDATE commit of the same file.
#include "BenchSupport.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"

#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kCycles = 20000;

QString storePath()
{
    return bench::filePath(QStringLiteral("soak.sqlite"));
}

const char* const kWriteStoreArgument = "--write-store";

qint64 g_residentBefore = 0;
qint64 g_residentAfter = 0;

// Runs the state's cycles on a freshly opened document; the soak also reads the memory around them.
void editAndSaveCycles(benchmark::State& state, bool readMemory)
{
    MyDocument document(storePath());
    ObjectContext* context = document.managedObjectContext();
    const QList<TODOList*> projects = document.getAllProjectsWithFilter(Predicate());
    const std::vector<ManagedObject*> items = context->objectsOfEntity(TODOItem::entityName());
    if (readMemory)
        g_residentBefore = bench::residentBytes();
    TODOItem* added = nullptr;
    // Every run renames with names of its own: the same name written again would be no change, and
    // a later run would save less than the first.
    static int run = 0;
    ++run;
    int cycle = 0;
    for (auto _ : state) {
        static_cast<TODOItem*>(items[size_t(cycle) * 7919 % items.size()])
            ->setName(QStringLiteral("Renamed in run %1, cycle %2").arg(run).arg(cycle));
        TODOItem* next = document.newItemForProject(projects.at(cycle % projects.size()),
                                                    QStringLiteral("Added in cycle %1").arg(cycle));
        if (added)
            context->deleteObject(added);
        added = next;
        // One turn of the event loop: the change notice goes out as in the program.
        QCoreApplication::processEvents();
        QString error;
        if (!context->save(&error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        ++cycle;
    }
    if (readMemory)
        g_residentAfter = bench::residentBytes();
}

void BM_EditAndSaveCycles(benchmark::State& state)
{
    editAndSaveCycles(state, true);
}

// The same edit and save at the start of a session: what a cycle costs before the session grew.
void BM_PlainEditAndSave(benchmark::State& state)
{
    editAndSaveCycles(state, false);
}

void BM_RawUpdateCommit(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(storePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr); // as durable as the store's saves
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE TODOItem SET name = ? WHERE Z_PK = ?", -1, &update, nullptr);
    static qint64 next = 0; // new names in every repetition
    for (auto _ : state) {
        const QByteArray name = QStringLiteral("Raw edit %1").arg(next).toUtf8();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(update, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, next++ % bench::kStoreItems + 1);
        sqlite3_step(update);
        sqlite3_reset(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(update);
    sqlite3_close_v2(db);
}

BENCHMARK(BM_EditAndSaveCycles)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(kCycles);
BENCHMARK(BM_PlainEditAndSave)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_RawUpdateCommit)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kWriteStoreArgument) == 0) {
        bench::writeStore(QString::fromLocal8Bit(argv[2]), [](TODOList&, int) {}, [](TODOItem&, int) {});
        return 0;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (QProcess::execute(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kWriteStoreArgument), storePath()})
        != 0) {
        std::fprintf(stderr, "the store could not be written\n");
        return 1;
    }
    bench::FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto cycle = reporter.seconds("BM_EditAndSaveCycles");
    std::printf("\n%d items in %d projects, %d edit + save cycles\n", bench::kStoreItems, bench::kStoreProjects, kCycles);
    bench::Verdicts verdicts("store_soak_bench");
    verdicts.figure("one edit + save in the soak", cycle, "the same at a session's start",
                    reporter.seconds("BM_PlainEditAndSave"), bench::Target::times(1.5));
    verdicts.figure("one edit + save in the soak", cycle, "bare SQLite update + commit",
                    reporter.seconds("BM_RawUpdateCommit"), bench::Target::none());
    const auto memory = [](qint64 bytes) { return bytes > 0 ? std::optional<double>(double(bytes)) : std::nullopt; };
    verdicts.figure("resident memory after the soak", memory(g_residentAfter), "before the soak",
                    memory(g_residentBefore), bench::Target::times(1.05), bench::Unit::Bytes);
    benchmark::Shutdown();
    return verdicts.exitCode();
}
