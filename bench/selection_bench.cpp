// Selecting a project of 5,000 items in a store of 100,000 through the main window until its four
// quadrant lists are filled, beside a bare fetch of the same items in the same run. The window runs
// as the program has it (the item filter and its order, the history, the centre's view switch);
// its quadrant part fetches the project's items once, hands each quadrant list its quadrant's
// items, which it arranges under the window's filter and order, and the four list views take the
// rows. The bare fetch gets the same items and arranges them by hand: the open ones of each
// quadrant, highest index first, through the items' own accessors. The two are measured in turns.
// Target: the selection at most 2 times the bare fetch.
#include "BenchSupport.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/Clock.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ArrayTableModel.h"
#include "platform/widgets/DialogAlertPresenter.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "tests/support/WindowPartStandIns.h"
#include "ui/item/AdvancedFilterViewController.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectViewController.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/QuadrantsView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QPointer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The total after merging, not a count handed to the writer: writeStore() derives from it how many
// projects to fold together, and the bare fetch checks its result against it.
constexpr int kBigProjectItems = 5000;

QString storePath()
{
    return bench::filePath(QStringLiteral("selection.sqlite"));
}

// The store of 100,000 items, with the items of the first 25 projects moved into the first one.
void writeStore()
{
    // Items per project come first, then how many such projects make up the big one. At 200 items
    // each, 5000 / 200 gives 25. Both divisions are integer ones, so the sizes must divide evenly
    // for the total to come out exact.
    const int projectsMerged = kBigProjectItems / (bench::kStoreItems / bench::kStoreProjects);
    bench::writeStore(storePath(), [](TODOList&, int) {}, [](TODOItem&, int) {});
    // This document lives only inside this function, so it is closed again before Program opens
    // the same path.
    MyDocument document(storePath());
    ObjectContext* context = document.managedObjectContext();
    TODOList* big = TODOList::findWithID(1000, context);
    // Starts at 1 because project 1000 is the target and already holds its own share. With 25
    // projects merged, the items of 1001 to 1024 move over.
    for (int p = 1; p < projectsMerged; ++p)
        for (TODOItem* item : TODOList::findWithID(1000 + p, context)->contains())
            item->setList(big);
    // The moves exist only in the context until this save. Without it the benchmark would open a
    // store whose first project still has its original size, so a failure ends the run.
    if (!document.saveContext()) {
        std::fprintf(stderr, "cannot save the store\n");
        std::exit(1);
    }
}

// Four quadrant lists on one fetch of the project's items, each shown by a list view.
class QuadrantLists final : public QuadrantsView
{
public:
    explicit QuadrantLists(MyDocument& document) : m_document(document), m_widget(new QWidget)
    {
        auto* layout = new QHBoxLayout(m_widget);
        for (std::size_t quadrant = 0; quadrant < 4; ++quadrant) {
            // Controllers and models are children of this object and go with it, while the views
            // belong to the widget's tree.
            m_lists[quadrant] = new ArrayController(this);
            auto* model = new ArrayTableModel(*m_lists[quadrant], this);
            // The cast is unchecked. It holds because setProject() puts nothing but fetched items
            // of a project into these controllers.
            model->addColumn({QStringLiteral("Name"),
                              [](const ManagedObject& object, int role) -> QVariant {
                                  return role == Qt::DisplayRole ? static_cast<const TODOItem&>(object).name() : QVariant();
                              },
                              {},
                              {}});
            auto* view = new QListView;
            // Lets the view take one row's size for all of them instead of measuring thousands of
            // rows at layout.
            view->setUniformItemSizes(true);
            view->setModel(model);
            layout->addWidget(view);
        }
    }
    ~QuadrantLists() override
    {
        // The QPointer turns null if the window has already deleted the widget, and a widget with
        // a parent is left for that parent to delete. Only one that was never placed in a window
        // is deleted here.
        if (m_widget && !m_widget->parent())
            delete m_widget;
    }

    QWidget* widget() override { return m_widget; }
    void setProject(TODOList* project) override
    {
        // Items are sorted into buckets after a single fetch, so the store is asked once and not
        // four times. Quadrant numbers outside 0 to 3 are clamped: -1 lands in list 0 and 7 in
        // list 3, which keeps the array index in range.
        std::array<QList<ManagedObject*>, 4> byQuadrant;
        if (project)
            for (ManagedObject* object :
                 m_document.managedObjectContext()->fetch(MyDocument::fetchRequestOfItemsInProject(project, Predicate())))
                byQuadrant[std::size_t(std::clamp(static_cast<TODOItem*>(object)->quadrant(), 0, 3))].append(object);
        // Each list is set even when its bucket is empty, so a null project or an unused quadrant
        // clears the rows of the previous selection.
        for (std::size_t quadrant = 0; quadrant < 4; ++quadrant)
            m_lists[quadrant]->setContent(byQuadrant[quadrant]);
    }
    ArrayController* controllerForQuadrant(int quadrant) override
    {
        return quadrant >= 0 && quadrant <= 3 ? m_lists[std::size_t(quadrant)] : nullptr;
    }
    void focusQuadrant(int) override {}
    void scrollRowToVisible(int, int) override {}
    void moveCentreHandleTo(double, double) override {}

private:
    MyDocument& m_document;
    QPointer<QWidget> m_widget;
    std::array<ArrayController*, 4> m_lists{};
};

