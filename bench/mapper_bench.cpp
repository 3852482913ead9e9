// Reading a reply of 10,000 items through the object mapper into a scratch context (parse, mapping
// and dropping the context), beside a bare parse of the same bytes, the two measured in turns.
// Target: at most 2.5 times the parse.
#include "BenchSupport.h"

#include "model/DataModel.h"
#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectMapper.h"
#include "platform/PersistentStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Sets the length of the reply, the limit and total_count it states, and the count BM_MapperRead
// demands back; index runs down from it, 10000 for n = 0 to 1 for n = 9999.
constexpr int kItems = 10000;

// An item as the server sends it, with every key of the read form.
QJsonObject serverItem(int n)
{
    // Creation times lie a minute apart, so the last item (n = 9999) comes 599,940 seconds after
    // the first, just under seven days.
    const double created = 1514808000.0 + n * 60;
    // Fields cycle through small ranges of n, so items differ yet share projects and tags: 50
    // projects get 200 items each, and the two tag names never coincide, since they are 7 apart
    // modulo 20 (n = 15 gives tag15 and tag2). One item in five carries a file, the others an
    // empty array.
    QJsonObject item{
        {"id", 100000 + n},
        {"idd", n},
        {"requested_time", 1514808000 + n},
        {"owner_username", "ann@example.com"},
        {"projects", QJsonArray{QStringLiteral("/api/v1/project/%1/").arg(n % 50 + 1)}},
        {"version_id", 3 + n},
        {"name", QStringLiteral("Item number %1 with a title of ordinary length").arg(n)},
        {"quadrant", n % 4},
        {"index", kItems - n},
        {"icon", "icon_star"},
        {"state", n % 7 == 0 ? 1 : 0},
        {"completionPercentage", n % 101},
        {"effort", n % 10},
        {"frequency", "Never"},
        {"allDay", n % 2 == 0},
        {"macResourceURL", ""},
        {"completed_by_username", QJsonValue::Null},
        {"creationDate", created},
        {"completionDate", QJsonValue::Null},
        {"startDate", "2018-01-02T09:00:00"},
        {"dueDate", created + 86400},
        {"untilDate", QJsonValue::Null},
        {"descriptionText", "Notes of the item, a line or two of text that the user wrote.\n- [ ] check this"},
        {"childID", 0},
        {"parentID", 0},
        {"edited_by", "/api/v1/user/2/"},
        {"editedByDevice", "0123456789abcdef0123456789abcdef01234567"},
        {"copiedFromID", QJsonValue::Null},
        {"estimatedEffort", 2},
        {"realizedEffort", 1},
        {"creator_username", "ann@example.com"},
        {"delegated_by_username", "bo@example.com"},
        {"edited_by_username", "bo@example.com"},
        {"last_comment_id", 0},
        {"last_read", 1514808000},
        {"last_attention", 1514808000},
        {"edited_since", 0},
        {"timestamp", 1514808000 + n},
        {"owner", "/api/v1/user/2/"},
        {"following", false},
        {"delegationTimestamp", "1514808000"},
        {"lastModifiedTimestamp", 1514808000.25 + n},
        {"followers", QJsonArray{QJsonObject{{"id", 2}, {"username", "ann@example.com"}, {"first_name", "Ann"}},
                                 QJsonObject{{"id", 3}, {"username", "bo@example.com"}, {"first_name", "Bo"}}}},
        {"tags", QJsonArray{QJsonObject{{"name", QStringLiteral("tag%1").arg(n % 20)}},
                            QJsonObject{{"name", QStringLiteral("tag%1").arg((n + 7) % 20)}}}},
        {"files", n % 5 == 0 ? QJsonArray{QJsonObject{{"id", n + 1}, {"filename", "report.pdf"}, {"size", 2048},
                                                      {"url", "https://files.example.com/report.pdf"},
                                                      {"timestamp", 1514808000}}}
                             : QJsonArray{}},
    };
    // Items 0, 10, 20 and so on carry a reminder object, 1,000 in all; the others get an explicit
    // null, so the key is present in each item.
    item.insert(QStringLiteral("reminder"),
                n % 10 == 0 ? QJsonValue(QJsonObject{{"id", n + 1}, {"enabled", true}, {"reminder_date", created},
                                                      {"repeat_after", 0}, {"timestamp", 1514808000}})
                            : QJsonValue(QJsonValue::Null));
    return item;
}

