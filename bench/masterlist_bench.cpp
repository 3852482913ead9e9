// The master list on a store of 100,000 items in 500 projects, each figure beside a bare in-memory
// scan of the same items, the two measured in turns:
//   - arranging: the rows of "All Quadrants" built anew, as opening the list or changing its mode
//     does: the items gathered per project in the project list's order, narrowed by the item
//     filter's predicate (open items, a time range on the last change), put in the filter's order
//     (the manual order) and handed to the array controller with a table model on it;
//   - a knob of the date-range slider moved one stop with the keyboard (between "Past" and
//     "-1 year"): the range reports, the filter announces, the list takes the new predicate and
//     arranges its rows anew.
// Both are measured again with the master list's table open on the rows (its row cell, fixed row
// heights, shown and laid out and painted after each change), which is what opening the list in the
// window adds to the rows themselves.
// The bare scan walks the same projects' items, tests the same state and time bound through the
// items' own accessors and orders the ones it keeps by the same keys read straight from the
// items. Target: at most 2.5 times the bare scan.
#include "BenchSupport.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/Clock.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayTableModel.h"
#include "platform/widgets/DialogAlertPresenter.h"
#include "platform/widgets/DoubleSlider.h"
#include "ui/item/AdvancedFilterView.h"
#include "ui/item/AdvancedFilterViewController.h"
#include "ui/lists/DataHelper.h"
#include "ui/lists/DateRangeSliderView.h"
#include "ui/lists/ItemMainTableCellView.h"
#include "ui/lists/MasterListDataSource.h"
#include "ui/main/FontTier.h"
#include "ui/main/MainWindowState.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kDaysOfChanges = 730; // the items' last changes spread over two years

ObjectContext& context()
{
    static const std::unique_ptr<ObjectContext> loaded = [] {
        const double now = double(QDateTime::currentSecsSinceEpoch());
        return bench::openWrittenStore(bench::filePath(QStringLiteral("masterlist.sqlite")), [](TODOList&, int) {},
                                       [now](TODOItem& item, int n) {
                                           item.setLastModifiedTimestamp(now - double(n % kDaysOfChanges) * 86400.0 - 3600.0);
                                       });
    }();
    return *loaded;
}

// The project list shows every active project in its manual order.
class ProjectList : public MainWindowState
{
public:
    ProjectList() : m_projects(DataHelper::getTODOLists(&context())) {}
    TODOList* selectedProject() const override { return nullptr; }
    int activeQuadrant() const override { return 0; }
    bool isFiltering() const override { return false; }
    bool isShowingArchived() const override { return false; }
    QList<TODOList*> arrangedProjects() const override { return m_projects; }
    QList<TODOList*> getAllProjects() const override { return m_projects; }

private:
    QList<TODOList*> m_projects;
};

// The cleared item filter (open items, the time range on the last change, the manual order) and
// the master list in "All Quadrants", one list, following the filter as its view does.
struct MasterList
{
    MasterList()
        : defaults(bench::filePath(QStringLiteral("masterlist-defaults.ini"))), alerts(&defaults),
          filter(services()), rows(&context(), projects, defaults, Clock::system()), model(rows)
    {
        filter.setSearchField(&searchField);
        filter.reset();
        QObject::connect(&filter, &ItemFilter::filtersChanged, &rows, [this] {
            rows.setCustomFilterPredicate(filter.userFilterPredicate());
            rows.setDataForMode(rows.viewMode());
        });
        rows.setCustomFilterPredicate(filter.userFilterPredicate());
        rows.setCustomSortDescriptors(filter.sortDescriptors());
        rows.setViewMode(MasterListDataSource::AllQuadrants);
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
    AdvancedFilterViewController filter;
    ProjectList projects;
    MasterListDataSource rows;
    ArrayTableModel model;
};

// The master list with its table open, set up as the window's master list sets up its own.
struct MasterListWithTable : MasterList
{
    MasterListWithTable() : cell(cellSources(defaults))
    {
        // The one column of the list's rows: the cell draws the row's object.
        model.addColumn({QStringLiteral("MainCell"),
                         [](const ManagedObject& object, int role) -> QVariant {
                             if (role != Qt::DisplayRole)
                                 return {};
                             return MasterListDataSource::isProjectRow(&object)
                                 ? static_cast<const TODOList&>(object).name()
                                 : static_cast<const TODOItem&>(object).name();
                         },
                         {},
                         {}});
        table.setModel(&model);
        table.setSelectionModel(model.selectionModel());
        table.setItemDelegate(&cell);
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.setSelectionMode(QAbstractItemView::ExtendedSelection);
        table.setShowGrid(false);
        table.setWordWrap(false);
        table.horizontalHeader()->hide();
        table.verticalHeader()->hide();
        table.horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        FontTier::followRowHeight(table, &defaults);
        table.resize(800, 600);
        table.show();
        QApplication::processEvents();
    }
    static ItemCustomCell::Sources cellSources(UserDefaults& defaults)
    {
        ItemCustomCell::Sources sources;
        sources.defaults = &defaults;
        return sources;
    }
    // What a change of the rows brings about in the open table: layout and a paint.
    void showChanges()
    {
        table.viewport()->repaint();
        QApplication::processEvents();
    }

