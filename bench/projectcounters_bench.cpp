// The project counters after a change of the item filter (a new search text among the open
// items), on a store of 100,000 items in 500 projects, beside a bare count of the same rows, the
// two measured in turns:
//   - the recount: the filter changes, every project's counter cell asks for its numbers, the
//     counting queue counts them on worker threads over its snapshot of the store and the cells
//     take the numbers back on the main thread. Timed from the change to the last cell's numbers.
//     Target at most 50 ms; meanwhile the main thread, which runs its event loop as the program
//     does, must never spend more than 16 ms on one event (the change itself included). The
//     longest event is given by the thread's processor time and by the wall clock, which a machine
//     busy with other work stretches; the processor time of a recount over all threads is shown too.
//   - the bare count: one pass over the same items in memory on one thread, tallying each
//     project's quadrants and overdue items for the same status and search text through the
//     items' own accessors.
#include "BenchSupport.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/Clock.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/DialogAlertPresenter.h"
#include "ui/item/AdvancedFilterViewController.h"
#include "ui/lists/ProjectCountersTableCellView.h"
#include "ui/lists/ProjectCountingQueue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMetaEnum>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kTargetMs = 50;
const QString kSearchTexts[] = {QStringLiteral("number 1"), QStringLiteral("number 2")};
constexpr double kLongestMainThreadStretchMs = 16;

struct Counters
{
    Counters()
        : defaults(bench::filePath(QStringLiteral("counters-defaults.ini"))), alerts(&defaults),
          filter(services())
    {
        context = bench::openWrittenStore(bench::filePath(QStringLiteral("counters.sqlite")), [](TODOList&, int) {},
                                          [](TODOItem&, int) {});
        filter.setSearchField(&searchField);
        defaults.setValue(ItemFilter::kItemFilterState, 1);
        defaults.synchronize(); // written now, not in a turn the benchmark times
        queue = std::make_unique<ProjectCountingQueue>(ProjectCountingQueue::Services{context.get(), &filter, nullptr});
        for (ManagedObject* project : context->objectsOfEntity(TODOList::entityName())) {
            auto cell = std::make_unique<ProjectCountersTableCellView>();
            cell->setQueue(queue.get());
            cell->setProject(static_cast<TODOList*>(project));
            cells.push_back(std::move(cell));
        }
        waitUntilCounted();
    }

    AdvancedFilterViewController::Services services()
    {
        AdvancedFilterViewController::Services s;
        s.defaults = &defaults;
        s.context = nullptr;
        s.scheduler = &Scheduler::system();
        s.clock = &Clock::system();
        s.alerts = &alerts;
        return s;
    }

    // Runs the event loop, sleeping between events as the program does, until every count is back.
    void waitUntilCounted()
    {
        while (!queue->hasSnapshot() || !queue->isIdle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    UserDefaults defaults;
    DialogAlertPresenter alerts;
    QLineEdit searchField;
    AdvancedFilterViewController filter;
    std::unique_ptr<ObjectContext> context;
    std::unique_ptr<ProjectCountingQueue> queue;
    std::vector<std::unique_ptr<ProjectCountersTableCellView>> cells;
};

// Made in main, after the application object and gone before it.
Counters* g_counters = nullptr;

Counters& counters()
{
    return *g_counters;
}

// The longest time the main thread spent on one event (or on the filter change) while recounts ran:
// by the wall clock, and in the thread's own processor time, which a machine busy with other work
// does not stretch. Each is named by what it was (the event's type and receiver), so that a long
// one can be traced to its cause.
struct LongestStretch
{
    double ms = 0;
    std::string what;

    void offer(double candidateMs, const std::string& candidate)
    {
        if (candidateMs <= ms)
            return;
        ms = candidateMs;
        what = candidate;
    }
};
LongestStretch g_longestWall;
LongestStretch g_longestWork;
bool g_timingEvents = false;

double processorMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double threadProcessorMs()
{
    return processorMs(CLOCK_THREAD_CPUTIME_ID);
}

std::string describeEvent(const QObject* receiver, QEvent::Type type)
{
    const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    std::string text = typeName ? typeName : "event " + std::to_string(int(type));
    text += " to ";
    text += receiver->metaObject()->className();
    if (!receiver->objectName().isEmpty())
        text += " \"" + receiver->objectName().toStdString() + "\"";
    return text;
}

// Times one stretch of main-thread work into the two figures.
class MainThreadStretch
{
public:
    explicit MainThreadStretch(std::string what) : m_what(std::move(what)), m_work(threadProcessorMs())
    {
        m_wall.start();
    }
    ~MainThreadStretch()
    {
        g_longestWall.offer(m_wall.nsecsElapsed() / 1e6, m_what);
        g_longestWork.offer(threadProcessorMs() - m_work, m_what);
    }

private:
    std::string m_what;
    QElapsedTimer m_wall;
    double m_work;
};

class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!g_timingEvents || m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        bool handled = false;
        {
            // Named now: the receiver may be gone once the event is handled.
            MainThreadStretch stretch(describeEvent(receiver, event->type()));
            handled = QApplication::notify(receiver, event);
        }
        --m_depth;
        return handled;
    }

private:
    int m_depth = 0;
};

