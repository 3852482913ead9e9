// The transfer envelope of a store of 100,000 items in 500 projects, each figure beside bare
// protobuf work on the same messages, the two measured in turns:
//   - building the envelope from the store (every project with all its items, to bytes) beside a
//     bare serialise of the same envelope; target at most 1.5 times. Beside it, for scale, the
//     generated classes filled by hand from the same values held in plain structs, then serialised;
//   - building the upload of local changes from a store that never synced (every project and item
//     is one, so the upload holds the whole store) beside a bare serialise of the same upload;
//     target at most 1.5 times;
//   - parsing those bytes and merging them into an empty store (the full sync's switches: every
//     project and item created, the store saved) beside a bare parse plus a raw SQLite insert of
//     the same rows into the same tables; target at most 2 times.
#include "BenchSupport.h"

#include "exchange/ProtoManager.h"
#include "exchange/proto/AlllistsBuilder.h"
#include "model/DataModel.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentStore.h"

#include "transfer.pb.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kProjects = bench::kStoreProjects;
constexpr int kItems = bench::kStoreItems;

QString sourcePath()
{
    return bench::filePath(QStringLiteral("source.sqlite"));
}

void fillSourceProject(TODOList& project, int)
{
    project.setColorFirstQuadrant(QStringLiteral("{0.9, 0.3, 0.3, 1}"));
    project.setEdited_by(QStringLiteral("/api/v1/user/2/"));
}

void fillSourceItem(TODOItem& item, int n)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1514808000, Qt::UTC);
    item.setCompletionPercentage(n % 7 == 0 ? 100 : n % 100);
    if (n % 7 == 0)
        item.setCompletionDate(start.addSecs(n * 60 + 3600));
    item.setOwner(QStringLiteral("/api/v1/user/2/"));
    item.setEffort(n % 10);
}

// The store the envelope is built from, with the fields the envelope carries.
void buildSourceStore()
{
    bench::writeStore(sourcePath(), fillSourceProject, fillSourceItem);
}

QString neverSyncedPath()
{
    return bench::filePath(QStringLiteral("never-synced.sqlite"));
}

// The source store's projects and items as they are before their first sync: the projects have the
// negative ids the program gives new ones, the items no server id, and all of them are marked
// edited. The upload of local changes then holds every project and item, as it does on a large
// store's first sync; building it changes nothing in the store.
void buildNeverSyncedStore()
{
    bench::writeStore(
        neverSyncedPath(),
        [](TODOList& project, int p) {
            fillSourceProject(project, p);
            project.setId_(-(1000 + p));
            project.setVersionID(0);
            project.setEdited_since(1);
        },
        [](TODOItem& item, int n) {
            fillSourceItem(item, n);
            item.setIntegerAt(TODOItem::serverIDAttribute, std::nullopt);
            item.setVersionID(0);
            item.setEdited_since(1);
        });
}

// The store document open while the building benchmarks run, and its file. Every document of the
// process shares one context, so one store is open at a time, and none while the merges open
// empty stores.
struct OpenDocument
{
    std::unique_ptr<MyDocument> document;
    QString path;
};

OpenDocument& openDocument()
{
    static OpenDocument open;
    return open;
}

void closeDocument()
{
    ProtoManager::sharedInstance().setDatamodel(nullptr);
    openDocument().document.reset();
}

MyDocument& openStore(const QString& path)
{
    OpenDocument& open = openDocument();
    if (open.document && open.path != path)
        closeDocument();
    if (!open.document) {
        open.document = std::make_unique<MyDocument>(path);
        open.path = path;
        ProtoManager::sharedInstance().setDatamodel(open.document.get());
    }
    return *open.document;
}

MyDocument& openSource()
{
    return openStore(sourcePath());
}

// The envelope's bytes, built once from the source store.
const QByteArray& envelopeBytes()
{
    static const QByteArray bytes = [] {
        openSource();
        return ProtoManager::sharedInstance().makeAllDataForTransfer();
    }();
    return bytes;
}

// The upload of local changes, built once from the never-synced store.
const QByteArray& uploadBytes()
{
    static const QByteArray bytes = [] {
        openStore(neverSyncedPath());
        return ProtoManager::sharedInstance().makeUpdatedDataForTransfer();
    }();
    return bytes;
}

