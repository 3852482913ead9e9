// A long session on the store of 100,000 items in 500 projects: 20,000 cycles of an edit and a save
// (one item renamed, one new item added and the one added in the cycle before deleted, the change
// announced, the store saved), with undo recording on as in the program. Prints the resident memory
// before and after the cycles; target: at most 5 % growth. The store is written by a second run of
// this program, so that this one holds only what the session holds, and the heap hands back its
// free memory before each reading. The time per cycle is printed beside a bare single-row UPDATE
// commit of the same file.
#include "BenchSupport.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kCycles = 20000;

QString storePath()
{
    return bench::filePath(QStringLiteral("soak.sqlite"));
}

const char* const kWriteStoreArgument = "--write-store";

// The process's resident memory in bytes, from the kernel's own count, once the heap has handed
// back what it holds free.
qint64 residentBytes()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

qint64 g_residentBefore = 0;
qint64 g_residentAfter = 0;

void BM_EditAndSaveCycles(benchmark::State& state)
{
    MyDocument document(storePath());
    ObjectContext* context = document.managedObjectContext();
    const QList<TODOList*> projects = document.getAllProjectsWithFilter(Predicate());
    const std::vector<ManagedObject*> items = context->objectsOfEntity(TODOItem::entityName());
    g_residentBefore = residentBytes();
    TODOItem* added = nullptr;
    int cycle = 0;
    for (auto _ : state) {
        static_cast<TODOItem*>(items[size_t(cycle) * 7919 % items.size()])
            ->setName(QStringLiteral("Renamed in cycle %1").arg(cycle));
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
    g_residentAfter = residentBytes();
}

void BM_RawUpdateCommit(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(storePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr); // as durable as the store's saves
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE TODOItem SET name = ? WHERE Z_PK = ?", -1, &update, nullptr);
    qint64 next = 0;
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
    const auto raw = reporter.seconds("BM_RawUpdateCommit");
    std::printf("\n%d items in %d projects, %d edit + save cycles\n", bench::kStoreItems, bench::kStoreProjects, kCycles);
    if (cycle && raw)
        std::printf("one cycle                        %9.3f us   bare SQLite %9.3f us   ratio %5.2fx\n", *cycle * 1e6,
                    *raw * 1e6, *cycle / *raw);
    if (g_residentBefore > 0 && g_residentAfter > 0) {
        const double growth = double(g_residentAfter - g_residentBefore) / double(g_residentBefore);
        std::printf("resident memory                  before %8.1f MiB   after %8.1f MiB   growth %+5.2f %%   "
                    "target <= 5 %%: %s\n",
                    double(g_residentBefore) / 1048576.0, double(g_residentAfter) / 1048576.0, growth * 100.0,
                    growth <= 0.05 ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