void BM_RecountAfterFilterChange(benchmark::State& state)
{
    Counters& c = counters();
    int turn = 0;
    g_timingEvents = true;
    const double processorBefore = processorMs(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) {
        {
            MainThreadStretch change("the filter change");
            // A new search text (the filter reads the field as it is; the settings file is not touched).
            c.searchField.setText(kSearchTexts[turn++ % 2]);
            c.filter.updateFilters();
        }
        c.waitUntilCounted();
    }
    g_timingEvents = false;
    // Processor time of all threads together: what a recount costs whatever else the machine runs.
    state.counters["processor_ms"] = (processorMs(CLOCK_PROCESS_CPUTIME_ID) - processorBefore) / double(state.iterations());
    quint64 shown = 0;
    for (const auto& cell : c.cells)
        shown += cell->totalCounter();
    if (shown == 0)
        state.SkipWithError("no cell shows a number");
    state.counters["main_longest_wall_ms"] = g_longestWall.ms;
    state.counters["main_longest_work_ms"] = g_longestWork.ms;
}

void BM_BareCountOfTheSameRows(benchmark::State& state)
{
    Counters& c = counters();
    const auto& items = c.context->objectsOfEntity(TODOItem::entityName());
    QHash<const ManagedObject*, int> projectIndex;
    for (const ManagedObject* project : c.context->objectsOfEntity(TODOList::entityName()))
        projectIndex.insert(project, int(projectIndex.size()));
    std::vector<std::array<quint64, 5>> tallies(size_t(projectIndex.size()));
    int turn = 0;
    for (auto _ : state) {
        const QString& text = kSearchTexts[turn++ % 2];
        const QDateTime now = QDateTime::currentDateTime();
        std::fill(tallies.begin(), tallies.end(), std::array<quint64, 5>{});
        for (const ManagedObject* object : items) {
            const auto* item = static_cast<const TODOItem*>(object);
            if (item->state() != 0)
                continue;
            if (!item->name().contains(text, Qt::CaseInsensitive) && !item->descriptionText().contains(text, Qt::CaseInsensitive))
                continue;
            auto& tally = tallies[size_t(projectIndex.value(item->list()))];
            ++tally[size_t(item->quadrant() & 3)];
            if (item->dueDate().isValid() && item->dueDate() <= now)
                ++tally[4];
        }
        benchmark::DoNotOptimize(tallies.data());
    }
}

BENCHMARK(BM_RecountAfterFilterChange)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_BareCountOfTheSameRows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);

} // namespace

int main(int argc, char** argv)
{
    bench::drawOffscreenUnlessTold();
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto made = std::make_unique<Counters>();
    g_counters = made.get();
    bench::FigureReporter reporter;
    bench::Turns turns(reporter, bench::kRounds);
    const size_t recount = turns.add("BM_RecountAfterFilterChange", {"BM_BareCountOfTheSameRows"});
    turns.run();
    std::printf("\n%d items in %d projects\n", bench::kStoreItems, bench::kStoreProjects);
    bench::Verdicts verdicts("projectcounters_bench");
    const std::vector<bench::Pair>& recounts = turns.pairs(recount);
    verdicts.figure("recount of every project after a filter change", recounts, "bare count",
                    bench::Target::atMost(kTargetMs / 1e3));
    // The longest events are only measured while a recount ran, and are the longest of every recount.
    const bool recounted =
        std::any_of(recounts.begin(), recounts.end(), [](const bench::Pair& pair) { return pair.measured.has_value(); });
    const auto longest = [&](double ms) { return recounted ? std::optional<double>(ms / 1e3) : std::nullopt; };
    verdicts.figure("longest main-thread event meanwhile (work)", longest(g_longestWork.ms), "", std::nullopt,
                    bench::Target::atMost(kLongestMainThreadStretchMs / 1e3), bench::Unit::Seconds, g_longestWork.what);
    verdicts.figure("longest main-thread event (wall clock)", longest(g_longestWall.ms), "", std::nullopt,
                    bench::Target::atMost(kLongestMainThreadStretchMs / 1e3), bench::Unit::Seconds, g_longestWall.what);
    made.reset();
    benchmark::Shutdown();
    return verdicts.exitCode();
}
