// The quadrant tables of the main window on a project of 100,000 items, the first quadrant holding
// 20,000 of them, each beside a bare baseline of the same rows, the two measured in turns:
//   - the first paint of the four tables: their models reset from the arranged lists and the first
//     page of each drawn by the item cell, beside four bare models reset from prepared arrays of the
//     same rows and painted by the plain delegate;
//   - selecting the project again until its four tables are painted: the tables keep the
//     arrangements of the projects they showed, so this resets the four models from what was kept;
//     beside the same bare resets, and beside a bare pass over the project's items that reads each
//     one's quadrant (the least any arrangement must do);
//   - arranging it anew (its order changed: the tables keep nothing, the window still has the
//     records of its items' numbers), which orders and filters the 100,000 items, beside the same
//     two baselines;
//   - selecting it after one of its items changed while it was not shown (the tables keep nothing,
//     the records follow the change), beside the same two baselines;
//   - its first show since the start: a window started anew on the same store, showing a small
//     project until its start has settled and the window has been idle a while, then showing the
//     large one, beside the same bare resets; and the longest turn of the event loop that making
//     the records of the projects' items in idle time took meanwhile, or in the starts of the
//     window on the large project that the other benchmarks use, in processor time;
//   - a scroll of one page in the 20,000-item quadrant, beside the same scroll of the bare table;
//   - the repaint after one item changes in the store, beside a bare model reset of the 20,000
//     rows and its page.
// Targets: the first paint, the selections and the first show at most 3 times the bare resets, a
// one-item change at most 1 ms, a turn spent on the records at most a frame (16 ms).
// Figures are processor time, which a machine busy with other work disturbs less than wall time.
#include "BenchSupport.h"

#include "model/MyDocument.h"
#include "model/ItemTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/Clock.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "tests/support/WindowPartStandIns.h"
#include "ui/lists/MyMovableButton.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectItemIndex.h"
#include "ui/lists/ProjectViewController.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/FontTier.h"
#include "ui/main/InterfaceValueTransformers.h"
#include "ui/main/MainWindowController.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kProjectItems = 100000;
constexpr std::array<int, 4> kQuadrantItems{20000, 30000, 30000, 20000};
constexpr int kChangedRow = 5;

// No question may hold the window up.
class FirstButtonAlerts : public AlertPresenter
{
protected:
    AlertAnswer present(const Alert& alert) override { return {kFirstButton, alert.accessoryText.value_or(QString())}; }
    void presentSheet(const Alert& alert, QWidget*, std::function<void(const AlertAnswer&)> done) override
    {
        done(present(alert));
    }
};

// How long a window's start is given to settle: its own delays, and the records of the projects'
// items that it makes in idle time.
constexpr qint64 kSettlingMs = 1500;

// The turns of the event loop spent making the records of projects' items in idle time.
struct RecordTurns
{
    bool timing = false;
    int count = 0;
    double longestMs = 0; // in the main thread's processor time, which other work does not stretch
};
RecordTurns g_recordTurns;

// Runs the event loop while a window's start settles, so that what the start leaves for later
// falls into no benchmark's time; the turns it spends on the records are timed.
void letTheStartSettle()
{
    QElapsedTimer settling;
    settling.start();
    g_recordTurns.timing = true;
    while (settling.elapsed() < kSettlingMs)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    g_recordTurns.timing = false;
}

