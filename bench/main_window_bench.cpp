// The main window's share of a start on a store of 100,000 items in 500 projects, beside the
// store's open and load alone in the same run:
//   - from the start of the program's process to the first paint of its main window: the process
//     is this benchmark's own program started again as a child, which runs the shell, the store and
//     the window exactly as the program wires them and reports the first paint;
//   - the open and load of the same store in a child that does nothing else: the same program
//     started the same way, with the same libraries to load, which opens and loads the store and
//     reports it.
// The two children start in turns (bench::Turns), so that what else the machine does meanwhile falls
// on both alike; so does the warm open and load beside a child of its own.
// A child's start is CPU-bound and its time follows the speed of the processor it runs on. On a
// shared virtual machine some processors run at little more than half speed for seconds at a time
// while the host serves other guests, and a child lands on one or another by chance: each child,
// of either kind, takes its time in one of two bands, and a pair whose two children fell in
// different bands gives a ratio far above or far below the others. Such pairs fall on both sides
// alike, so the start's figure takes more pairs than the other figures: enough that its median is
// not moved by how a handful of them fell.
// Target: the start to the first paint at most 1.3 times the start to the store loaded. The open
// and load again and again in this warm process, whose heap and caches are already filled, is
// printed beside them for comparison.
// QUEXEL_START_SPLIT=1 makes each child print on stderr when each stage of its start ended (the
// dynamic loader's work, the application, the launch, the store's load, the window's build, the
// first paint, every widget painted), counted from the moment the benchmark started it, with how
// long its main thread had run on a processor and waited for one by then: a slow stage that ran
// the whole time met a slow processor, one that waited met a busy machine.
#include "BenchSupport.h"

#include "model/DataModel.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentStore.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"
#include "shell/AppDelegate.h"
#include "shell/DocumentStoreOpener.h"
#include "shell/MainWindowWiring.h"
#include "ui/main/MainWindowController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

constexpr int kItems = bench::kStoreItems;
const char* const kChildFlag = "--start-to-first-paint";
const char* const kLoadChildFlag = "--start-to-store-loaded";
// Pairs of the start's figure in one run (see above); each takes about two seconds.
constexpr int kStartRounds = 20;
// Writes a store of other counts where the program looks for it under a home folder, for measuring
// the program's start from outside (tools/start-figures.py).
const char* const kWriteStoreFlag = "--write-store";

QString home()
{
    return bench::filePath(QStringLiteral("home"));
}

ShellEnvironment environmentIn(const QString& folder)
{
    ShellEnvironment environment;
    environment.dataHome = folder + QStringLiteral("/data");
    environment.configHome = folder + QStringLiteral("/config");
    environment.applicationsFolder = folder + QStringLiteral("/data/applications");
    environment.cacheFolder = folder + QStringLiteral("/cache");
    environment.desktopFolder = folder + QStringLiteral("/Desktop");
    environment.homeFolder = folder;
    environment.programPath = folder + QStringLiteral("/quexel");
    // Where the program's standard settings are (the child's XDG_CONFIG_HOME is folder/config).
    environment.defaultsFile = folder + QStringLiteral("/config/Vornhalt/Quexel/defaults.ini");
    return environment;
}

const QString kStoreInDataHome = QStringLiteral("/Vornhalt/Quexel/quexel_2_25.sqlite");

QString storePath()
{
    return environmentIn(home()).dataHome + kStoreInDataHome;
}

// No question may hold the start up: every alert takes its first button.
class FirstButtonAlerts : public AlertPresenter
{
protected:
    AlertAnswer present(const Alert& alert) override { return {kFirstButton, alert.accessoryText.value_or(QString())}; }
    void presentSheet(const Alert& alert, QWidget*, std::function<void(const AlertAnswer&)> done) override
    {
        done(present(alert));
    }
};

