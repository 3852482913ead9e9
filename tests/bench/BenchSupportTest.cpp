/*
 * Runs fake benchmarks with planned times through bench::Turns to check how figures are paired
 * with baselines, and hands pairs to bench::Verdicts to check how they are judged. Registering a
 * fake stores its plan in one process-wide script; each run finds its place in the plan by
 * counting its name in a shared log. Script and benchmark registry outlive a test, so the tests
 * that run benchmarks use names of their own. The table of verdicts passes ready pairs in and
 * reads the row back from a temporary file.
 */
#include "bench/BenchSupport.h"
#include "support/ScopedEnvironmentVariable.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Benchmarks whose every run takes a planned time, or fails where the plan has nothing, and which
// log the order they ran in.
struct Scripted
{
    // Not cleared between tests: the number of earlier entries of a name is that benchmark's run
    // index.
    std::vector<std::string> calls;
    std::map<std::string, std::vector<std::optional<double>>> planned;
};

Scripted& scripted()
{
    static Scripted script;
    return script;
}

void registerScripted(const std::string& name, std::vector<std::optional<double>> seconds)
{
    scripted().planned[name] = std::move(seconds);
    benchmark::RegisterBenchmark(name.c_str(), [name](benchmark::State& state) {
        // Counted before this run is logged, so the first run gets index 0. With the plan 2 ms,
        // failure, 2 ms, the second run finds one earlier entry, reads planned[1] and fails.
        const auto call = size_t(std::count(scripted().calls.begin(), scripted().calls.end(), name));
        scripted().calls.push_back(name);
        const auto& planned = scripted().planned[name];
        // A run past the end of the plan fails too, so one run too many shows up as a missing
        // time.
        const bool fails = call >= planned.size() || !planned[call].has_value();
        const double seconds = fails ? 0.0 : *planned[call];
        for (auto _ : state) {
            if (fails) {
                state.SkipWithError("a planned failure");
                break;
            }
            // The planned time is reported as the measured one, so nothing has to wait. The fixed
            // single iteration keeps a run to one call of this lambda, and so to one log entry and
            // one step of the plan.
            state.SetIterationTime(seconds);
        }
    })->UseManualTime()->Iterations(1);
}

std::optional<double> ms(double milliseconds)
{
    return milliseconds / 1e3;
}

// Compares presence first and values only where both sides have one, so an empty optional is never
// read. The tolerance absorbs rounding, as in sums of parts.
void expectPairs(const std::vector<bench::Pair>& taken, const std::vector<bench::Pair>& expected)
{
    ASSERT_EQ(taken.size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(taken[n].measured.has_value(), expected[n].measured.has_value()) << "pair " << n;
        EXPECT_EQ(taken[n].baseline.has_value(), expected[n].baseline.has_value()) << "pair " << n;
        if (taken[n].measured && expected[n].measured) {
            EXPECT_NEAR(*taken[n].measured, *expected[n].measured, 1e-9) << "pair " << n;
        }
        if (taken[n].baseline && expected[n].baseline) {
            EXPECT_NEAR(*taken[n].baseline, *expected[n].baseline, 1e-9) << "pair " << n;
        }
    }
}

// Over three rounds the order is figure, baseline; baseline, figure; figure, baseline. Each pair
// still holds the times of its own round.
TEST(TurnsTest, EachRoundTakesAFigureAndItsBaselineBackToBackTheFirstOfThemAlternating)
{
    registerScripted("BM_AlternateFigure", {ms(2), ms(4), ms(6)});
    registerScripted("BM_AlternateBaseline", {ms(1), ms(2), ms(3)});
    bench::FigureReporter reporter;
    bench::Turns turns(reporter, 3);
    const size_t figure = turns.add("BM_AlternateFigure", {"BM_AlternateBaseline"});
    turns.run();

    // The whole log is compared, so no scripted benchmark may have run earlier in the process.
    EXPECT_EQ(scripted().calls, (std::vector<std::string>{"BM_AlternateFigure", "BM_AlternateBaseline",
                                                          "BM_AlternateBaseline", "BM_AlternateFigure",
                                                          "BM_AlternateFigure", "BM_AlternateBaseline"}));
    expectPairs(turns.pairs(figure), {{ms(2), ms(1)}, {ms(4), ms(2)}, {ms(6), ms(3)}});
}

TEST(TurnsTest, ABaselineOfSeveralPartsIsTheirSumInTheSameTurn)
{
    registerScripted("BM_SumFigure", {ms(5), ms(7)});
    registerScripted("BM_SumParse", {ms(1), ms(2)});
    int childStarts = 0;
    bench::FigureReporter reporter;
    bench::Turns turns(reporter, 2);
    // A measurement of its own (as a child process's start) takes turns as a benchmark does.
    turns.define("child start", [&childStarts] { return ms(++childStarts * 10); });
    const size_t figure = turns.add("BM_SumFigure", {"BM_SumParse", "child start"});
    turns.run();

    // Round one sums 1 + 10 ms, round two 2 + 20 ms.
    expectPairs(turns.pairs(figure), {{ms(5), ms(11)}, {ms(7), ms(22)}});
}

