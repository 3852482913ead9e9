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
    context.undoManager()->disableUndoRegistration();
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
        item(*todo, n);
        todo->setList(projects[size_t(n % projectCount)]);
    }
    if (!context.save(&error)) {
        std::fprintf(stderr, "cannot save the store: %s\n", qPrintable(error));
        std::exit(1);
    }
}

qint64 residentBytes()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

FigureReporter::FigureReporter(Clock clock, Runs runs) : m_clock(clock), m_runs(runs) {}

void FigureReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        const bool counts = m_runs == Runs::Each
                                ? run.run_type == Run::RT_Iteration && run.iterations > 0
                                : run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (!counts || run.error_occurred)
            continue;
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

namespace {

bool measuredValue(std::optional<double> value)
{
    return value && std::isfinite(*value) && *value > 0.0;
}

// The value in the unit a reader takes in at a glance, with that unit's name.
std::string shown(std::optional<double> value, Unit unit)
{
    if (!value)
        return "-";
    char text[64];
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
        return "<= " + shown(target.limit, unit);
    }
    return "none";
}

} // namespace

Verdicts::Verdicts(std::string program) : m_program(std::move(program)) {}

void Verdicts::figure(const std::string& what, std::optional<double> measured, const std::string& baselineName,
                      std::optional<double> baseline, Target target, Unit unit, const std::string& note)
{
    const bool hasBaseline = !baselineName.empty();
    const bool failed = !measuredValue(measured) || (hasBaseline && !measuredValue(baseline));
    const std::optional<double> ratio =
        !failed && hasBaseline ? std::optional<double>(*measured / *baseline) : std::nullopt;
    bool met = true;
    if (target.kind == Target::Kind::Times)
        met = ratio && *ratio <= target.limit;
    else if (target.kind == Target::Kind::AtMost)
        met = !failed && *measured <= target.limit;
    const char* verdict = failed ? "FAILED" : target.kind == Target::Kind::None ? "-" : met ? "met" : "MISSED";
    m_failed = m_failed || failed;

    char ratioText[32] = "-";
    if (ratio)
        std::snprintf(ratioText, sizeof ratioText, "%.2fx", *ratio);
    std::printf("%-44s %12s   %-28s %12s   %8s   target %-12s %s%s%s\n", what.c_str(), shown(measured, unit).c_str(),
                hasBaseline ? baselineName.c_str() : "(no baseline)", shown(baseline, unit).c_str(), ratioText,
                targetText(target, unit).c_str(), verdict, note.empty() ? "" : "   ", note.c_str());
    std::fflush(stdout);

    const char* file = std::getenv("QUEXEL_BENCH_VERDICTS");
    if (!file || !*file)
        return;
    if (FILE* out = std::fopen(file, "a")) {
        const char* kinds[] = {"none", "times", "at-most"};
        // The note is the last field, with no tab or line break of its own.
        std::string oneField = note;
        std::replace_if(oneField.begin(), oneField.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
        std::fprintf(out, "%s\t%s\t%s\t%.9g\t%s\t%.9g\t%s\t%.9g\t%s\t%s\n", m_program.c_str(), what.c_str(),
                     unit == Unit::Bytes ? "bytes" : "seconds", measured.value_or(0.0), baselineName.c_str(),
                     baseline.value_or(0.0), kinds[int(target.kind)], target.limit, verdict, oneField.c_str());
        std::fclose(out);
    }
}

} // namespace bench