// With QUEXEL_START_SPLIT_FROM set to the CLOCK_MONOTONIC nanoseconds at which the process was
// started, the child prints on stderr how long after that start each stage of its start ended, and
// how long its main thread had run and waited to run by then.
class StartSplit
{
public:
    static void mark(const char* stage)
    {
        static const char* const from = std::getenv("QUEXEL_START_SPLIT_FROM");
        if (!from)
            return;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double ms = (double(now.tv_sec) * 1e9 + double(now.tv_nsec) - std::atof(from)) / 1e6;
        // The kernel's own account of this thread: nanoseconds run, then nanoseconds waited to run.
        unsigned long long ran = 0;
        unsigned long long waited = 0;
        if (FILE* account = std::fopen("/proc/thread-self/schedstat", "r")) {
            if (std::fscanf(account, "%llu %llu", &ran, &waited) != 2)
                ran = waited = 0;
            std::fclose(account);
        }
        std::fprintf(stderr, "start split: %8.1f ms  %s (ran %.1f ms, waited %.1f ms)\n", ms, stage, double(ran) / 1e6,
                     double(waited) / 1e6);
    }
};

// Marks the end of the dynamic loader's work: the program's own static objects are made last.
const struct LibrariesLoaded
{
    LibrariesLoaded() { StartSplit::mark("libraries loaded and relocated"); }
} librariesLoaded;

// Prints "painted" once the main window has had its first paint event, then ends the program.
class FirstPaintWatch : public QObject
{
public:
    AppDelegate* delegate = nullptr;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_painted && event->type() == QEvent::Paint && qobject_cast<MainWindowController*>(watched)) {
            m_painted = true;
            StartSplit::mark("first paint of the main window");
            QTimer::singleShot(0, [this] {
                StartSplit::mark("every widget of the window painted");
                std::printf("painted\n");
                std::fflush(stdout);
                if (delegate)
                    delegate->terminate();
            });
        }
        return false;
    }

private:
    bool m_painted = false;
};

// The child: the program's start as app/main.cpp runs it, without the single-instance lock.
int runChild(int argc, char** argv, const QString& folder)
{
    QApplication::setOrganizationName(QStringLiteral("Vornhalt"));
    QApplication::setApplicationName(QStringLiteral("Quexel"));
    QApplication app(argc, argv);
    StartSplit::mark("application made");
    app.setQuitOnLastWindowClosed(false);
    FirstPaintWatch watch;
    app.installEventFilter(&watch);
    const ShellEnvironment environment = environmentIn(folder);
    // One settings file, as in the program: the parts that use the standard settings share it.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    FirstButtonAlerts alerts;
    DocumentStoreOpener store;
    AppDelegate delegate(environment, defaults, store, alerts);
    // The program sets its icon here, which loads the image format plugins before the store's load.
    app.setWindowIcon(QIcon(QStringLiteral(":/quexel/icons/quexel.png")));
    watch.delegate = &delegate;
    QObject::connect(&delegate, &AppDelegate::storeOpened, [] { StartSplit::mark("store opened and loaded"); });
    MainWindowWiring mainWindow(delegate, alerts);
    QObject::connect(&delegate, &AppDelegate::storeOpened, [] { StartSplit::mark("main window built"); });
    StartSplit::mark("delegate and wiring made");
    delegate.applicationWillFinishLaunching();
    StartSplit::mark("launching prepared");
    QTimer::singleShot(0, &delegate, [&delegate] {
        StartSplit::mark("event loop running");
        delegate.applicationDidFinishLaunching();
        StartSplit::mark("launch finished");
    });
    return app.exec();
}

// The baseline's child: the store opened and loaded as the program's start does it, and nothing else.
int runLoadChild(const QString& folder)
{
    const std::unique_ptr<ObjectContext> context =
        PersistentStore::openAndLoad(environmentIn(folder).dataHome + kStoreInDataHome, todoListMacModel());
    if (!context || context->objectsOfEntity(TODOItem::entityName()).size() != std::size_t(kItems))
        return 1;
    StartSplit::mark("store opened and loaded");
    std::printf("loaded\n");
    std::fflush(stdout);
    return 0;
}

