// The array controller on a store of 100,000 items, each figure beside a bare model reset of the
// same 100,000 rows under the same kind of view, the two measured in turns:
//   - a filter change (by state) arranges every item anew and resets a table view's model from the
//     arranged array; target at most 100 ms, never the seconds a row-by-row proxy filter takes;
//   - a search change does the same with a search text (case-insensitive), whose matching of every
//     title is the store predicate's work; target at most 30 ms;
//   - a rearrangement after edits sorts the 100,000 items anew (quadrant, then descending index);
//     target at most 100 ms.
#include "BenchSupport.h"

#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ArrayTableModel.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <utility>
#include <memory>
#include <vector>

namespace {

constexpr int kItems = bench::kStoreItems;

QString storePath()
{
    return bench::filePath(QStringLiteral("widgets.sqlite"));
}

ObjectContext& context()
{
    static const std::unique_ptr<ObjectContext> loaded =
        bench::openWrittenStore(storePath(), [](TODOList&, int) {}, [](TODOItem&, int) {});
    return *loaded;
}

QVariant nameOf(const ManagedObject& object, int role)
{
    return role == Qt::DisplayRole ? object.value(QStringLiteral("name")) : QVariant();
}

// A view as the lists have it: fixed row heights, never sized to its contents.
std::unique_ptr<QTableView> makeView(QAbstractItemModel* model)
{
    auto view = std::make_unique<QTableView>();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(24);
    view->setModel(model);
    view->resize(600, 800);
    view->show();
    return view;
}

// The same rows in a model that only holds a prepared array and resets.
class BareModel : public QAbstractTableModel
{
public:
    explicit BareModel(std::vector<ManagedObject*> rows) : m_rows(std::move(rows)) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override { return nameOf(*m_rows[size_t(index.row())], role); }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    std::vector<ManagedObject*> m_rows;
};

QList<SortDescriptor> quadrantOrder()
{
    SortDescriptor quadrant;
    quadrant.key = QStringLiteral("quadrant");
    SortDescriptor index;
    index.key = QStringLiteral("index");
    index.ascending = false;
    return {quadrant, index};
}

Predicate search(const QString& text)
{
    return Predicate::key(QStringLiteral("state")) < 2
        && Predicate::key(QStringLiteral("name")).contains(text, Predicate::CaseInsensitive);
}

QList<ManagedObject*> allItems()
{
    const auto& items = context().objectsOfEntity(TODOItem::entityName());
    return QList<ManagedObject*>(items.begin(), items.end());
}

// Each turn gives the controller the next of two filters that every item passes, or rearranges.
void arrangeEveryItem(benchmark::State& state, const std::function<void(ArrayController&, int turn)>& change)
{
    ArrayController controller;
    controller.setContent(allItems());
    controller.setSortDescriptors(quadrantOrder());
    ArrayTableModel model(controller);
    model.addColumn({QStringLiteral("Name"), nameOf, {}, {}});
    auto view = makeView(&model);
    int turn = 0;
    for (auto _ : state) {
        change(controller, turn++);
        QApplication::processEvents();
    }
    if (model.rowCount() != kItems)
        state.SkipWithError("the arrangement did not show every item");
}

void BM_FilterChangeArrangesAndResets(benchmark::State& state)
{
    const Predicate filters[] = {Predicate::key(QStringLiteral("state")) < 2, Predicate::key(QStringLiteral("state")) < 3};
    arrangeEveryItem(state, [&](ArrayController& controller, int turn) { controller.setFilterPredicate(filters[turn % 2]); });
}

void BM_SearchChangeArrangesAndResets(benchmark::State& state)
{
    const Predicate searches[] = {search(QStringLiteral("item")), search(QStringLiteral("ITEM number"))};
    arrangeEveryItem(state, [&](ArrayController& controller, int turn) { controller.setFilterPredicate(searches[turn % 2]); });
}

void BM_RearrangementSortsAndResets(benchmark::State& state)
{
    arrangeEveryItem(state, [](ArrayController& controller, int) { controller.rearrangeObjects(); });
}

void BM_BareModelReset(benchmark::State& state)
{
    ArrayController controller;
    controller.setContent(allItems());
    controller.setSortDescriptors(quadrantOrder());
    const QList<ManagedObject*>& arranged = controller.arrangedObjects();
    BareModel model(std::vector<ManagedObject*>(arranged.begin(), arranged.end()));
    auto view = makeView(&model);
    for (auto _ : state) {
        model.reset();
        QApplication::processEvents();
    }
    if (model.rowCount() != kItems)
        state.SkipWithError("the model does not hold every item");
}

BENCHMARK(BM_FilterChangeArrangesAndResets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_SearchChangeArrangesAndResets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_RearrangementSortsAndResets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_BareModelReset)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);

} // namespace

int main(int argc, char** argv)
{
    bench::drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    context();
    bench::FigureReporter reporter;
    std::printf("\n%d items\n", kItems);
    const struct
    {
        const char* what;
        const char* function;
        double limit;
    } figures[] = {
        {"filter change: arrange + reset", "BM_FilterChangeArrangesAndResets", 0.1},
        {"search change: arrange + reset", "BM_SearchChangeArrangesAndResets", 0.03},
        {"rearrangement: sort + reset", "BM_RearrangementSortsAndResets", 0.1},
    };
    bench::Turns turns(reporter, bench::kRounds);
    std::vector<size_t> added;
    for (const auto& figure : figures)
        added.push_back(turns.add(figure.function, {"BM_BareModelReset"}));
    turns.run();
    bench::Verdicts verdicts("widgets_bench");
    for (size_t f = 0; f < std::size(figures); ++f)
        verdicts.figure(figures[f].what, turns.pairs(added[f]), "bare model reset",
                        bench::Target::atMost(figures[f].limit));
    benchmark::Shutdown();
    return verdicts.exitCode();
}