// The values of one item as plain data, for the hand-filled baseline.
struct PlainItem
{
    int32_t state, index, quadrant, completion, effort, estimated, realized;
    int64_t serverID, localID, requestedTime, timestamp, parentID, childID, copiedFrom, versionID;
    bool allDay, edited;
    std::optional<int64_t> due, start, until;
    int64_t creation, completed;
    QString name, notes, icon, status, frequency, link, owner, editedBy, ownerName, creatorName, editorName,
        completerName, resource, device, box;
};

struct PlainProject
{
    int64_t id, timestamp, requestedTime, versionID, templateDate;
    int32_t state, index, centerX, centerY, lastItemIndex;
    bool edited;
    std::optional<uint64_t> creation, start, end;
    QString name, texts[4], colors[4], notes, account, owner, creator, editedBy, device, resource, box;
    std::vector<PlainItem> items;
};

std::vector<PlainProject> plainProjects()
{
    const Alllists envelope = Alllists::parseFromData(envelopeBytes());
    std::vector<PlainProject> projects;
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    for (const auto& p : envelope->todolist()) {
        PlainProject plain{p.idd(), int64_t(p.timestamp()), p.requestedtime(), p.versionid(),
                           int64_t(p.templatecreationdate()), p.state(), p.index(), p.centerx(), p.centery(),
                           p.lastitemindex(), p.editedsince() != 0,
                           p.has_creationdate() ? std::optional<uint64_t>(p.creationdate()) : std::nullopt,
                           p.has_startdate() ? std::optional<uint64_t>(p.startdate()) : std::nullopt,
                           p.has_enddate() ? std::optional<uint64_t>(p.enddate()) : std::nullopt, q(p.name()),
                           {q(p.textfirstquadrant()), q(p.textsecondquadrant()), q(p.textthirdquadrant()),
                            q(p.textfourthquadrant())},
                           {q(p.colorfirstquadrant()), q(p.colorsecondquadrant()), q(p.colorthirdquadrant()),
                            q(p.colorfourthquadrant())},
                           q(p.notes()), q(p.accounturi()), q(p.owner()), q(p.creatorusername()), q(p.editedby()),
                           q(p.editedbydevice()), q(p.resourceuri()), q(p.boxfolderid()), {}};
        for (const auto& i : p.todoitems()) {
            PlainItem item{i.state(), i.index(), i.quadrant(), i.completionpercentage(), i.effort(),
                           i.estimatedeffort(), i.realizedeffort(), i.serverid(), i.idd(), i.requestedtime(),
                           int64_t(i.timestamp()), i.parentid(), i.childid(), i.copiedfromid(), i.versionid(),
                           i.allday(), i.editedsince() != 0,
                           i.has_duedate() ? std::optional<int64_t>(int64_t(i.duedate())) : std::nullopt,
                           i.has_startdate() ? std::optional<int64_t>(int64_t(i.startdate())) : std::nullopt,
                           i.has_untildate() ? std::optional<int64_t>(int64_t(i.untildate())) : std::nullopt,
                           int64_t(i.creationdate()), int64_t(i.completiondate()), q(i.name()),
                           q(i.descriptiontext()), q(i.icon()), q(i.status()), q(i.frequency()),
                           q(i.macresourceurl()), q(i.owner()), q(i.editedby()), q(i.ownerusername()),
                           q(i.creatorusername()), q(i.editedbyusername()), q(i.completedbyusername()),
                           q(i.resourceuri()), q(i.editedbydevice()), q(i.boxfolderid())};
            plain.items.push_back(std::move(item));
        }
        projects.push_back(std::move(plain));
    }
    return projects;
}

