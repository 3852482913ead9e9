// What the benchmarks share: their scratch folder, the 100,000-item store several of them measure,
// and a reporter that keeps each benchmark's time per iteration for the figures printed after the table.
#pragma once

#include <QString>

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

} // namespace bench
