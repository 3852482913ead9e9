/*
 * Supplies benchmark programs with a filled store, timings per iteration and verdicts on them.
 * Turns::run() asks measure() for each side of a pair, which calls a defined measurement or has
 * FigureReporter run one registered benchmark and read back the seconds that ReportRuns() kept.
 * The pairs then go to Verdicts::figure(), which judges, prints and, if asked, appends them to a
 * file. A measurement that did not happen travels as an empty optional, so that it ends as FAILED
 * instead of as a number. Figures are added before run(), and their pairs read after it.
 */
#include "BenchSupport.h"

#include "model/DataModel.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentStore.h"
#include "platform/UndoManager.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>

namespace bench {

QString filePath(const QString& name)
{
    // Made on the first call and shared by the whole process, so the same name gives the same path
    // each time. The folder is removed with its files at a normal exit.
    static QTemporaryDir folder;
    return folder.filePath(name);
}

void writeStore(const QString& path, const std::function<void(TODOList&, int p)>& project,
                const std::function<void(TODOItem&, int n)>& item)
{
    writeStore(path, kStoreProjects, kStoreItems, project, item);
}

void writeStore(const QString& path, int projectCount, int itemCount,
                const std::function<void(TODOList&, int p)>& project, const std::function<void(TODOItem&, int n)>& item)
{
    QString error;
    auto store = PersistentStore::open(path, todoListMacModel(), &error);
    if (!store) {
        std::fprintf(stderr, "cannot create the store: %s\n", qPrintable(error));
        std::exit(1);
    }
    ObjectContext context(store);
    // Otherwise the inserts and field changes would be recorded for undo, at a cost in time and
    // memory that nobody here needs.
    context.undoManager()->disableUndoRegistration();
    // The fixed seed gives the same ids and quadrants in each run, so that figures from different
    // runs measure the same data.
    QRandomGenerator random(42);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1514808000, Qt::UTC);
    std::vector<TODOList*> projects;
    for (int p = 0; p < projectCount; ++p) {
        auto* list = context.insert<TODOList>();
        list->setId_(1000 + p);
        list->setName(QStringLiteral("Project %1").arg(p));
        list->setState(0);
        list->setIndex(p);
        list->setTextFirstQuadrant(QStringLiteral("Urgent & Important"));
        list->setTextSecondQuadrant(QStringLiteral("Not Urgent & Important"));
        list->setTextThirdQuadrant(QStringLiteral("Urgent & Not Important"));
        list->setTextFourthQuadrant(QStringLiteral("Not Urgent & Not Important"));
        list->setOwner(QStringLiteral("/api/v1/user/2/"));
        list->setCreatorUsername(QStringLiteral("ann@example.com"));
        list->setCreationDate(start.addDays(p));
        list->setTimestamp(1514808000 + p);
        list->setVersionID(3);
        // Called after the common fields are set, so a benchmark can replace them as well as add
        // its own.
        project(*list, p);
        projects.push_back(list);
    }
    for (int n = 0; n < itemCount; ++n) {
        auto* todo = context.insert<TODOItem>();
        todo->setServerID(200000 + n);
        todo->setId_(qint64(random.bounded(2147483640u)));
        todo->setName(QStringLiteral("Item number %1 with a title of ordinary length").arg(n));
        if (n % 3 == 0)
            todo->setDescriptionText(QStringLiteral("Notes of the item, a line or two of text that the user wrote."));
        todo->setQuadrant(int(random.bounded(4)));
        // Together with the list chosen by n % projectCount below, this numbers each project's
        // items from 0 without gaps. With 500 projects, item 1234 gets index 2 in project 234, and
        // 100,000 items make 200 to a project. A store with items needs at least one project, as
        // both steps divide by the count.
        todo->setIndex(n / projectCount);
        todo->setIcon(QStringLiteral("icon_star"));
        todo->setState(n % 7 == 0 ? 1 : 0);
        todo->setCreationDate(start.addSecs(n * 60));
        if (n % 2 == 0)
            todo->setPrimitiveDueDate(start.addSecs(n * 60 + 86400));
        todo->setAllDay(n % 2 == 0);
        todo->setFrequency(QStringLiteral("Never"));
        todo->setOwnerUsername(QStringLiteral("ann@example.com"));
        todo->setCreatorUsername(QStringLiteral("ann@example.com"));
        todo->setEditedByUsername(QStringLiteral("bo@example.com"));
        todo->setEdited_by(QStringLiteral("/api/v1/user/2/"));
        todo->setTimestamp(1514808000 + n);
        todo->setRequestedTime(1514808000 + n);
        todo->setVersionID(3 + n);
        todo->setEdited_since(0);
        // Runs before the item has its list: the callback cannot read the project from it, and a
        // list set there would be replaced by the next line.
        item(*todo, n);
        todo->setList(projects[size_t(n % projectCount)]);
    }
    // One save at the end writes all projects and items together.
    if (!context.save(&error)) {
        std::fprintf(stderr, "cannot save the store: %s\n", qPrintable(error));
        std::exit(1);
    }
}

