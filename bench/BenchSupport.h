// What the benchmarks share: their scratch folder, the 100,000-item store several of them measure,
// a reporter that keeps each benchmark's time per iteration, and the verdicts printed after the table.
#pragma once

#include <QString>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// The process's resident memory in bytes, from the kernel's own count, once the heap has handed
// back what it holds free; 0 when it cannot be read.
qint64 residentBytes();

// Prints the usual table and keeps each benchmark's time per iteration, in seconds, by function name.
class FigureReporter : public benchmark::ConsoleReporter
{
public:
    enum class Clock { Wall, Processor };
    // Which runs count: every successful iteration run, or the median of repeated ones.
    enum class Runs { Each, Median };

    explicit FigureReporter(Clock clock = Clock::Wall, Runs runs = Runs::Each);
    void ReportRuns(const std::vector<Run>& runs) override;

    // Nothing when the benchmark did not run or failed.
    std::optional<double> seconds(const std::string& function) const;

private:
    Clock m_clock;
    Runs m_runs;
    std::map<std::string, double> m_seconds;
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

// The figures of one benchmark program, each beside its baseline, with a verdict that cannot lie:
// a figure that was not measured, or came out as zero or not a number, is FAILED, never met.
// Each verdict is printed as a line of the program's output and, when QUEXEL_BENCH_VERDICTS names
// a file, appended to it as a tab-separated row for tools/bench.sh.
class Verdicts
{
public:
    explicit Verdicts(std::string program);

    // A figure with no baseline by design passes an empty baselineName. A note says what the figure
    // was made of (for a longest event, which event it was) and is printed beside it.
    void figure(const std::string& what, std::optional<double> measured, const std::string& baselineName,
                std::optional<double> baseline, Target target, Unit unit = Unit::Seconds,
                const std::string& note = {});

    // The program's exit status: non-zero once any figure FAILED.
    int exitCode() const { return m_failed ? 1 : 0; }

private:
    std::string m_program;
    bool m_failed = false;
};

} // namespace bench