// The window on a store of one project of 100,000 items, showing it in its quadrant tables.
struct Program
{
    Program()
    {
        defaults.setValue(QStringLiteral("FONT_TIER"), 3);
        defaults.setValue(MainWindowController::kAddedMyProject, true);
        project = document.newProject();
        project->setName(QStringLiteral("Large"));
        project->setState(0);
        project->setTextFirstQuadrant(QStringLiteral("Do Now"));
        project->setTextSecondQuadrant(QStringLiteral("Do Later"));
        project->setTextThirdQuadrant(QStringLiteral("Delegate"));
        project->setTextFourthQuadrant(QStringLiteral("Postpone"));
        project->setColorFirstQuadrant(QStringLiteral("{0.360, 0.644, 0.751, 1.000}"));
        ObjectContext& context = *document.managedObjectContext();
        std::vector<ItemTag*> tags;
        int n = 0;
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            for (int row = 0; row < kQuadrantItems[size_t(quadrant)]; ++row, ++n) {
                auto* item = context.insert<TODOItem>();
                item->setName(QStringLiteral("Item number %1 with a title of ordinary length").arg(n));
                if (n % 3 == 0)
                    item->setDescriptionText(QStringLiteral("Notes of the item, a line or two of text."));
                item->setQuadrant(quadrant);
                item->setIndex(kProjectItems - n);
                item->setState(n % 7 == 0 ? 1 : 0);
                item->setCompletionPercentage((n % 5) * 25);
                item->setIcon(n % 4 == 0 ? QStringLiteral("green_filecabinet128.png") : QString());
                if (n % 2 == 0)
                    item->setPrimitiveDueDate(QDateTime::currentDateTime().addSecs(n * 60));
                if (n % 5 == 1) {
                    if (tags.size() < 3)
                        tags.push_back(document.newTagWithName(QStringLiteral("tag %1").arg(tags.size()), item));
                    else
                        item->addTagsObject(tags[size_t(n % 3)]);
                }
                item->setOwnerUsername(QStringLiteral("ann@example.com"));
                item->setList(project);
                if (!changedItem)
                    changedItem = item;
            }
        }
        context.processPendingChanges();

        account.setMoc(&context);
        rest.setAccountManager(&account);
        rest.configureWithDataModel(&document);
        sources = std::make_shared<InterfaceValueTransformers::Sources>();
        InterfaceValueTransformers::registerAll(ValueTransformerRegistry::shared(), sources);
        window = startWindow(tables);
        letTheStartSettle();
    }

    // A window on the store, shown, whose quadrants are put in `madeTables`; what its start queued has
    // not run yet.
    MainWindowController* startWindow(QuadrantTables*& madeTables, TODOList* selected = nullptr)
    {
        MainWindowController::Services services;
        services.document = &document;
        services.rest = &rest;
        services.account = &account;
        services.defaults = &defaults;
        services.alerts = &alerts;
        services.scheduler = &Scheduler::system();
        MainWindowParts parts;
        parts.projectList = [](MainWindowController& owner) { return new NSTableProjects(owner, {}); };
        parts.projectInspector = [](MainWindowController& owner) -> ProjectInspector* {
            return new ProjectViewController(owner, static_cast<NSTableProjects&>(owner.projectList()), {});
        };
        parts.quadrants = [&madeTables](MainWindowController& owner) {
            QuadrantTables::Services tableServices;
            tableServices.window = &owner;
            madeTables = new QuadrantTables(tableServices);
            return madeTables;
        };
        MainWindowController* made = MainWindowController::create(services, withStandIns(std::move(parts)));
        sources->window = made;
        // Edits are not marked for sending here: only the tables' own work is measured.
        made->disableUndoRegistration();
        if (selected)
            made->selectProject(selected);
        made->resize(1400, 900);
        made->show();
        return made;
    }

    QuadrantView& firstTable() const { return *tables->table(0); }

    UserDefaults defaults{bench::filePath(QStringLiteral("quadrants.ini"))};
    MyDocument document{bench::filePath(QStringLiteral("quadrants.sqlite"))};
    QXRestManager rest{Clock::system()};
    AccountManager account{&rest};
    FirstButtonAlerts alerts;
    std::shared_ptr<InterfaceValueTransformers::Sources> sources;
    TODOList* project = nullptr;
    TODOList* small = nullptr; // the project a window's first show starts on
    TODOItem* changedItem = nullptr; // changed between selections, so the tables keep nothing of the project
    QuadrantTables* tables = nullptr;
    MainWindowController* window = nullptr;
};

std::unique_ptr<Program> g_program;

double threadProcessorMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!g_recordTurns.timing || !qobject_cast<ProjectItemIndex*>(receiver))
            return QApplication::notify(receiver, event);
        const double start = threadProcessorMs();
        const bool handled = QApplication::notify(receiver, event);
        ++g_recordTurns.count;
        g_recordTurns.longestMs = std::max(g_recordTurns.longestMs, threadProcessorMs() - start);
        return handled;
    }
};

Program& program()
{
    if (!g_program)
        g_program = std::make_unique<Program>();
    return *g_program;
}

QVariant nameOf(const ManagedObject& object, int role)
{
    return role == Qt::DisplayRole ? object.value(QStringLiteral("name")) : QVariant();
}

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