struct Program
{
    Program()
        : document(storePath()), defaults(bench::filePath(QStringLiteral("selection-defaults.ini"))), alerts(&defaults),
          rest(Clock::system()), account(&rest)
    {
        // Preferences are written before the window and the filter are created, since both are
        // handed this same object.
        defaults.setValue(MainWindowController::kAddedMyProject, true);
        // The filter of a first start: open items.
        defaults.setValue(ItemFilter::kItemFilterState, 1);
        // The two need each other: account is constructed with rest, so rest can be told of
        // account only now.
        rest.setAccountManager(&account);
        account.setMoc(document.managedObjectContext());
        rest.configureWithDataModel(&document);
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
            // The cast relies on the projectList factory above, which makes an NSTableProjects.
            return new ProjectViewController(owner, static_cast<NSTableProjects&>(owner.projectList()), {});
        };
        parts.quadrants = [this](MainWindowController&) { return new QuadrantLists(document); };
        parts.itemFilter = [this](MainWindowController& made) {
            AdvancedFilterViewController::Services filter;
            filter.defaults = &defaults;
            filter.context = made.managedObjectContext();
            filter.scheduler = &Scheduler::system();
            filter.clock = &Clock::system();
            filter.alerts = &alerts;
            return new AdvancedFilterViewController(filter);
        };
        window = MainWindowController::create(services, withStandIns(std::move(parts)));
        window->show();
        // Handles the events queued by showing the window here, so that they do not fall into the
        // first timed selection.
        QApplication::processEvents();
        big = TODOList::findWithID(1000, document.managedObjectContext());
        // The last project of the store, outside the merged range, so it keeps its original items
        // and differs from the big one.
        small = TODOList::findWithID(1000 + bench::kStoreProjects - 1, document.managedObjectContext());
    }
    // The window goes first, while the services it points to are still alive; the members follow
    // in reverse order of declaration.
    ~Program() { delete window; }

    // Declaration order matters: alerts takes the address of defaults and account that of rest, so
    // each must come after the one it uses.
    MyDocument document;
    UserDefaults defaults;
    DialogAlertPresenter alerts;
    QXRestManager rest;
    AccountManager account;
    MainWindowController* window = nullptr;
    TODOList* big = nullptr;
    TODOList* small = nullptr;
};

Program& program()
{
    // Built on the first call and never deleted, so no destructor of it runs at exit after the
    // QApplication in main() is gone.
    static Program* shared = new Program;
    return *shared;
}

qsizetype listed(MainWindowController& window)
{
    qsizetype rows = 0;
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        rows += window.controllerForQuadrant(quadrant)->count();
    return rows;
}

void BM_SelectAProjectOf5000Items(benchmark::State& state)
{
    Program& running = program();
    qsizetype rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Moving to the small project first makes each timed selection a real change. Its cost and
        // its queued events are dealt with while the clock is stopped.
        running.window->selectProject(running.small);
        QApplication::processEvents();
        state.ResumeTiming();
        running.window->selectProject(running.big);
        // Counting is inside the timed part, so the figure ends only once the four lists have
        // answered for their rows.
        rows = listed(*running.window);
    }
    if (rows == 0)
        state.SkipWithError("the quadrants list nothing");
    state.counters["rows"] = double(rows);
}

void BM_BareFetchOfTheSameItems(benchmark::State& state)
{
    Program& running = program();
    // Built once outside the loop with the same empty predicate that setProject() uses, so both
    // benchmarks fetch the same items and only the fetch is timed.
    const FetchRequest request = MyDocument::fetchRequestOfItemsInProject(running.big, Predicate());
    std::array<std::vector<const TODOItem*>, 4> quadrants;
    qsizetype fetched = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<ManagedObject*> items = running.document.managedObjectContext()->fetch(request);
        fetched = items.size();
        // Clearing keeps the vectors' capacity, so later rounds mostly avoid allocating.
        for (auto& quadrant : quadrants)
            quadrant.clear();
        for (const ManagedObject* object : items) {
            const auto* item = static_cast<const TODOItem*>(object);
            // State 0 is an open item, matching the filter set for the window. The clamp is the
            // same as in setProject(), so an item falls into the same quadrant on both sides.
            if (item->state() == 0)
                quadrants[std::size_t(std::clamp(item->quadrant(), 0, 3))].push_back(item);
        }
        rows = 0;
        for (auto& quadrant : quadrants) {
            // Indexes 3, 7, 5 become 7, 5, 3; items with equal indexes stay in fetch order.
            std::stable_sort(quadrant.begin(), quadrant.end(),
                             [](const TODOItem* a, const TODOItem* b) { return a->index() > b->index(); });
            rows += qsizetype(quadrant.size());
        }
    }
    // Compares all fetched items, open or not, so it catches a merge that went wrong; the rows
    // counter covers just the open ones.
    if (fetched != kBigProjectItems)
        state.SkipWithError("the project does not hold 5,000 items");
    state.counters["rows"] = double(rows);
}

// Wall-clock time is used for both, with at least 0.4 seconds of measuring per run.
BENCHMARK(BM_SelectAProjectOf5000Items)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_BareFetchOfTheSameItems)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);

} // namespace

int main(int argc, char** argv)
{
    // Has to precede the QApplication, which picks its platform plugin when constructed.
    bench::drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The store must be on disk before program() opens it, and calling program() here keeps
    // building the window out of the measurements.
    writeStore();
    program();
    bench::FigureReporter reporter;
    bench::Turns turns(reporter, bench::kRounds);
    // These strings must match the registered function names. The returned index is what later
    // fetches this benchmark's pairs.
    const size_t select = turns.add("BM_SelectAProjectOf5000Items", {"BM_BareFetchOfTheSameItems"});
    turns.run();
    std::printf("\na project of %d items in %d\n", kBigProjectItems, bench::kStoreItems);
    bench::Verdicts verdicts("selection_bench");
    // Judged as a ratio within the same run: if the bare fetch took 10 ms, the selection could
    // take up to 20 ms.
    verdicts.figure("selecting a project", turns.pairs(select), "bare fetch", bench::Target::times(2));
    benchmark::Shutdown();
    return verdicts.exitCode();
}