std::unique_ptr<ObjectContext> openWrittenStore(const QString& path, const std::function<void(TODOList&, int p)>& project,
                                                const std::function<void(TODOItem&, int n)>& item)
{
    writeStore(path, project, item);
    QString error;
    // The context that wrote the data ended with writeStore(), so the benchmark reads through a
    // new one that holds none of those objects yet.
    auto store = PersistentStore::open(path, todoListMacModel(), &error);
    if (!store) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error));
        std::exit(1);
    }
    return std::make_unique<ObjectContext>(store);
}

void drawOffscreenUnlessTold()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

qint64 residentBytes()
{
    // Freed memory that the allocator still holds would count as resident, so it is given back
    // first.
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field counts resident pages, not bytes: 25,600 pages of 4,096 bytes are
    // 104,857,600 bytes, or 100 MiB.
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

FigureReporter::FigureReporter(Clock clock) : m_clock(clock) {}

bool FigureReporter::ReportContext(const Context& context)
{
    if (!m_contextShown) {
        m_contextShown = true;
        return ConsoleReporter::ReportContext(context);
    }
    // Later runs skip the base call but still widen the name column when a longer name comes. It
    // never shrinks, and returning true lets the library go on with the run.
    name_field_width_ = std::max(name_field_width_, context.name_field_width);
    return true;
}

void FigureReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // Leaves out aggregates such as means, and runs that failed or did no iterations, so these
        // never become a figure.
        if (run.run_type != Run::RT_Iteration || run.iterations <= 0 || run.error_occurred)
            continue;
        // The adjusted time is per iteration in the run's own unit, and the multiplier says how
        // many of those units make a second: 2.5 ms / 1000 is 0.0025 s. Runs that differ only in
        // their arguments share a function name, so the last one reported stays.
        const double adjusted = m_clock == Clock::Wall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
        m_seconds[run.run_name.function_name] = adjusted / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
}

std::optional<double> FigureReporter::seconds(const std::string& function) const
{
    const auto found = m_seconds.find(function);
    if (found == m_seconds.end())
        return std::nullopt;
    return found->second;
}

// The library calls ReportRuns() on this reporter during the run, which fills m_seconds for the
// lookup at the end. The pattern is anchored so that "Open" matches "Open" and
// "Open/min_time:0.400" but not "OpenAll". If it matches several benchmarks, such as one function
// with two arguments, the result is empty.
std::optional<double> FigureReporter::runOnce(const std::string& function)
{
    // A figure from an earlier run must not stand in for this one when this one fails.
    m_seconds.erase(function);
    // A benchmark's full name goes on after its function's, with its settings ("/min_time:0.400").
    if (benchmark::RunSpecifiedBenchmarks(this, "^" + function + "(/|$)") != 1)
        return std::nullopt;
    return seconds(function);
}

Turns::Turns(FigureReporter& reporter, int rounds) : m_reporter(reporter), m_rounds(rounds) {}

void Turns::define(const std::string& name, Measurement measurement)
{
    // Defining a name again replaces its earlier measurement.
    m_defined[name] = std::move(measurement);
}

size_t Turns::add(const std::string& figure, const std::vector<std::string>& baseline, std::function<bool()> sound)
{
    // Entries are only appended, so the index returned stays right for pairs() however many
    // figures follow.
    m_paired.push_back({figure, baseline, std::move(sound), {}});
    return m_paired.size() - 1;
}

std::optional<double> Turns::measure(const std::string& name)
{
    const auto defined = m_defined.find(name);
    // A measurement given to define() wins over a registered benchmark of the same name.
    return defined != m_defined.end() ? defined->second() : m_reporter.runOnce(name);
}

