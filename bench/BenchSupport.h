// What the benchmarks share: their scratch folder, the 100,000-item store several of them measure,
// a reporter that keeps each benchmark's time per iteration, the runs that measure each figure and
// its baseline in turns, and the verdicts printed after the table.
#pragma once

#include <QString>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ObjectContext;
class TODOItem;
class TODOList;

namespace bench {

constexpr int kStoreProjects = 500;
constexpr int kStoreItems = 100000;

// A file of the given name in the run's own temporary folder.
QString filePath(const QString& name);

// Writes a store of kStoreItems items spread over kStoreProjects projects, with the fields a synced
// store carries; the callbacks add each benchmark's own fields to project p and item n. Exits on failure.
void writeStore(const QString& path, const std::function<void(TODOList&, int p)>& project,
                const std::function<void(TODOItem&, int n)>& item);
// The same with other counts of projects and items.
void writeStore(const QString& path, int projects, int items, const std::function<void(TODOList&, int p)>& project,
                const std::function<void(TODOItem&, int n)>& item);

// writeStore() of kStoreItems items, then the store opened for the benchmark to read. Exits on failure.
std::unique_ptr<ObjectContext> openWrittenStore(const QString& path, const std::function<void(TODOList&, int p)>& project,
                                                const std::function<void(TODOItem&, int n)>& item);

// The program's windows on the offscreen platform, unless the environment names another. Call
// before the application is made.
void drawOffscreenUnlessTold();

// The process's resident memory in bytes, from the kernel's own count, once the heap has handed
// back what it holds free; 0 when it cannot be read.
qint64 residentBytes();

// Prints the usual table and keeps each benchmark's time per iteration, in seconds, by function name.
class FigureReporter : public benchmark::ConsoleReporter
{
public:
    enum class Clock { Wall, Processor };

    explicit FigureReporter(Clock clock = Clock::Wall);
    // The machine's description once, not before every benchmark run on its own.
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;

    // Nothing when the benchmark did not run or failed.
    std::optional<double> seconds(const std::string& function) const;

    // Runs the one registered benchmark of that function name once and gives its time per
    // iteration; nothing when no benchmark has that name or its run failed.
    std::optional<double> runOnce(const std::string& function);

private:
    Clock m_clock;
    bool m_contextShown = false;
    std::map<std::string, double> m_seconds;
};

// How many pairs of each figure and its baseline a program takes.
constexpr int kRounds = 5;

// One measurement of a figure and one of its baseline, taken one right after the other, so that
// what else the machine does at that moment falls on both alike. Nothing where a side failed.
struct Pair
{
    std::optional<double> measured;
    std::optional<double> baseline;
};

// Measures figures and their baselines in turns: each round measures every figure once beside its
// baseline, the figure first in one round and the baseline first in the next, so that neither side
// always runs warmed by the other, and a pair's two sides are seconds apart, never minutes. A name is
// a registered benchmark's function name unless define() gave it a measurement of its own. A baseline
// of several names is the sum of their measurements in the same turn.
class Turns
{
public:
    using Measurement = std::function<std::optional<double>()>;

    Turns(FigureReporter& reporter, int rounds);

    void define(const std::string& name, Measurement measurement);
    // A figure to measure beside its baseline, for pairs() to name. A pair whose `sound` check fails
    // after both sides ran counts its figure as not measured.
    size_t add(const std::string& figure, const std::vector<std::string>& baseline, std::function<bool()> sound = {});
    void run();

    // Every round's pair of that figure and baseline, in the order they were taken.
    const std::vector<Pair>& pairs(size_t added) const { return m_paired.at(added).taken; }

private:
    struct Paired
    {
        std::string figure;
        std::vector<std::string> baseline;
        std::function<bool()> sound;
        std::vector<Pair> taken;
    };

    std::optional<double> measure(const std::string& name);

    FigureReporter& m_reporter;
    int m_rounds;
    std::map<std::string, Measurement> m_defined;
    std::vector<Paired> m_paired;
};

// What a figure is held to: at most so many times its baseline, at most an amount of its own unit,
// or nothing (a figure shown for scale).
struct Target
{
    enum class Kind { None, Times, AtMost };
    Kind kind = Kind::None;
    double limit = 0.0;

    static Target none() { return {}; }
    static Target times(double limit) { return {Kind::Times, limit}; }
    static Target atMost(double limit) { return {Kind::AtMost, limit}; }
};

enum class Unit { Seconds, Bytes };

// A row of a program's table of figures measured in turns: what the figure is, its benchmark's
// function, its baseline's name and benchmark function, and its target.
struct PairedFigure
{
    const char* what;
    const char* measured;
    const char* baselineName;
    const char* baseline;
    Target target;
};

// The figures of one benchmark program, each beside its baseline, with a verdict that cannot lie:
// a figure any of whose measurements did not happen, or came out as zero or not a number, is
// FAILED, never met. A figure measured in pairs is judged on the median of the pairs' ratios (or of
// its measurements, for a target in its own unit), every pair counting, and printed with the range
// of the ratios. Each verdict is printed as a line of the program's output and, when
// QUEXEL_BENCH_VERDICTS names a file, appended to it as a tab-separated row for tools/bench.sh,
// with every pair's values.
class Verdicts
{
public:
    explicit Verdicts(std::string program);

    // A figure with no baseline by design passes an empty baselineName. A note says what the figure
    // was made of (for a longest event, which event it was) and is printed beside it.
    void figure(const std::string& what, std::optional<double> measured, const std::string& baselineName,
                std::optional<double> baseline, Target target, Unit unit = Unit::Seconds,
                const std::string& note = {});
    void figure(const std::string& what, const std::vector<Pair>& pairs, const std::string& baselineName,
                Target target, Unit unit = Unit::Seconds, const std::string& note = {});

    // The program's exit status: non-zero once any figure FAILED.
    int exitCode() const { return m_failed ? 1 : 0; }

private:
    std::string m_program;
    bool m_failed = false;
};

} // namespace bench