    ItemMainTableCellView cell;
    QTableView table;
};

// What the bare scan orders by, read once per kept item.
struct Row
{
    int state;
    int index;
    double created;
    const TODOItem* item;
};

// The open items of the projects changed since `since` (no bound when 0), in the manual order.
std::vector<Row> bareScan(const QList<TODOList*>& projects, double since)
{
    std::vector<Row> kept;
    kept.reserve(context().objectsOfEntity(TODOItem::entityName()).size());
    for (const TODOList* project : projects) {
        for (const ManagedObject* object : project->objectsAt(TODOList::containsRelationship)) {
            const auto* item = static_cast<const TODOItem*>(object);
            if (item->state() != 0 || (since > 0 && item->lastModifiedTimestamp() < since))
                continue;
            kept.push_back({item->state(), item->index(), item->doubleAt(TODOItem::creationDateAttribute), item});
        }
    }
    std::sort(kept.begin(), kept.end(), [](const Row& a, const Row& b) {
        if (a.state != b.state)
            return a.state < b.state;
        if (a.index != b.index)
            return a.index > b.index;
        return a.created > b.created;
    });
    return kept;
}

void BM_ArrangeTheMasterList(benchmark::State& state)
{
    MasterList list;
    qsizetype rows = 0;
    for (auto _ : state) {
        list.rows.setDataForMode(MasterListDataSource::AllQuadrants);
        rows += list.model.rowCount();
    }
    if (rows == 0)
        state.SkipWithError("the master list has no rows");
}

void BM_OpenTheMasterListView(benchmark::State& state)
{
    MasterListWithTable list;
    qsizetype rows = 0;
    for (auto _ : state) {
        // As showing the list does: the filter and the order taken, the rows built, the table shown.
        list.rows.setCustomFilterPredicate(list.filter.userFilterPredicate());
        list.rows.setCustomSortDescriptors(list.filter.sortDescriptors());
        list.rows.setViewMode(MasterListDataSource::AllQuadrants);
        list.showChanges();
        rows += list.table.model()->rowCount();
    }
    if (rows == 0)
        state.SkipWithError("the master list has no rows");
}

void BM_BareScanOfTheItems(benchmark::State& state)
{
    const ProjectList projects;
    qsizetype kept = 0;
    for (auto _ : state)
        kept += qsizetype(bareScan(projects.arrangedProjects(), 0).size());
    if (kept == 0)
        state.SkipWithError("the scan kept no item");
}

void BM_MoveASliderKnobOneStop(benchmark::State& state)
{
    MasterList list;
    DoubleSlider* slider = list.filter.view().dateRangeSlider()->slider();
    int turn = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        QKeyEvent step(QEvent::KeyPress, turn++ % 2 == 0 ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(slider, &step);
        rows += list.model.rowCount();
    }
    if (rows == 0 || slider->lowValue() > 1)
        state.SkipWithError("the knob did not move as planned");
}

void BM_MoveASliderKnobOneStopWithTheView(benchmark::State& state)
{
    MasterListWithTable list;
    DoubleSlider* slider = list.filter.view().dateRangeSlider()->slider();
    int turn = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        QKeyEvent step(QEvent::KeyPress, turn++ % 2 == 0 ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(slider, &step);
        list.showChanges();
        rows += list.table.model()->rowCount();
    }
    if (rows == 0 || slider->lowValue() > 1)
        state.SkipWithError("the knob did not move as planned");
}

void BM_BareScanWithTheTimeBound(benchmark::State& state)
{
    const ProjectList projects;
    const double yearAgo = double(QDateTime::currentDateTime().date().addDays(-365).startOfDay().toSecsSinceEpoch());
    int turn = 0;
    qsizetype kept = 0;
    for (auto _ : state)
        kept += qsizetype(bareScan(projects.arrangedProjects(), turn++ % 2 == 0 ? yearAgo : 0).size());
    if (kept == 0)
        state.SkipWithError("the scan kept no item");
}

BENCHMARK(BM_ArrangeTheMasterList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_BareScanOfTheItems)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_MoveASliderKnobOneStop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_OpenTheMasterListView)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_MoveASliderKnobOneStopWithTheView)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_BareScanWithTheTimeBound)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);

} // namespace

int main(int argc, char** argv)
{
    bench::drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    context();
    bench::FigureReporter reporter;
    std::printf("\n%d items in %d projects\n", bench::kStoreItems, bench::kStoreProjects);
    const struct
    {
        const char* what;
        const char* measured;
        const char* bare;
    } figures[] = {
        {"arranging the master list", "BM_ArrangeTheMasterList", "BM_BareScanOfTheItems"},
        {"a slider knob moved one stop", "BM_MoveASliderKnobOneStop", "BM_BareScanWithTheTimeBound"},
        {"opening the master list view", "BM_OpenTheMasterListView", "BM_BareScanOfTheItems"},
        {"a knob moved, the view open", "BM_MoveASliderKnobOneStopWithTheView", "BM_BareScanWithTheTimeBound"},
    };
    bench::Turns turns(reporter, bench::kRounds);
    std::vector<size_t> added;
    for (const auto& figure : figures)
        added.push_back(turns.add(figure.measured, {figure.bare}));
    turns.run();
    bench::Verdicts verdicts("masterlist_bench");
    for (size_t f = 0; f < std::size(figures); ++f)
        verdicts.figure(figures[f].what, turns.pairs(added[f]), "bare scan", bench::Target::times(2.5));
    benchmark::Shutdown();
    return verdicts.exitCode();
}