// Pages of memory the process has touched for the first time so far. Both sides write a new
// envelope's worth of bytes at every pass: the converter into the bytes it hands out, the bare
// serialise into a new string. While the machine is short of free memory the kernel's work for new
// pages can outweigh the writing itself; a side that reused its pages would look cheaper than its
// code is. Each benchmark shows its new pages per timed pass, and the figure counts as failed when
// the two sides' counts differ.
long firstTouchedPages()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Times passes of one side from the same heap as the other side's: before each timed pass the C
// library gives the system back every free page it holds, and the pass runs once untimed, its
// bytes held while the timed pass makes its own. The timed pass so finds free what a pass of its
// own work let go of (the converter's growing buffer reuses those pages) and nothing as large as
// the envelope, which it writes into pages new to it. Without this, a pass met whatever the
// benchmark before it had freed: a free block the envelope's size took the new bytes in place of
// new pages, and a heap given back to the system left the growing buffer nothing to reuse. Under
// load a benchmark takes a single pass, so which of the two it met decided its count.
template <class Bytes> class SettledPasses
{
public:
    template <class Pass> void run(benchmark::State& state, const Pass& pass)
    {
        state.PauseTiming();
        // Swapped out, as an assignment of empty bytes may keep the string's room.
        Bytes().swap(m_held);
        malloc_trim(0);
        m_held = pass();
        const long pagesBefore = firstTouchedPages();
        state.ResumeTiming();
        // The bytes are let go of within the timed pass, as the converter's caller lets go of them.
        m_size = qsizetype(pass().size());
        m_pages += firstTouchedPages() - pagesBefore;
        m_sizesAgree = m_sizesAgree && m_size == qsizetype(m_held.size());
    }

    // The size of the bytes every pass made; nothing when two passes made different sizes.
    std::optional<qsizetype> size() const { return m_sizesAgree ? std::optional(m_size) : std::nullopt; }
    double pagesPerPass(const benchmark::State& state) const { return double(m_pages) / double(state.iterations()); }

private:
    Bytes m_held;
    qsizetype m_size = 0;
    bool m_sizesAgree = true;
    long m_pages = 0;
};

// New pages per pass of a figure and of its baseline, as their benchmarks last measured.
struct PagesPerPass
{
    double figure = 0;
    double baseline = 0;

    // Whether the two took fresh pages alike (within a tenth).
    bool evenlyWarmed() const { return baseline > 0 && figure >= baseline * 0.9 && figure <= baseline * 1.1; }
    // Adds this turn's "figure / baseline" to the note of every turn's.
    void addTo(std::string& note) const
    {
        note += (note.empty() ? "" : ", ") + std::to_string(std::lround(figure)) + " / "
                + std::to_string(std::lround(baseline));
    }
};

PagesPerPass g_buildPages;  // the build beside the bare serialise
PagesPerPass g_uploadPages; // the upload beside its bare serialise
PagesPerPass g_mergePages;  // the merge beside the raw insert (whole turns, not passes)

void BM_BuildEnvelope(benchmark::State& state)
{
    openSource();
    ProtoManager& converter = ProtoManager::sharedInstance();
    SettledPasses<QByteArray> passes;
    for (auto _ : state)
        passes.run(state, [&converter] { return converter.makeAllDataForTransfer(); });
    g_buildPages.figure = passes.pagesPerPass(state);
    state.counters["new pages"] = g_buildPages.figure;
    if (passes.size() != envelopeBytes().size())
        state.SkipWithError("the envelope changed between builds");
    state.counters["bytes"] = double(passes.size().value_or(0));
}

// Serialises the message those bytes parse into, giving new bytes each time, as every caller of
// the converter gets; the new pages per pass go to `pagesPerPass`.
void bareSerialise(benchmark::State& state, const QByteArray& bytes, double& pagesPerPass)
{
    quexel::transfer::Alllists envelope;
    envelope.ParseFromArray(bytes.constData(), int(bytes.size()));
    SettledPasses<std::string> passes;
    for (auto _ : state)
        passes.run(state, [&envelope] { return envelope.SerializeAsString(); });
    pagesPerPass = passes.pagesPerPass(state);
    state.counters["new pages"] = pagesPerPass;
    if (passes.size() != bytes.size())
        state.SkipWithError("the bare serialise gave other bytes");
}

void BM_BareSerialise(benchmark::State& state)
{
    bareSerialise(state, envelopeBytes(), g_buildPages.baseline);
}