// Four plain tables of the quadrants' sizes over the quadrants' rows, as prepared arrays.
struct BareQuadrants
{
    BareQuadrants()
    {
        Program& shown = program();
        container.resize(shown.tables->widget()->size());
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            QuadrantView& table = *shown.tables->table(quadrant);
            models[size_t(quadrant)] = std::make_unique<BareModel>(table.itemsArrayController().arrangedObjects());
            auto* view = new QTableView(&container);
            view->setModel(models[size_t(quadrant)].get());
            view->setShowGrid(false);
            view->horizontalHeader()->hide();
            view->verticalHeader()->hide();
            view->horizontalHeader()->setStretchLastSection(true);
            FontTier::followRowHeight(*view, &shown.defaults);
            view->setGeometry(table.area()->geometry());
            views[size_t(quadrant)] = view;
        }
        container.show();
        QApplication::processEvents();
    }
    void resetAndPaint()
    {
        for (auto& model : models)
            model->reset();
        container.repaint();
    }

    QWidget container;
    std::array<std::unique_ptr<BareModel>, 4> models;
    std::array<QTableView*, 4> views{};
};

std::unique_ptr<BareQuadrants> g_bare;

BareQuadrants& bare()
{
    if (!g_bare)
        g_bare = std::make_unique<BareQuadrants>();
    return *g_bare;
}

void BM_QuadrantsFirstPaint(benchmark::State& state)
{
    Program& shown = program();
    QWidget& quadrants = *shown.tables->widget();
    for (auto _ : state) {
        // Each table's model resets from its arranged list, as after an arrangement.
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            ArrayController& items = shown.tables->table(quadrant)->itemsArrayController();
            Q_EMIT items.aboutToRearrange();
            Q_EMIT items.rearranged();
        }
        quadrants.repaint();
    }
}

void BM_QuadrantsSelectProjectToPaint(benchmark::State& state)
{
    Program& shown = program();
    QWidget& quadrants = *shown.tables->widget();
    for (auto _ : state) {
        state.PauseTiming();
        shown.tables->setProject(nullptr);
        quadrants.repaint();
        state.ResumeTiming();
        shown.tables->setProject(shown.project);
        quadrants.repaint();
    }
    state.counters["first quadrant rows"] = double(shown.firstTable().itemsArrayController().count());
}

// Shows the project once its tables have kept nothing; with `itemChanged` one of its items changes
// first, which the records of its items' numbers take in.
void selectProjectAnewToPaint(benchmark::State& state, bool itemChanged)
{
    Program& shown = program();
    QWidget& quadrants = *shown.tables->widget();
    qint64 shift = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // What the window leaves until after a paint is done, as between a person's two clicks: the
        // records of the project's items' numbers are made then.
        QApplication::processEvents();
        shown.tables->setProject(nullptr);
        // The order set anew drops what the tables kept.
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            ArrayController& items = shown.tables->table(quadrant)->itemsArrayController();
            items.setSortDescriptors(QList<SortDescriptor>(items.sortDescriptors()));
        }
        if (itemChanged) {
            TODOItem& item = *shown.changedItem;
            item.setPrimitiveDueDate(item.dueDate().addSecs(shift));
            shift = -shift;
            shown.document.managedObjectContext()->processPendingChanges();
        }
        quadrants.repaint();
        state.ResumeTiming();
        shown.tables->setProject(shown.project);
        quadrants.repaint();
    }
}

void BM_QuadrantsArrangeProjectAnewToPaint(benchmark::State& state)
{
    selectProjectAnewToPaint(state, false);
}

void BM_QuadrantsSelectChangedProjectToPaint(benchmark::State& state)
{
    selectProjectAnewToPaint(state, true);
}

// The measured part of a first show, a function of its own for an instruction counter to single out
// (valgrind --tool=callgrind --toggle-collect='*showUntilPainted*').
[[gnu::noinline]] void showUntilPainted(QuadrantTables& tables, TODOList& project)
{
    tables.setProject(&project);
    tables.widget()->repaint();
}

