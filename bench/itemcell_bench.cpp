// The item row cell on a quadrant of 20,000 items, beside plain baselines of the same rows, each
// measured in turns with the cell:
//   - painting a page of rows with the item cell (picture, title, notes or tags, avatar, marker),
//     beside the same page painted by Qt's plain text delegate, and beside a bare model reset of the
//     20,000 rows that then paints its page;
//   - repainting the one row of an item that changed.
// The tables' own targets (first paint of the four quadrants at most 3x a bare reset, a one-item
// change at most 1 ms) are measured with the tables; these are the cell's share of them.
#include "BenchSupport.h"

#include "model/ItemTag.h"
#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ArrayTableModel.h"
#include "ui/lists/ItemCustomCell.h"
#include "ui/main/FontTier.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kQuadrantItems = 20000;
constexpr int kVisibleHeight = 600;
constexpr int kChangedRow = 5;

UserDefaults& defaults()
{
    static UserDefaults settings(bench::filePath(QStringLiteral("itemcell.ini")));
    return settings;
}

ObjectContext& context()
{
    // Items as a quadrant shows them: some with pictures, progress, tags and an unsent edit.
    static const std::unique_ptr<ObjectContext> loaded = bench::openWrittenStore(
        bench::filePath(QStringLiteral("itemcell.sqlite")), [](TODOList&, int) {}, [](TODOItem& item, int n) {
            static std::vector<ItemTag*> tags;
            if (tags.empty())
                for (const char* name : {"home", "work", "errand"}) {
                    tags.push_back(item.context()->insert<ItemTag>());
                    tags.back()->setName(QLatin1String(name));
                }
            item.setIcon(n % 4 == 0 ? QStringLiteral("green_filecabinet128.png") : QString());
            item.setCompletionPercentage((n % 5) * 25);
            if (n % 5 == 1)
                item.addTagsObject(tags[size_t(n % 3)]);
            item.setEdited_since(n % 11 == 0 ? 1 : 0);
        });
    return *loaded;
}

QList<ManagedObject*> quadrantItems()
{
    const auto& items = context().objectsOfEntity(TODOItem::entityName());
    return QList<ManagedObject*>(items.begin(), items.begin() + kQuadrantItems);
}

QVariant nameOf(const ManagedObject& object, int role)
{
    return role == Qt::DisplayRole ? object.value(QStringLiteral("name")) : QVariant();
}

// A table as the quadrants have it: fixed rows of the font tier, no grid, a page tall.
std::unique_ptr<QTableView> makeView(QAbstractItemModel* model, QAbstractItemDelegate* delegate)
{
    auto view = std::make_unique<QTableView>();
    view->setModel(model);
    if (delegate)
        view->setItemDelegate(delegate);
    view->setShowGrid(false);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    FontTier::followRowHeight(*view, &defaults());
    view->resize(420, kVisibleHeight);
    view->show();
    QApplication::processEvents();
    return view;
}

class ItemRows
{
public:
    ItemRows() : model(controller)
    {
        controller.setContent(quadrantItems());
        model.addColumn({QStringLiteral("Item"), nameOf, {}, {}});
    }
    ArrayController controller;
    ArrayTableModel model;
};

// The same rows in a model that only holds a prepared array and resets.
class BareModel : public QAbstractTableModel
{
public:
    explicit BareModel(QList<ManagedObject*> rows) : m_rows(std::move(rows)) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override { return nameOf(*m_rows[index.row()], role); }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    QList<ManagedObject*> m_rows;
};

void paintPage(benchmark::State& state, QAbstractItemDelegate* delegate)
{
    ItemRows rows;
    auto view = makeView(&rows.model, delegate);
    for (auto _ : state)
        view->viewport()->repaint();
    state.counters["rows"] = double(view->rowAt(kVisibleHeight - 1) + 1);
}

void BM_ItemCellPaintsAPage(benchmark::State& state)
{
    ItemCustomCell::Sources sources;
    sources.defaults = &defaults();
    ItemCustomCell cell(sources);
    paintPage(state, &cell);
}

void BM_PlainDelegatePaintsAPage(benchmark::State& state)
{
    QStyledItemDelegate plain;
    paintPage(state, &plain);
}

void BM_ItemCellRepaintsOneRow(benchmark::State& state)
{
    ItemCustomCell::Sources sources;
    sources.defaults = &defaults();
    ItemCustomCell cell(sources);
    ItemRows rows;
    auto view = makeView(&rows.model, &cell);
    const QRect changed = view->visualRect(rows.model.index(kChangedRow, 0));
    for (auto _ : state)
        view->viewport()->repaint(changed);
}

void BM_BareModelResetPaintsAPage(benchmark::State& state)
{
    BareModel model(quadrantItems());
    auto view = makeView(&model, nullptr);
    for (auto _ : state) {
        model.reset();
        view->viewport()->repaint();
    }
}

BENCHMARK(BM_ItemCellPaintsAPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_PlainDelegatePaintsAPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_BareModelResetPaintsAPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_ItemCellRepaintsOneRow)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.25);

} // namespace

int main(int argc, char** argv)
{
    bench::drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    context();
    defaults().setValue(QStringLiteral("FONT_TIER"), 3);
    defaults().setValue(QStringLiteral("kIsShowingStar"), true);
    bench::FigureReporter reporter;
    bench::Turns turns(reporter, bench::kRounds);
    const size_t besidePlain = turns.add("BM_ItemCellPaintsAPage", {"BM_PlainDelegatePaintsAPage"});
    const size_t besideReset = turns.add("BM_ItemCellPaintsAPage", {"BM_BareModelResetPaintsAPage"});
    const size_t oneRow = turns.add("BM_ItemCellRepaintsOneRow", {"BM_BareModelResetPaintsAPage"});
    turns.run();
    std::printf("\n%d items in the quadrant, a page of %d px at font tier 3\n", kQuadrantItems, kVisibleHeight);
    bench::Verdicts verdicts("itemcell_bench");
    verdicts.figure("page with the item cell", turns.pairs(besidePlain), "plain text delegate", bench::Target::none());
    verdicts.figure("page with the item cell", turns.pairs(besideReset), "bare model reset + page",
                    bench::Target::none());
    verdicts.figure("one changed row repainted by the cell", turns.pairs(oneRow), "bare model reset + page",
                    bench::Target::atMost(1e-3));
    benchmark::Shutdown();
    return verdicts.exitCode();
}