TEST(TurnsTest, AFailedRunLeavesItsSideOfThatPairEmptyAndTheVerdictFailed)
{
    // The second run of the figure fails: the first run's time must not stand in for it.
    registerScripted("BM_FailingFigure", {ms(2), std::nullopt, ms(2)});
    // Round two lacks the figure and round three the baseline, so only the first pair is complete.
    registerScripted("BM_FailingBaseline", {ms(1), ms(1), std::nullopt});
    registerScripted("BM_UnknownsBaseline", {ms(1), ms(1), ms(1)});
    bench::FigureReporter reporter;
    bench::Turns turns(reporter, 3);
    const size_t figure = turns.add("BM_FailingFigure", {"BM_FailingBaseline"});
    const size_t unknown = turns.add("BM_NoSuchBenchmark", {"BM_UnknownsBaseline"});
    turns.run();

    expectPairs(turns.pairs(figure), {{ms(2), ms(1)}, {std::nullopt, ms(1)}, {ms(2), std::nullopt}});
    for (const bench::Pair& pair : turns.pairs(unknown))
        EXPECT_FALSE(pair.measured.has_value());
    bench::Verdicts verdicts("test");
    // The complete pair's ratio is 2, far under 100, so only the gaps can make this verdict fail.
    verdicts.figure("failing", turns.pairs(figure), "baseline", bench::Target::times(100));
    EXPECT_EQ(verdicts.exitCode(), 1);
}

TEST(TurnsTest, APairWhoseCheckFailsCountsItsFigureAsNotMeasured)
{
    registerScripted("BM_CheckedFigure", {ms(2), ms(2)});
    registerScripted("BM_CheckedBaseline", {ms(1), ms(1)});
    int checks = 0;
    bench::FigureReporter reporter;
    bench::Turns turns(reporter, 2);
    // True in the first round only: the second figure has a planned time, yet is dropped, while
    // its baseline stays.
    const size_t figure = turns.add("BM_CheckedFigure", {"BM_CheckedBaseline"}, [&checks] { return ++checks == 1; });
    turns.run();

    expectPairs(turns.pairs(figure), {{ms(2), ms(1)}, {std::nullopt, ms(1)}});
}

// The row a verdict appends to the verdict file, split into its fields.
std::vector<std::string> verdictRow(const QString& file)
{
    QFile rows(file);
    if (!rows.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = rows.readAll().split('\n');
    std::vector<std::string> fields;
    for (const QByteArray& field : lines.value(0).split('\t'))
        fields.push_back(field.toStdString());
    return fields;
}

// In the first case the ratios are 2, 9 and 1.5, so the median 2 meets the target 2.5; in the
// second they are 3, 1 and 4, and the median 3 misses it. A figure of zero counts as not measured
// and is written as nan.
TEST(VerdictsTest, AFigureIsJudgedOnTheMedianOfEveryPairAndFailsWhenAnyPairIsIncomplete)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* name;
        std::vector<bench::Pair> pairs;
        const char* baselineName;
        bench::Target target;
        const char* verdict;
        const char* measuredField;
        const char* baselineField;
    } cases[] = {
        {"a slow pair stays in but the median ratio decides", {{ms(2), ms(1)}, {ms(9), ms(1)}, {ms(3), ms(2)}},
         "bare", bench::Target::times(2.5), "met", "0.002,0.009,0.003", "0.001,0.001,0.002"},
        {"the median ratio over the target", {{ms(3), ms(1)}, {ms(1), ms(1)}, {ms(4), ms(1)}}, "bare",
         bench::Target::times(2.5), "MISSED", "0.003,0.001,0.004", "0.001,0.001,0.001"},
        // 4 ms over 2 ms would pass: the ratio is taken within each pair, never across them.
        {"the pairs' median ratio, not the medians' ratio", {{ms(3), ms(1)}, {ms(6), ms(2)}, {ms(4), ms(4)}}, "bare",
         bench::Target::times(2.5), "MISSED", "0.003,0.006,0.004", "0.001,0.002,0.004"},
        {"a figure not measured in one pair", {{ms(2), ms(1)}, {std::nullopt, ms(1)}}, "bare",
         bench::Target::times(100), "FAILED", "0.002,nan", "0.001,0.001"},
        {"a baseline not measured in one pair", {{ms(2), ms(1)}, {ms(2), std::nullopt}}, "bare",
         bench::Target::times(100), "FAILED", "0.002,0.002", "0.001,nan"},
        {"a figure of zero", {{0.0, ms(1)}}, "bare", bench::Target::times(100), "FAILED", "nan", "0.001"},
        {"a baseline that is not a number", {{ms(1), nan}}, "bare", bench::Target::times(100), "FAILED", "0.001",
         "nan"},
        {"no pair at all", {}, "bare", bench::Target::times(100), "FAILED", "", ""},
        {"a target in the figure's unit takes its median", {{ms(0.5), ms(9)}, {ms(5), ms(9)}, {ms(0.6), ms(9)}},
         "bare", bench::Target::atMost(1e-3), "met", "0.0005,0.005,0.0006", "0.009,0.009,0.009"},
        {"a figure without a baseline", {{ms(3), std::nullopt}, {ms(4), std::nullopt}}, "", bench::Target::none(),
         "-", "0.003,0.004", "0,0"},
    };
    for (const auto& c : cases) {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("verdicts.tsv"));
        bench::Verdicts verdicts("test");
        {
            // Set after the Verdicts object is built and only around figure(), so the row reaches
            // this case's own file only if the variable is read when a figure is judged.
            const ScopedEnvironmentVariable verdictsFile("QUEXEL_BENCH_VERDICTS", file.toLocal8Bit());
            verdicts.figure(c.name, c.pairs, c.baselineName, c.target);
        }

        const std::vector<std::string> row = verdictRow(file);
        ASSERT_EQ(row.size(), 10u) << c.name;
        EXPECT_EQ(row[1], c.name);
        EXPECT_EQ(row[3], c.measuredField) << c.name;
        EXPECT_EQ(row[5], c.baselineField) << c.name;
        EXPECT_EQ(row[8], c.verdict) << c.name;
        // A missed target leaves the exit code at 0; only a FAILED verdict makes it 1.
        EXPECT_EQ(verdicts.exitCode(), std::string(c.verdict) == "FAILED" ? 1 : 0) << c.name;
    }
}

} // namespace