void Turns::run()
{
    // With 5 rounds the figure goes first in rounds 0, 2 and 4, and its baseline first in rounds 1
    // and 3. Calling run() again would append further pairs to those already taken.
    for (int round = 0; round < m_rounds; ++round) {
        for (Paired& paired : m_paired) {
            Pair pair;
            const auto measureBaseline = [&] {
                double sum = 0.0;
                bool complete = true;
                // All parts are measured even after one fails, but a partial sum is dropped: 0.2 s
                // and a missing part give no baseline, not 0.2 s. An empty list of names gives 0,
                // which Verdicts ignores for a figure without a baseline name and otherwise counts
                // as not measured.
                for (const std::string& name : paired.baseline) {
                    const std::optional<double> part = measure(name);
                    complete = complete && part.has_value();
                    sum += part.value_or(0.0);
                }
                if (complete)
                    pair.baseline = sum;
            };
            if (round % 2 == 0) {
                pair.measured = measure(paired.figure);
                measureBaseline();
            } else {
                measureBaseline();
                pair.measured = measure(paired.figure);
            }
            if (paired.sound && !paired.sound())
                pair.measured.reset();
            // A pair with a missing side is kept too, since Verdicts finds a failure by comparing
            // the whole pairs with all pairs.
            paired.taken.push_back(pair);
        }
    }
}

namespace {

bool measuredValue(std::optional<double> value)
{
    // Zero is refused along with infinity and nan, which also keeps the ratios from dividing by
    // zero.
    return value && std::isfinite(*value) && *value > 0.0;
}

// The value in the unit a reader takes in at a glance, with that unit's name.
std::string shown(std::optional<double> value, Unit unit)
{
    if (!value)
        return "-";
    char text[64];
    // Seconds are scaled by size: 0.0025 is shown as "2.500 ms" and 0.00004 as "40.000 us". Bytes
    // are always given in MiB.
    if (unit == Unit::Bytes)
        std::snprintf(text, sizeof text, "%.1f MiB", *value / 1048576.0);
    else if (*value >= 1.0)
        std::snprintf(text, sizeof text, "%.3f s", *value);
    else if (*value >= 1e-3)
        std::snprintf(text, sizeof text, "%.3f ms", *value * 1e3);
    else
        std::snprintf(text, sizeof text, "%.3f us", *value * 1e6);
    return text;
}

// The middle value, or the mean of the two middle ones; nothing of no values.
std::optional<double> median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    // Sorts its own copy, so the caller's values keep the order in which they were taken. For 1,
    // 3, 5 and 9 the result is 4.
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// A value as the verdict file lists it: nan where it was not measured.
std::string listed(std::optional<double> value)
{
    if (!measuredValue(value))
        return "nan";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", *value);
    return text;
}

std::string targetText(Target target, Unit unit)
{
    char text[64];
    switch (target.kind) {
    case Target::Kind::None:
        return "none";
    case Target::Kind::Times:
        std::snprintf(text, sizeof text, "<= %gx", target.limit);
        return text;
    case Target::Kind::AtMost:
        // The limit is in the figure's own unit, so 0.05 seconds reads "<= 50.000 ms".
        return "<= " + shown(target.limit, unit);
    }
    return "none";
}

} // namespace

Verdicts::Verdicts(std::string program) : m_program(std::move(program)) {}

void Verdicts::figure(const std::string& what, std::optional<double> measured, const std::string& baselineName,
                      std::optional<double> baseline, Target target, Unit unit, const std::string& note)
{
    // A lone measurement is judged as a list of one pair, so both forms follow the same rules.
    figure(what, std::vector<Pair>{{measured, baseline}}, baselineName, target, unit, note);
}