// Runs this program again with flag and times it from its start until it prints marker; none when
// it never does.
std::optional<double> timeChild(const char* flag, const QByteArray& marker)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/cache"));
    QProcess child;
    if (qEnvironmentVariableIsSet("QUEXEL_START_SPLIT")) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        environment.insert(QStringLiteral("QUEXEL_START_SPLIT_FROM"),
                           QString::number(double(now.tv_sec) * 1e9 + double(now.tv_nsec), 'f', 0));
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    child.setProcessEnvironment(environment);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(flag), home()});
    QElapsedTimer timer;
    timer.start();
    child.start();
    QByteArray output;
    while (!output.contains(marker) && child.waitForReadyRead(60000))
        output += child.readAllStandardOutput();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    child.waitForFinished(60000);
    if (!output.contains(marker))
        return std::nullopt;
    return seconds;
}

void BM_StoreOpenAndLoad(benchmark::State& state)
{
    qint64 items = 0;
    for (auto _ : state) {
        const std::unique_ptr<ObjectContext> context = PersistentStore::openAndLoad(storePath(), todoListMacModel());
        items = context ? qint64(context->objectsOfEntity(TODOItem::entityName()).size()) : 0;
    }
    if (items != kItems)
        state.SkipWithError("the load did not give every item");
}

BENCHMARK(BM_StoreOpenAndLoad)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    StartSplit::mark("main");
    if (argc == 3 && qstrcmp(argv[1], kChildFlag) == 0)
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], kLoadChildFlag) == 0)
        return runLoadChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && qstrcmp(argv[1], kWriteStoreFlag) == 0) {
        QCoreApplication app(argc, argv);
        const QString path = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/.local/share") + kStoreInDataHome;
        QDir().mkpath(QFileInfo(path).absolutePath());
        bench::writeStore(path, std::max(1, atoi(argv[4])), std::max(0, atoi(argv[3])), [](TODOList&, int) {},
                          [](TODOItem&, int) {});
        return 0;
    }

    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    bench::writeStore(storePath(), [](TODOList&, int) {}, [](TODOItem&, int) {});
    // The program's first start in a home writes its desktop entry, its file type and its
    // settings, and has the MIME database brought up to date by a program of the desktop's that
    // runs on beside it; no later start does. One start before the measured ones makes each of
    // them an ordinary start, as the baseline's children are, instead of the first pair carrying
    // that work.
    timeChild(kChildFlag, "painted\n");
    bench::FigureReporter reporter;
    const auto startToFirstPaint = [] { return timeChild(kChildFlag, "painted\n"); };
    bench::Turns startTurns(reporter, kStartRounds);
    startTurns.define("start to first paint", startToFirstPaint);
    startTurns.define("start to store loaded", [] { return timeChild(kLoadChildFlag, "loaded\n"); });
    const size_t start = startTurns.add("start to first paint", {"start to store loaded"});
    startTurns.run();
    bench::Turns warmTurns(reporter, bench::kRounds);
    warmTurns.define("start to first paint", startToFirstPaint);
    const size_t besideWarmLoad = warmTurns.add("start to first paint", {"BM_StoreOpenAndLoad"});
    warmTurns.run();
    std::printf("\n%d items in %d projects\n", kItems, bench::kStoreProjects);
    bench::Verdicts verdicts("main_window_bench");
    verdicts.figure("process start to first painted main window", startTurns.pairs(start),
                    "process start to store loaded", bench::Target::times(1.3));
    verdicts.figure("process start to first painted main window", warmTurns.pairs(besideWarmLoad),
                    "store open + load in a warm process", bench::Target::none());
    benchmark::Shutdown();
    return verdicts.exitCode();
}