void BM_UploadLocalChanges(benchmark::State& state)
{
    const QByteArray& expected = uploadBytes();
    openStore(neverSyncedPath());
    ProtoManager& converter = ProtoManager::sharedInstance();
    SettledPasses<QByteArray> passes;
    for (auto _ : state)
        passes.run(state, [&converter] { return converter.makeUpdatedDataForTransfer(); });
    g_uploadPages.figure = passes.pagesPerPass(state);
    state.counters["new pages"] = g_uploadPages.figure;
    if (passes.size() != expected.size())
        state.SkipWithError("the upload changed between builds");
    state.counters["bytes"] = double(passes.size().value_or(0));
}

void BM_BareSerialiseUpload(benchmark::State& state)
{
    quexel::transfer::Alllists upload;
    upload.ParseFromArray(uploadBytes().constData(), int(uploadBytes().size()));
    int items = upload.inbox_size();
    for (const auto& project : upload.todolist())
        items += project.todoitems_size();
    if (items != kItems || upload.todolist_size() != kProjects) {
        state.SkipWithError("the upload does not hold every project and item of the never-synced store");
        return;
    }
    bareSerialise(state, uploadBytes(), g_uploadPages.baseline);
}

void BM_BareFillAndSerialise(benchmark::State& state)
{
    const std::vector<PlainProject> projects = plainProjects();
    std::string out;
    const auto t = [](const QString& s) { return s.toStdString(); };
    for (auto _ : state) {
        quexel::transfer::Alllists envelope;
        for (const PlainProject& p : projects) {
            auto& m = *envelope.add_todolist();
            for (const PlainItem& i : p.items) {
                auto& o = *m.add_todoitems();
                o.set_state(i.state);
                o.set_quadrant(i.quadrant);
                o.set_index(i.index);
                o.set_name(t(i.name));
                o.set_descriptiontext(t(i.notes));
                o.set_icon(t(i.icon));
                o.set_status(t(i.status));
                o.set_frequency(t(i.frequency));
                o.set_macresourceurl(t(i.link));
                o.set_completionpercentage(i.completion);
                o.set_effort(i.effort);
                o.set_estimatedeffort(i.estimated);
                o.set_realizedeffort(i.realized);
                o.set_allday(i.allDay);
                o.set_editedsince(i.edited ? 1 : 0);
                o.set_timestamp(uint64_t(i.timestamp));
                o.set_requestedtime(i.requestedTime);
                o.set_childid(i.childID);
                o.set_parentid(i.parentID);
                o.set_copiedfromid(i.copiedFrom);
                o.set_creationdate(uint64_t(i.creation));
                o.set_completiondate(uint64_t(i.completed));
                if (i.due)
                    o.set_duedate(uint64_t(*i.due));
                if (i.start)
                    o.set_startdate(uint64_t(*i.start));
                if (i.until)
                    o.set_untildate(uint64_t(*i.until));
                o.set_serverid(i.serverID);
                o.set_idd(i.localID);
                o.set_owner(t(i.owner));
                o.set_editedby(t(i.editedBy));
                o.set_ownerusername(t(i.ownerName));
                o.set_creatorusername(t(i.creatorName));
                o.set_editedbyusername(t(i.editorName));
                o.set_completedbyusername(t(i.completerName));
                o.set_resourceuri(t(i.resource));
                o.set_editedbydevice(t(i.device));
                o.set_versionid(i.versionID);
                o.set_boxfolderid(t(i.box));
                o.set_sendstags(true);
            }
            m.set_sendstags(true);
            m.set_idd(p.id);
            m.set_name(t(p.name));
            m.set_state(p.state);
            m.set_index(p.index);
            m.set_centerx(p.centerX);
            m.set_centery(p.centerY);
            m.set_textfirstquadrant(t(p.texts[0]));
            m.set_textsecondquadrant(t(p.texts[1]));
            m.set_textthirdquadrant(t(p.texts[2]));
            m.set_textfourthquadrant(t(p.texts[3]));
            m.set_colorfirstquadrant(t(p.colors[0]));
            m.set_colorsecondquadrant(t(p.colors[1]));
            m.set_colorthirdquadrant(t(p.colors[2]));
            m.set_colorfourthquadrant(t(p.colors[3]));
            m.set_lastitemindex(p.lastItemIndex);
            m.set_editedsince(p.edited ? 1 : 0);
            m.set_timestamp(uint64_t(p.timestamp));
            m.set_requestedtime(p.requestedTime);
            m.set_notes(t(p.notes));
            m.set_accounturi(t(p.account));
            m.set_templatecreationdate(uint64_t(p.templateDate));
            if (p.creation)
                m.set_creationdate(*p.creation);
            if (p.start)
                m.set_startdate(*p.start);
            if (p.end)
                m.set_enddate(*p.end);
            m.set_owner(t(p.owner));
            m.set_creatorusername(t(p.creator));
            m.set_editedby(t(p.editedBy));
            m.set_editedbydevice(t(p.device));
            m.set_resourceuri(t(p.resource));
            m.set_versionid(p.versionID);
            m.set_boxfolderid(t(p.box));
        }
        out = envelope.SerializeAsString();
        benchmark::DoNotOptimize(out.data());
    }
    if (qsizetype(out.size()) != envelopeBytes().size())
        state.SkipWithError("the hand-filled envelope has another size");
}

