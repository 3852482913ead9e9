// The item filter applied to a store of 100,000 items, each figure beside a bare in-memory scan
// of the same items, the two measured in turns:
//   - a search text: the filter's predicate (status, search phrase in titles and notes and the
//     conditions that admit everything) evaluated on every item and the matching items arranged
//     by the widget layer's array controller; the bare scan tests the same state and texts through
//     the items' own accessors. Target at most 3 times the bare scan.
//   - a status change: the same arrangement for the stored status setting, beside a bare scan of
//     the items' states; target at most 3 times.
#include "BenchSupport.h"

#include "model/TODOItem.h"
#include "platform/Clock.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/DialogAlertPresenter.h"
#include "ui/item/AdvancedFilterViewController.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kItems = bench::kStoreItems;
const QString kSearchTexts[] = {QStringLiteral("NUMBER 12"), QStringLiteral("number 34")};

ObjectContext& context()
{
    static const std::unique_ptr<ObjectContext> loaded =
        bench::openWrittenStore(bench::filePath(QStringLiteral("filter.sqlite")), [](TODOList&, int) {}, [](TODOItem&, int) {});
    return *loaded;
}

QList<ManagedObject*> allItems()
{
    const auto& items = context().objectsOfEntity(TODOItem::entityName());
    return QList<ManagedObject*>(items.begin(), items.end());
}

// The filter as the program has it, with no one signed in and no collaborators.
struct Filter
{
    Filter()
        : defaults(bench::filePath(QStringLiteral("filter-defaults.ini"))), alerts(&defaults),
          controller(services())
    {
        controller.setSearchField(&searchField);
    }

    AdvancedFilterViewController::Services services()
    {
        AdvancedFilterViewController::Services s;
        s.defaults = &defaults;
        s.context = &context();
        s.scheduler = &Scheduler::system();
        s.clock = &Clock::system();
        s.alerts = &alerts;
        return s;
    }

    UserDefaults defaults;
    DialogAlertPresenter alerts;
    QLineEdit searchField;
    AdvancedFilterViewController controller;
};

void arrange(benchmark::State& state, const std::function<void(Filter&, int turn)>& change)
{
    Filter filter;
    ArrayController list;
    list.setContent(allItems());
    int turn = 0;
    qsizetype arranged = 0;
    for (auto _ : state) {
        change(filter, turn++);
        list.setFilterPredicate(filter.controller.userFilterPredicate());
        arranged += list.count();
    }
    if (arranged == 0)
        state.SkipWithError("the filter let no item through");
}

void BM_SearchTextThroughTheFilter(benchmark::State& state)
{
    arrange(state, [](Filter& filter, int turn) { filter.searchField.setText(kSearchTexts[turn % 2]); });
}

void BM_StatusChangeThroughTheFilter(benchmark::State& state)
{
    arrange(state, [](Filter& filter, int turn) { filter.defaults.setValue(ItemFilter::kItemFilterState, 1 + turn % 2); });
}

void BM_BareSearchScan(benchmark::State& state)
{
    const QList<ManagedObject*> items = allItems();
    std::vector<const TODOItem*> found;
    int turn = 0;
    qsizetype matched = 0;
    for (auto _ : state) {
        const QString text = kSearchTexts[turn++ % 2].toLower();
        found.clear();
        for (const ManagedObject* object : items) {
            const auto* item = static_cast<const TODOItem*>(object);
            const int itemState = item->state();
            if (itemState == 2 || itemState == 3)
                continue;
            if (item->name().contains(text, Qt::CaseInsensitive) || item->descriptionText().contains(text, Qt::CaseInsensitive))
                found.push_back(item);
        }
        matched += qsizetype(found.size());
    }
    if (matched == 0)
        state.SkipWithError("the scan found no item");
}

void BM_BareStatusScan(benchmark::State& state)
{
    const QList<ManagedObject*> items = allItems();
    std::vector<const TODOItem*> found;
    int turn = 0;
    for (auto _ : state) {
        const int wanted = turn++ % 2;
        found.clear();
        for (const ManagedObject* object : items) {
            const auto* item = static_cast<const TODOItem*>(object);
            if (item->state() == wanted || item->state() < 0)
                found.push_back(item);
        }
        benchmark::DoNotOptimize(found.data());
    }
}

BENCHMARK(BM_SearchTextThroughTheFilter)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_BareSearchScan)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_StatusChangeThroughTheFilter)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_BareStatusScan)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);

} // namespace

int main(int argc, char** argv)
{
    bench::drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    context();
    bench::FigureReporter reporter;
    bench::Turns turns(reporter, bench::kRounds);
    const size_t search = turns.add("BM_SearchTextThroughTheFilter", {"BM_BareSearchScan"});
    const size_t status = turns.add("BM_StatusChangeThroughTheFilter", {"BM_BareStatusScan"});
    turns.run();
    std::printf("\n%d items\n", kItems);
    bench::Verdicts verdicts("filter_bench");
    verdicts.figure("search text through the filter", turns.pairs(search), "bare scan", bench::Target::times(3));
    verdicts.figure("status change through the filter", turns.pairs(status), "bare scan", bench::Target::times(3));
    benchmark::Shutdown();
    return verdicts.exitCode();
}