const QByteArray& replyBytes()
{
    // Built on the first call and kept for the life of the process, so both benchmarks read
    // identical bytes and the returned reference stays valid.
    static const QByteArray bytes = [] {
        QJsonArray objects;
        for (int n = 0; n < kItems; ++n)
            objects.append(serverItem(n));
        // The "objects" key must match the root key path BM_MapperRead sets on its mapping.
        const QJsonObject reply{{"meta", QJsonObject{{"limit", kItems}, {"offset", 0}, {"total_count", kItems}}},
                                {"objects", objects}};
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    }();
    return bytes;
}

// The store whose main context the scratch contexts hang off.
struct Store
{
    // Declared before mainContext, so members are destroyed in the reverse order: the context goes
    // first, then this reference to its store.
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ObjectContext> mainContext;

    Store()
    {
        store = PersistentStore::open(bench::filePath(QStringLiteral("bench.sqlite")), todoListMacModel());
        mainContext = std::make_unique<ObjectContext>(store);
    }
};

void BM_ParseOnly(benchmark::State& state)
{
    // Fetched ahead of the loop, which keeps building the reply out of the timing.
    const QByteArray& bytes = replyBytes();
    QJsonDocument::fromJson(bytes); // warm-up
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        // Uses the result, so the optimizer cannot treat the parse as dead work.
        benchmark::DoNotOptimize(document.isObject());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_MapperRead(benchmark::State& state)
{
    // Static, so the store is opened once, outside the timed loop, and reused when the benchmark
    // function is called again.
    static Store store;
    const QByteArray& bytes = replyBytes();
    ObjectMapping mapping = TODOItem::defaultMapping();
    mapping.setRootKeyPath(QStringLiteral("objects"));
    qsizetype read = 0;
    {
        // Warm-up: the first read of a process also pays for growing the heap.
        ObjectContext scratch(store.mainContext.get());
        ObjectMapper(&scratch).read(QJsonDocument::fromJson(bytes).object(), mapping);
    }
    for (auto _ : state) {
        // A new context per iteration, destroyed at the end of the loop body, so its construction
        // and teardown are both timed.
        ObjectContext scratch(store.mainContext.get());
        // The parse is timed here too: if a bare parse took 20 ms, the 2.5 limit would allow 50 ms
        // in all, leaving 30 ms for mapping and the context.
        const QList<ManagedObject*> items = ObjectMapper(&scratch).read(QJsonDocument::fromJson(bytes).object(), mapping);
        read = items.size();
    }
    // Checks the count from the last iteration only; a mismatch reports the run as an error
    // instead of a figure.
    if (read != kItems)
        state.SkipWithError("the mapper did not read every item");
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Registration uses the function names, and main repeats them as strings, so a rename has to be
// made in both places.
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_MapperRead)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Removes the library's own flags from argv and has to precede the runs.
    benchmark::Initialize(&argc, argv);
    // Processor time: less disturbed by other work on the machine than the wall-clock time.
    bench::FigureReporter reporter(bench::FigureReporter::Clock::Processor);
    bench::Turns turns(reporter, bench::kRounds);
    // The returned index picks this pairing's results out of turns once run() has finished.
    const size_t read = turns.add("BM_MapperRead", {"BM_ParseOnly"});
    turns.run();
    std::printf("\n%d items (%lld bytes), processor time\n", kItems, static_cast<long long>(replyBytes().size()));
    bench::Verdicts verdicts("mapper_bench");
    verdicts.figure("mapper read", turns.pairs(read), "bare parse", bench::Target::times(2.5));
    benchmark::Shutdown();
    return verdicts.exitCode();
}