void Verdicts::figure(const std::string& what, const std::vector<Pair>& pairs, const std::string& baselineName,
                      Target target, Unit unit, const std::string& note)
{
    const bool hasBaseline = !baselineName.empty();
    std::vector<double> measured;
    std::vector<double> baselines;
    std::vector<double> ratios;
    for (const Pair& pair : pairs) {
        // A pair counts only when whole. The baseline side matters only if a baseline is named;
        // without one, an empty or zero baseline is no failure.
        if (!measuredValue(pair.measured) || (hasBaseline && !measuredValue(pair.baseline)))
            continue;
        measured.push_back(*pair.measured);
        if (hasBaseline) {
            baselines.push_back(*pair.baseline);
            ratios.push_back(*pair.measured / *pair.baseline);
        }
    }
    // Every pair must be whole: a verdict from the pairs that happened to succeed could hide a fault.
    const bool failed = pairs.empty() || measured.size() != pairs.size();
    // The median of the pairs' ratios, not the ratio of the medians, as each ratio compares two
    // sides measured together. Pairs 2/1, 6/2 and 4/1 give ratios 2, 3 and 4, so 3, while the
    // medians 4 and 1 would give 4. Without a baseline there is no ratio.
    const std::optional<double> ratio = median(ratios);
    // A Times target without a ratio is not met. For AtMost the check of failed comes first,
    // because the median of no values is empty and must not be read.
    bool met = true;
    if (target.kind == Target::Kind::Times)
        met = ratio && *ratio <= target.limit;
    else if (target.kind == Target::Kind::AtMost)
        met = !failed && *median(measured) <= target.limit;
    // FAILED goes before everything else, even for a figure without a target.
    const char* verdict = failed ? "FAILED" : target.kind == Target::Kind::None ? "-" : met ? "met" : "MISSED";
    // Once set it stays set. A MISSED target does not set it, so exitCode() reports failed
    // measurements, not slow ones.
    m_failed = m_failed || failed;

    char ratioText[32] = "-";
    if (ratio)
        std::snprintf(ratioText, sizeof ratioText, "%.2fx", *ratio);
    std::string made = note;
    // The summary is added for several pairs, or when something failed, to show how many were
    // whole: "median of 4 of 5 pairs". The range of ratios is left out when there are none to take
    // it from.
    if (pairs.size() > 1 || failed) {
        char text[96];
        if (!ratios.empty())
            std::snprintf(text, sizeof text, "median of %zu of %zu pairs, ratios %.2fx-%.2fx", measured.size(),
                          pairs.size(), *std::min_element(ratios.begin(), ratios.end()),
                          *std::max_element(ratios.begin(), ratios.end()));
        else
            std::snprintf(text, sizeof text, "median of %zu of %zu measurements", measured.size(), pairs.size());
        made = made.empty() ? text : made + "; " + text;
    }
    std::printf("%-44s %12s   %-28s %12s   %8s   target %-12s %s%s%s\n", what.c_str(),
                shown(median(measured), unit).c_str(), hasBaseline ? baselineName.c_str() : "(no baseline)",
                shown(median(baselines), unit).c_str(), ratioText, targetText(target, unit).c_str(), verdict,
                made.empty() ? "" : "   ", made.c_str());
    // Puts the row out at once, so it is not lost if a later benchmark ends the program abruptly.
    std::fflush(stdout);

    const char* file = std::getenv("QUEXEL_BENCH_VERDICTS");
    if (!file || !*file)
        return;
    // Opened for appending, so programs run one after the other can add to the same file. If it
    // cannot be opened, the printed row and the exit status stand alone.
    if (FILE* out = std::fopen(file, "a")) {
        // Indexed by the number of Target::Kind, so the order here must follow that enum.
        const char* kinds[] = {"none", "times", "at-most"};
        // The note is the last field, with no tab or line break of its own.
        std::string oneField = note;
        std::replace_if(oneField.begin(), oneField.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
        // Every pair's two values, in the order they were taken; a side that was not measured is nan.
        std::string measuredList;
        std::string baselineList;
        // Both lists get one entry for each pair, so that positions match: pairs 0.5/0.25 and
        // missing/0.25 give "0.5,nan" and "0.25,0.25". A figure without a baseline lists 0 for
        // that side, which sets it apart from a baseline that failed.
        for (const Pair& pair : pairs) {
            measuredList += (measuredList.empty() ? "" : ",") + listed(pair.measured);
            baselineList += (baselineList.empty() ? "" : ",") + (hasBaseline ? listed(pair.baseline) : "0");
        }
        // Ten fields, whose order is the row's format: a reader of the file finds them by
        // position. The note here is the caller's own, without the summary of the pairs, since the
        // values themselves are listed.
        std::fprintf(out, "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%.9g\t%s\t%s\n", m_program.c_str(), what.c_str(),
                     unit == Unit::Bytes ? "bytes" : "seconds", measuredList.c_str(), baselineName.c_str(),
                     baselineList.c_str(), kinds[int(target.kind)], target.limit, verdict, oneField.c_str());
        std::fclose(out);
    }
}

} // namespace bench