// Times one merge or one raw insert from a heap given back to the system: both sides' parse and
// rows then land in pages new to the process, and the pages each touched show beside the figure.
// Without this, each side met whatever had been let go of just before it. The merge always came
// right after the source store's objects were freed and found most of its pages free (1,000 to
// 12,000 new pages of the 64,000 it touches); the raw insert found its pages free after a merge
// (tens of new pages, about 1.2 s) but not after a build, whose passes give their free pages back
// (30,000 new pages, about 2.2 s under the same load). The pair's ratio swung with the order of
// the turns, from 0.9x to 2.8x.
class SettledMerge
{
public:
    // Before the timed part.
    void start()
    {
        malloc_trim(0);
        m_pagesBefore = firstTouchedPages();
    }
    // Within the timed part, at its end.
    void stop() { m_pages = firstTouchedPages() - m_pagesBefore; }
    double pages() const { return double(m_pages); }

private:
    long m_pagesBefore = 0;
    long m_pages = 0;
};

// A fresh, empty store file with the store's schema, in place of what an earlier turn left there.
QString emptyStore(int run)
{
    const QString path = bench::filePath(QStringLiteral("merge-%1.sqlite").arg(run));
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        QFile::remove(file);
    QString error;
    if (!PersistentStore::open(path, todoListMacModel(), &error)) {
        std::fprintf(stderr, "cannot create an empty store: %s\n", qPrintable(error));
        std::exit(1);
    }
    return path;
}

void BM_ParseAndMerge(benchmark::State& state)
{
    const QByteArray bytes = envelopeBytes();
    closeDocument();
    ProtoManager& converter = ProtoManager::sharedInstance();
    int run = 0;
    qint64 items = 0;
    SettledMerge settled;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<MyDocument>(emptyStore(run++));
        converter.setDatamodel(document.get());
        settled.start();
        state.ResumeTiming();

        converter.mergeData(bytes);

        settled.stop();
        state.PauseTiming();
        items = qint64(document->managedObjectContext()->objectsOfEntity(TODOItem::entityName()).size());
        const bool saved = !document->managedObjectContext()->hasChanges();
        converter.setDatamodel(nullptr);
        document.reset();
        state.ResumeTiming();
        if (!saved) {
            state.SkipWithError("the merge did not save the store");
            break;
        }
    }
    g_mergePages.figure = settled.pages();
    state.counters["new pages"] = g_mergePages.figure;
    if (items != kItems)
        state.SkipWithError("the merge did not make every item");
}