// Starts a window anew on a small project, lets its start settle and the window idle as a person
// would before a click, then shows the large project for the first time since that start. The
// program has one main window: the one the other benchmarks use is closed meanwhile and started
// again, on the large project, at the end.
void BM_QuadrantsFirstShowSinceTheStart(benchmark::State& state)
{
    Program& shown = program();
    // Made once: each turn of this benchmark starts on the same small project.
    if (!shown.small) {
        shown.small = shown.document.newProject();
        shown.small->setName(QStringLiteral("Small"));
        shown.small->setState(0);
        // First in the project list, whose first row a start shows: the large project is shown in no
        // window before the measured show.
        shown.small->setIndex(shown.project->index() + 1);
        for (int n = 0; n < 10; ++n)
            shown.document.newItemForProject(shown.small, QStringLiteral("Small item %1").arg(n), n % 4);
        shown.document.managedObjectContext()->processPendingChanges();
    }
    TODOList* small = shown.small;
    const auto close = [&shown](MainWindowController* window) {
        shown.sources->window = nullptr;
        delete window;
        QApplication::processEvents();
    };
    close(shown.window);
    const int turnsAtStart = g_recordTurns.count;
    constexpr qint64 kQuietMs = 250;
    for (auto _ : state) {
        state.PauseTiming();
        QuadrantTables* tables = nullptr;
        MainWindowController* window = shown.startWindow(tables, small);
        // Settled once the start's own delays have passed and no records were made for a while
        // (which a slower run, as under an instruction counter, takes longer to reach).
        QElapsedTimer settling;
        settling.start();
        g_recordTurns.timing = true;
        int turnsBefore = -1;
        while (settling.elapsed() < kSettlingMs || turnsBefore != g_recordTurns.count) {
            turnsBefore = g_recordTurns.count;
            QElapsedTimer quiet;
            quiet.start();
            while (quiet.elapsed() < kQuietMs)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        g_recordTurns.timing = false;
        state.ResumeTiming();
        showUntilPainted(*tables, *shown.project);
        state.PauseTiming();
        const bool listed = tables->rowCount(0) == kQuadrantItems[0];
        close(window);
        state.ResumeTiming();
        if (!listed) {
            state.SkipWithError("the first quadrant does not list its items");
            break;
        }
    }
    state.counters["record turns"] = (g_recordTurns.count - turnsAtStart) / double(state.iterations());
    // The window the other benchmarks use, given the same time to settle.
    shown.window = shown.startWindow(shown.tables, shown.project);
    letTheStartSettle();
    state.counters["longest record turn ms"] = g_recordTurns.longestMs;
}

void BM_BareResetsFirstPaint(benchmark::State& state)
{
    BareQuadrants& tables = bare();
    for (auto _ : state)
        tables.resetAndPaint();
}

void BM_BarePassOverTheProjectsItems(benchmark::State& state)
{
    Program& shown = program();
    const int quadrantAttribute = TODOItem::quadrantAttribute;
    for (auto _ : state) {
        std::array<int, 4> counts{};
        for (ManagedObject* object : shown.project->objectsAt(TODOList::containsRelationship))
            ++counts[size_t(object->integerAt(quadrantAttribute)) & 3];
        benchmark::DoNotOptimize(counts);
    }
}

// One page down, and back to the top after the last.
void scrollAPage(QTableView& view)
{
    QScrollBar& bar = *view.verticalScrollBar();
    bar.setValue(bar.value() + bar.pageStep() > bar.maximum() ? 0 : bar.value() + bar.pageStep());
    view.viewport()->repaint();
}

void BM_QuadrantScrollsAPage(benchmark::State& state)
{
    QuadrantView& table = program().firstTable();
    for (auto _ : state)
        scrollAPage(table);
}

void BM_BareTableScrollsAPage(benchmark::State& state)
{
    QTableView& table = *bare().views[0];
    for (auto _ : state)
        scrollAPage(table);
}

void BM_QuadrantRepaintsAfterOneItemChanges(benchmark::State& state)
{
    Program& shown = program();
    QuadrantView& table = shown.firstTable();
    table.scrollToTop();
    auto* item = static_cast<TODOItem*>(table.itemsArrayController().objectAt(kChangedRow));
    const QString names[] = {QStringLiteral("Renamed once"), QStringLiteral("Renamed twice")};
    int turn = 0;
    // Untimed: what the benchmarks before this one left for the event loop (a project shown anew
    // makes its records in idle time) would otherwise fall into the first change's repaint.
    item->setName(names[turn++ % 2]);
    shown.document.managedObjectContext()->processPendingChanges();
    QApplication::processEvents();
    for (auto _ : state) {
        item->setName(names[turn++ % 2]);
        // The store's change notice reaches the four tables, and the dirty row is painted.
        shown.document.managedObjectContext()->processPendingChanges();
        QApplication::processEvents();
    }
}

void BM_BareModelResetPaintsAPage(benchmark::State& state)
{
    BareQuadrants& tables = bare();
    for (auto _ : state) {
        tables.models[0]->reset();
        tables.views[0]->viewport()->repaint();
    }
}

// Short turns, each measured beside its baseline several times (bench::Turns).
BENCHMARK(BM_QuadrantsFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_BareResetsFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_QuadrantsSelectProjectToPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_QuadrantsArrangeProjectAnewToPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_QuadrantsSelectChangedProjectToPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_BarePassOverTheProjectsItems)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_QuadrantScrollsAPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_BareTableScrollsAPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_QuadrantRepaintsAfterOneItemChanges)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_BareModelResetPaintsAPage)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.25);
BENCHMARK(BM_QuadrantsFirstShowSinceTheStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    bench::drawOffscreenUnlessTold();
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    program();
    bare();
    bench::FigureReporter reporter(bench::FigureReporter::Clock::Processor);
    const char* const bareResets = "bare resets + paint";
    const char* const barePass = "bare pass over the items";
    const bench::PairedFigure figures[] = {
        {"first paint of the four tables", "BM_QuadrantsFirstPaint", bareResets, "BM_BareResetsFirstPaint",
         bench::Target::times(3)},
        {"project selected again until painted", "BM_QuadrantsSelectProjectToPaint", bareResets,
         "BM_BareResetsFirstPaint", bench::Target::times(3)},
        {"project selected again until painted", "BM_QuadrantsSelectProjectToPaint", barePass,
         "BM_BarePassOverTheProjectsItems", bench::Target::none()},
        {"project arranged anew until painted", "BM_QuadrantsArrangeProjectAnewToPaint", bareResets,
         "BM_BareResetsFirstPaint", bench::Target::times(3)},
        {"project arranged anew until painted", "BM_QuadrantsArrangeProjectAnewToPaint", barePass,
         "BM_BarePassOverTheProjectsItems", bench::Target::none()},
        // A project whose item changed meanwhile is held to the same target as one shown again.
        {"project selected after an item changed", "BM_QuadrantsSelectChangedProjectToPaint", bareResets,
         "BM_BareResetsFirstPaint", bench::Target::times(3)},
        {"project selected after an item changed", "BM_QuadrantsSelectChangedProjectToPaint", barePass,
         "BM_BarePassOverTheProjectsItems", bench::Target::none()},
        {"a page scrolled", "BM_QuadrantScrollsAPage", "bare table scroll", "BM_BareTableScrollsAPage",
         bench::Target::none()},
        {"one item changed, its row repainted", "BM_QuadrantRepaintsAfterOneItemChanges", "bare reset + page",
         "BM_BareModelResetPaintsAPage", bench::Target::atMost(1e-3)},
    };
    bench::Turns turns(reporter, bench::kRounds);
    std::vector<size_t> added;
    for (const auto& figure : figures)
        added.push_back(turns.add(figure.measured, {figure.baseline}));
    turns.run();
    // The first shows take their turns after all the others: each starts the window anew, which the
    // other figures must not measure.
    bench::Turns firstShowTurns(reporter, bench::kRounds);
    const size_t firstShow = firstShowTurns.add("BM_QuadrantsFirstShowSinceTheStart", {"BM_BareResetsFirstPaint"});
    firstShowTurns.run();
    std::printf("\n%d items in the project, %d in the first quadrant, font tier 3\n", kProjectItems, kQuadrantItems[0]);
    bench::Verdicts verdicts("quadrants_bench");
    for (size_t f = 0; f < std::size(figures); ++f)
        verdicts.figure(figures[f].what, turns.pairs(added[f]), figures[f].baselineName, figures[f].target);
    verdicts.figure("a project's first show since the start", firstShowTurns.pairs(firstShow), bareResets,
                    bench::Target::times(3));
    const bool recordsMade = g_recordTurns.count > 0;
    verdicts.figure("longest turn making records in idle time",
                    recordsMade ? std::optional<double>(g_recordTurns.longestMs / 1e3) : std::nullopt, "", std::nullopt,
                    bench::Target::atMost(16e-3), bench::Unit::Seconds,
                    std::to_string(g_recordTurns.count) + " turns in the window starts");
    benchmark::Shutdown();
    g_bare.reset();
    g_program.reset();
    return verdicts.exitCode();
}