void BM_BareParseAndInsert(benchmark::State& state)
{
    const QByteArray bytes = envelopeBytes();
    int run = 1000;
    qint64 rows = 0;
    SettledMerge settled;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray path = emptyStore(run++).toUtf8();
        settled.start();
        state.ResumeTiming();

        quexel::transfer::Alllists envelope;
        envelope.ParseFromArray(bytes.constData(), int(bytes.size()));

        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_stmt* project = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO TODOList (Z_PK, id_, name, state, textFirstQuadrant, textSecondQuadrant, "
                           "textThirdQuadrant, textFourthQuadrant, colorFirstQuadrant, colorSecondQuadrant, "
                           "colorThirdQuadrant, colorFourthQuadrant, lastItemIndex, timestamp, requestedTime, "
                           "edited_by, editedByDevice, ownersCountCache, versionID, boxFolderID, qx_notes, "
                           "templateCreationDate, creatorUsername, creationDate, accountURI, lazyFetch, edited_since) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &project, nullptr);
        sqlite3_stmt* item = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO TODOItem (Z_PK, list, serverID, id_, quadrant, \"index\", timestamp, "
                           "lastModifiedTimestamp, state, completionPercentage, owner, name, descriptionText, icon, "
                           "frequency, dueDate, creationDate, completionDate, startDate, untilDate, childID, parentID, "
                           "requestedTime, allDay, edited_by, editedByDevice, ownerUsername, creatorUsername, "
                           "editedByUsername, macResourceURL, versionID, boxFolderID, effort, copiedFromID, "
                           "completedByUsername, lastCommentID, estimatedEffort, realizedEffort, edited_since) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &item, nullptr);
        if (!project || !item) {
            state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_close_v2(db);
            break;
        }
        const auto text = [](sqlite3_stmt* s, int column, const std::string& value) {
            sqlite3_bind_text(s, column, value.data(), int(value.size()), SQLITE_STATIC);
        };
        const auto date = [](sqlite3_stmt* s, int column, bool has, uint64_t value) {
            if (has && value != 0)
                sqlite3_bind_double(s, column, double(int64_t(value)));
            else
                sqlite3_bind_null(s, column);
        };
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        qint64 projectKey = 0;
        qint64 itemKey = 0;
        for (const auto& p : envelope.todolist()) {
            ++projectKey;
            sqlite3_bind_int64(project, 1, projectKey);
            sqlite3_bind_int64(project, 2, p.idd());
            text(project, 3, p.name());
            sqlite3_bind_int(project, 4, p.state());
            text(project, 5, p.textfirstquadrant());
            text(project, 6, p.textsecondquadrant());
            text(project, 7, p.textthirdquadrant());
            text(project, 8, p.textfourthquadrant());
            text(project, 9, p.colorfirstquadrant());
            text(project, 10, p.colorsecondquadrant());
            text(project, 11, p.colorthirdquadrant());
            text(project, 12, p.colorfourthquadrant());
            sqlite3_bind_int(project, 13, p.lastitemindex());
            sqlite3_bind_int64(project, 14, int64_t(p.timestamp()));
            sqlite3_bind_int64(project, 15, p.requestedtime());
            text(project, 16, p.editedby());
            text(project, 17, p.editedbydevice());
            sqlite3_bind_int(project, 18, p.ownerscountcache());
            sqlite3_bind_int64(project, 19, p.versionid());
            text(project, 20, p.boxfolderid());
            text(project, 21, p.notes());
            sqlite3_bind_double(project, 22, double(p.templatecreationdate()));
            text(project, 23, p.creatorusername());
            date(project, 24, p.has_creationdate(), p.creationdate());
            text(project, 25, p.accounturi());
            sqlite3_bind_int(project, 26, p.lazyfetch());
            sqlite3_bind_int(project, 27, 0);
            sqlite3_step(project);
            sqlite3_reset(project);
            for (const auto& i : p.todoitems()) {
                ++itemKey;
                sqlite3_bind_int64(item, 1, itemKey);
                sqlite3_bind_int64(item, 2, projectKey);
                sqlite3_bind_int64(item, 3, i.serverid());
                sqlite3_bind_int64(item, 4, i.idd());
                sqlite3_bind_int(item, 5, i.quadrant());
                sqlite3_bind_int(item, 6, i.index());
                sqlite3_bind_int64(item, 7, int64_t(i.timestamp()));
                sqlite3_bind_double(item, 8, double(i.lastmodifiedtimestamp()));
                sqlite3_bind_int(item, 9, i.state());
                sqlite3_bind_int(item, 10, i.completionpercentage());
                text(item, 11, i.owner());
                text(item, 12, i.name());
                text(item, 13, i.descriptiontext());
                text(item, 14, i.icon());
                text(item, 15, i.frequency());
                date(item, 16, i.has_duedate(), i.duedate());
                date(item, 17, i.has_creationdate(), i.creationdate());
                date(item, 18, i.has_completiondate() && i.completionpercentage() == 100, i.completiondate());
                date(item, 19, i.has_startdate(), i.startdate());
                date(item, 20, i.has_untildate(), i.untildate());
                sqlite3_bind_int64(item, 21, i.childid());
                sqlite3_bind_int64(item, 22, i.parentid());
                sqlite3_bind_int64(item, 23, i.requestedtime());
                sqlite3_bind_int(item, 24, i.allday());
                text(item, 25, i.editedby());
                text(item, 26, i.editedbydevice());
                text(item, 27, i.ownerusername());
                text(item, 28, i.creatorusername());
                text(item, 29, i.editedbyusername());
                text(item, 30, i.macresourceurl());
                sqlite3_bind_int64(item, 31, i.versionid());
                text(item, 32, i.boxfolderid());
                sqlite3_bind_int(item, 33, i.effort());
                sqlite3_bind_int64(item, 34, i.copiedfromid());
                text(item, 35, i.completedbyusername());
                sqlite3_bind_int64(item, 36, i.lastcommentid());
                sqlite3_bind_int(item, 37, i.estimatedeffort());
                sqlite3_bind_int(item, 38, i.realizedeffort());
                sqlite3_bind_int(item, 39, 0);
                sqlite3_step(item);
                sqlite3_reset(item);
            }
        }
        const bool committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_finalize(project);
        sqlite3_finalize(item);
        sqlite3_close_v2(db);
        settled.stop();
        rows = itemKey;
        if (!committed) {
            state.SkipWithError("the raw insert did not commit");
            break;
        }
    }
    g_mergePages.baseline = settled.pages();
    state.counters["new pages"] = g_mergePages.baseline;
    if (rows != kItems)
        state.SkipWithError("the raw insert did not write every item");
}

// Short turns, each measured beside its baseline several times (bench::Turns).
BENCHMARK(BM_BuildEnvelope)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_BareSerialise)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_BareFillAndSerialise)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_UploadLocalChanges)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_BareSerialiseUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.4);
BENCHMARK(BM_ParseAndMerge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_BareParseAndInsert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    buildSourceStore();
    buildNeverSyncedStore();
    bench::FigureReporter reporter;
    bench::Turns turns(reporter, bench::kRounds);
    std::string pages;
    const size_t build = turns.add("BM_BuildEnvelope", {"BM_BareSerialise"}, [&pages] {
        g_buildPages.addTo(pages);
        return g_buildPages.evenlyWarmed();
    });
    const size_t buildBesideFill = turns.add("BM_BuildEnvelope", {"BM_BareFillAndSerialise"});
    std::string uploadPages;
    const size_t upload = turns.add("BM_UploadLocalChanges", {"BM_BareSerialiseUpload"}, [&uploadPages] {
        g_uploadPages.addTo(uploadPages);
        return g_uploadPages.evenlyWarmed();
    });
    std::string mergePagesNote;
    const size_t merge = turns.add("BM_ParseAndMerge", {"BM_BareParseAndInsert"}, [&mergePagesNote] {
        g_mergePages.addTo(mergePagesNote);
        return true;
    });
    turns.run();
    closeDocument();
    std::printf("\n%d items in %d projects, envelope of %lld bytes, upload of local changes of %lld bytes\n", kItems,
                kProjects, static_cast<long long>(envelopeBytes().size()), static_cast<long long>(uploadBytes().size()));
    bench::Verdicts verdicts("transfer_bench");
    verdicts.figure("build the envelope", turns.pairs(build), "bare serialise", bench::Target::times(1.5),
                    bench::Unit::Seconds, "new pages per pass: " + pages);
    verdicts.figure("build the envelope", turns.pairs(buildBesideFill), "bare fill + serialise", bench::Target::none());
    verdicts.figure("build the upload of local changes", turns.pairs(upload), "bare serialise", bench::Target::times(1.5),
                    bench::Unit::Seconds, "new pages per pass: " + uploadPages);
    verdicts.figure("parse + merge + save", turns.pairs(merge), "bare parse + SQLite insert", bench::Target::times(2),
                    bench::Unit::Seconds, "new pages per pass: " + mergePagesNote);
    benchmark::Shutdown();
    return verdicts.exitCode();
}
