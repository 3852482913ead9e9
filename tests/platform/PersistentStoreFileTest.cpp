/*
 * Runs the store and its object context against real files: refused and delayed saves, an upgrade
 * from an older model, damaged, empty and locked files, and read-only snapshots on another thread.
 * Tests build objects through the fixture, then go behind the store with RawConnection or raw
 * bytes to arrange or inspect the file. Many compare text listings, with snapshot() showing the
 * objects in a context and fileSnapshot() the saved state. Whole files are overwritten only while
 * the fixture has no store open on them.
 */
#include "StoreFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <functional>
#include <limits>
#include <thread>

using namespace storetest;

namespace {

STORE_CONTRACT_SUITE(StoreSaveFailure);

// A file that cannot be opened reads as empty bytes, just like an empty file, so a caller that
// needs real content has to check for it.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this function, not the test that called it; it also requires the
// return type to be void.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A save that the file refuses halfway (a trigger planted by another connection aborts the task
// writes, after other rows were already written) writes nothing, keeps every change in the
// context, and the next save after the cause is gone writes them all once.
TEST_P(StoreSaveFailure, ARefusedSaveKeepsItsChangesForTheNextOne)
{
    buildScene();
    settle();
    // Taken before the edits, so the comparison in the loop shows that neither refused attempt
    // left a row behind.
    const QStringList fileBefore = fileSnapshot();
    // The edits mix new objects, a rename, a deletion, and both to-one and many-to-many links, so
    // the refused save has work in several tables to take back.
    auto* fresh = insert<Task>(QStringLiteral("fresh"));
    fresh->setProject(named<Project>(QStringLiteral("gamma")));
    named<Task>(QStringLiteral("a1"))->setName(QStringLiteral("renamed"));
    named<Project>(QStringLiteral("beta"))->addMember(named<Person>(QStringLiteral("ann")));
    auto* b1 = named<Task>(QStringLiteral("b1"));
    context->deleteObject(b1);
    insert<Person>(QStringLiteral("dan"))->addProject(named<Project>(QStringLiteral("alpha")));
    context->processPendingChanges();
    // This one listing is the yardstick for the context after each refusal, for the file after the
    // save that succeeds, and for the context after reopening.
    const QStringList edited = snapshot();

    RawConnection other(path());
    // RAISE(ABORT) fails the statement with the text 'refused', which the loop looks for in the
    // error of the save. Deletions from Task and writes to other tables are not blocked.
    other.exec(QStringLiteral("CREATE TRIGGER refuse_insert BEFORE INSERT ON Task BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    other.exec(QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON Task BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QUrl freshID;
    // The second attempt shows that the first failure left the context able to try again with the
    // same changes and the same result.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        QString error;
        EXPECT_FALSE(context->save(&error));
        EXPECT_TRUE(error.contains(QStringLiteral("refused"))) << error.toStdString();
        EXPECT_TRUE(context->hasChanges());
        // The row number a new object was given for its first save stays its own.
        if (attempt == 0)
            freshID = fresh->objectID();
        // This holds trivially on the first pass; on the second it shows that the retry did not
        // draw another row number.
        EXPECT_EQ(fresh->objectID(), freshID);
        EXPECT_EQ(context->objectWithURI(freshID), fresh);
        EXPECT_TRUE(fresh->isInserted());
        EXPECT_TRUE(b1->isDeleted());
        EXPECT_EQ(snapshot(), edited);
        EXPECT_EQ(fileSnapshot(), fileBefore);
    }
    other.exec(QStringLiteral("DROP TRIGGER refuse_insert"));
    other.exec(QStringLiteral("DROP TRIGGER refuse_update"));
    // Nothing is edited between the refusals and this save, so whatever reaches the file comes
    // from changes the context kept.
    save();
    EXPECT_FALSE(context->hasChanges());
    EXPECT_FALSE(fresh->hasTemporaryID());
    EXPECT_EQ(fresh->objectID(), freshID);
    EXPECT_EQ(fileSnapshot(), edited);
    expectSameAfterReopen();
    EXPECT_EQ(snapshot(), edited);
}

// Fixture for tests that open the store themselves, often several times and under changing file
// names. TearDown also closes what a test left open when an ASSERT stopped it early.
class PersistentStoreFile : public ::testing::Test, public StoreFixture
{
protected:
    void TearDown() override { close(); }
};

TEST_F(PersistentStoreFile, SaveWaitsForAnotherWriterAndKeepsItsChangesWhenItGivesUp)
{
    open();
    buildScene();
    save();
    named<Task>(QStringLiteral("a1"))->setName(QStringLiteral("first"));
    {
        // A writer that finishes within the busy time-out only delays the save.
        RawConnection other(path());
        // BEGIN IMMEDIATE takes SQLite's write lock at once, so the save below is certain to meet
        // it.
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        other.exec(QStringLiteral("UPDATE Person SET name = name"));
        // The commit has to come from a second thread, because save() blocks this one while it
        // waits for the lock.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            other.exec(QStringLiteral("COMMIT"));
        });
        QElapsedTimer timer;
        timer.start();
        QString error;
        EXPECT_TRUE(context->save(&error)) << error.toStdString();
        // The timer starts after the thread does, so part of the 50 ms sleep may already have
        // passed. A limit of 40 allows for that and still proves that save() waited.
        EXPECT_GE(timer.elapsed(), 40);
        // The thread uses the connection by reference, so it must end before the block destroys
        // it. Destroying a std::thread that was not joined would also end the program.
        release.join();
    }
    named<Task>(QStringLiteral("first"))->setName(QStringLiteral("second"));
    insert<Task>(QStringLiteral("new"));
    context->processPendingChanges();
    const QStringList edited = snapshot();
    {
        // One that holds on past it makes the save fail; nothing is lost.
        RawConnection other(path());
        // No second thread frees this lock: it is held until the ROLLBACK below, which runs only
        // after save() has given up.
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        QString error;
        EXPECT_FALSE(context->save(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(context->hasChanges());
        EXPECT_EQ(snapshot(), edited);
        other.exec(QStringLiteral("ROLLBACK"));
    }
    save();
    expectSameAfterReopen();
    EXPECT_EQ(snapshot(), edited);
}

TEST_F(PersistentStoreFile, OpeningAnUnchangedStoreWritesNothing)
{
    // Every write at the opening waits for the disk before the window can show anything.
    open();
    buildScene();
    save();
    close();
    open();
    // QFileInfo gives size 0 for a missing write-ahead log as well as for an empty one, so either
    // passes. A write made while opening would have been appended there.
    EXPECT_EQ(QFileInfo(path() + QStringLiteral("-wal")).size(), 0);
}

TEST_F(PersistentStoreFile, AnOlderStoreIsUpgradedInPlace)
{
    {
        QString error;
        // The block ends the life of the older store and its context before the same file is
        // opened with the current model.
        auto older = PersistentStore::open(path(), olderTestModel(), &error);
        ASSERT_TRUE(older) << error.toStdString();
        ObjectContext oldContext(older);
        ManagedObject* project = oldContext.insertNewObject(QStringLiteral("Project"));
        project->setValue(QStringLiteral("name"), QStringLiteral("old"));
        project->setValue(QStringLiteral("counter"), 3);
        project->setValue(QStringLiteral("ratio"), 0.5);
        // The time carries 123 milliseconds, so a store that kept whole seconds only would fail
        // the comparison after the upgrade.
        project->setValue(QStringLiteral("created"), QDateTime::fromMSecsSinceEpoch(1600000000123, Qt::UTC));
        ManagedObject* task = oldContext.insertNewObject(QStringLiteral("Task"));
        task->setValue(QStringLiteral("name"), QStringLiteral("old task"));
        task->setValue(QStringLiteral("project"), QVariant::fromValue(project));
        ManagedObject* person = oldContext.insertNewObject(QStringLiteral("Person"));
        person->setValue(QStringLiteral("name"), QStringLiteral("old person"));
        person->setValue(QStringLiteral("projects"), QVariant::fromValue(QList<ManagedObject*>{project}));
        ASSERT_TRUE(oldContext.save(&error)) << error.toStdString();
    }
    {
        RawConnection raw(path());
        // Proves the setup: the file really lacks the serial column and the Note table, so the
        // opening below has something to add.
        EXPECT_FALSE(raw.column(QStringLiteral("SELECT name FROM pragma_table_info('Project')")).contains(QStringLiteral("serial")));
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Note'")), 0);
    }

    open();
    // An upgrade counts as an ordinary opening, neither as a new store nor as a replaced one.
    EXPECT_EQ(store->outcome(), PersistentStore::OpenOutcome::Opened);
    auto* project = named<Project>(QStringLiteral("old"));
    ASSERT_TRUE(project);
    EXPECT_EQ(project->counter(), 3);
    EXPECT_EQ(project->ratio(), 0.5);
    EXPECT_EQ(project->created(), QDateTime::fromMSecsSinceEpoch(1600000000123, Qt::UTC));
    // Columns added by the upgrade are empty in rows that already existed, and hasValue() must say
    // so instead of presenting a default as a stored value.
    EXPECT_FALSE(project->hasValue(QStringLiteral("serial")));
    EXPECT_FALSE(project->hasValue(QStringLiteral("payload")));
    EXPECT_EQ(names(project->tasks()), QStringList{QStringLiteral("old task")});
    EXPECT_EQ(names(project->members()), QStringList{QStringLiteral("old person")});
    project->setSerial(9);
    project->setPayload(QByteArray("new column"));
    auto* note = insert<Note>(QStringLiteral("new table"));
    named<Task>(QStringLiteral("old task"))->setNote(note);
    // The comma runs the save and reopening first, so the listing comes from reloaded objects. The
    // pointers fetched above belong to the earlier context, which is why the objects are looked up
    // by name again from here on.
    const QStringList upgraded = (saveAndReopen(), snapshot());
    EXPECT_EQ(named<Project>(QStringLiteral("old"))->serial(), 9);
    EXPECT_EQ(named<Task>(QStringLiteral("old task"))->note(), named<Note>(QStringLiteral("new table")));
    close();
    {
        RawConnection raw(path());
        const QStringList columns = raw.column(QStringLiteral("SELECT name FROM pragma_table_info('Project')"));
        EXPECT_TRUE(columns.contains(QStringLiteral("serial")) && columns.contains(QStringLiteral("payload")));
        EXPECT_TRUE(raw.column(QStringLiteral("SELECT name FROM pragma_table_info('Task')")).contains(QStringLiteral("note")));
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT value FROM Z_METADATA WHERE key = 'model_version'")), 2);
    }

    // The older program can still open the upgraded file, and its writes leave the new columns be.
    {
        QString error;
        auto older = PersistentStore::open(path(), olderTestModel(), &error);
        ASSERT_TRUE(older) << error.toStdString();
        ObjectContext oldContext(older);
        // The older model must load without complaint although the file now has columns and a Note
        // table it does not know.
        ASSERT_EQ(oldContext.loadError(), QString());
        ManagedObject* old = oldContext.fetchFirst(FetchRequest(QStringLiteral("Project"), Predicate::key(QStringLiteral("name")) == QStringLiteral("old")));
        ASSERT_TRUE(old);
        old->setValue(QStringLiteral("counter"), 4);
        ASSERT_TRUE(oldContext.save(&error)) << error.toStdString();
    }
    open();
    EXPECT_EQ(named<Project>(QStringLiteral("old"))->counter(), 4);
    EXPECT_EQ(named<Project>(QStringLiteral("old"))->serial(), 9);
    EXPECT_EQ(named<Project>(QStringLiteral("old"))->payload(), QByteArray("new column"));
    // The older program changed the counter from 3 to 4 and nothing else. With counter='4' turned
    // back into counter='3' the listing must equal the one taken after the upgrade, so a lost
    // serial, payload or note link would show as a difference.
    EXPECT_EQ(snapshot().replaceInStrings(QStringLiteral("counter='4'"), QStringLiteral("counter='3'")), upgraded);
}

// Makes a real store of a thousand tasks and closes it.
QByteArray realStoreBytes(StoreFixture& f)
{
    f.open();
    auto* project = f.insert<Project>(QStringLiteral("big"));
    for (int i = 0; i < 1000; ++i)
        f.insert<Task>(QStringLiteral("task %1 with a name long enough to fill pages").arg(i))->setProject(project);
    f.save();
    // SQLite moves the write-ahead log into the main file when the last connection closes, so
    // reading after close() finds all rows in this one file.
    f.close();
    return readFile(f.path());
}

TEST_F(PersistentStoreFile, ADamagedFileIsMovedAsideAndANewStoreOpens)
{
    // The fixed seed gives the same garbage on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    const auto garbage = [&](int size) {
        QByteArray bytes(size, '\0');
        for (char& c : bytes)
            c = char(random.bounded(256));
        return bytes;
    };
    const QByteArray real = realStoreBytes(*this);
    // The overwrite below covers bytes 20480 to 32767, three blocks of 4096 from the sixth on.
    // Requiring more than 81920 bytes keeps that stretch, and the cut at half the size, well
    // inside real content.
    ASSERT_GT(real.size(), 20 * 4096);
    QByteArray overwritten = real;
    overwritten.replace(4096 * 5, 4096 * 3, QByteArray(4096 * 3, char(0xA5)));
    // The header is given with its length of 16 because its last byte is a zero, which a
    // QByteArray made from a plain C string would leave out.
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"random bytes", garbage(8192)},
        {"a valid header over random bytes", QByteArray("SQLite format 3\0", 16) + garbage(8192)},
        {"pages overwritten", overwritten},
        {"cut in half", real.left(real.size() / 2)},
    };
    for (const auto& [what, damaged] : cases) {
        SCOPED_TRACE(what);
        // Each case gets its own file name, so the store and the set-aside copy of one case cannot
        // be mistaken for those of the next.
        m_fileName = QString::fromLatin1(what) + QStringLiteral(".sqlite");
        writeFile(path(), damaged);
        const QByteArray wal = garbage(1000);
        // A log beside the damaged file has to move along with it. Left behind, it would lie next
        // to the new store under the very name SQLite uses for that store's log.
        writeFile(path() + QStringLiteral("-wal"), wal);

        open();
        EXPECT_EQ(store->outcome(), PersistentStore::OpenOutcome::ReplacedDamaged);
        const QString aside = store->damagedCopyPath();
        ASSERT_FALSE(aside.isEmpty());
        EXPECT_EQ(readFile(aside), damaged) << "the damaged file must be kept as it was";
        EXPECT_EQ(readFile(aside + QStringLiteral("-wal")), wal);
        EXPECT_EQ(countOf(Task::entityName()), 0);
        insert<Task>(QStringLiteral("after"));
        saveAndReopen();
        // The second opening must be an ordinary one: the replacement is a working store and is
        // not set aside in its turn.
        EXPECT_EQ(store->outcome(), PersistentStore::OpenOutcome::Opened);
        EXPECT_TRUE(named<Task>(QStringLiteral("after")));
        close();
    }
}

// A file whose rows all read while its check fails (its item indexes overwritten, which a load
// never reads): the objects loaded while the check ran are not handed out, and the file is set
// aside like any damaged one.
TEST_F(PersistentStoreFile, AFileThatFailsItsCheckAfterItsRowsLoadedIsSetAside)
{
    const QByteArray real = realStoreBytes(*this);
    QByteArray damaged = real;
    {
        RawConnection raw(path());
        const qint64 pageSize = raw.scalar(QStringLiteral("PRAGMA page_size"));
        const QStringList roots =
            raw.column(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Task'"));
        ASSERT_FALSE(roots.isEmpty());
        // SQLite counts pages from 1, so page n begins at (n - 1) * pageSize: with pages of 4096
        // bytes, root page 5 begins at byte 16384. Only root pages of Task's indexes are
        // overwritten; the pages holding the rows stay whole.
        for (const QString& root : roots)
            damaged.replace((root.toLongLong() - 1) * pageSize, pageSize, QByteArray(pageSize, char(0xA5)));
    }
    writeFile(path(), damaged);
    {
        RawConnection raw(path());
        // NOT INDEXED makes SQLite count in the table itself. A plain count may walk an index
        // instead, and those are now overwritten.
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM Task NOT INDEXED")), 1000);
        // A sound file answers quick_check with the single row 'ok'. Together with the count above
        // this proves the setup: readable rows in a file that fails its check.
        EXPECT_NE(raw.column(QStringLiteral("PRAGMA quick_check")).value(0), QStringLiteral("ok"));
    }
    // The raw connection has just had the damaged file open. The comparison with the copy set
    // aside means something only if the bytes are still the same.
    ASSERT_EQ(readFile(path()), damaged);

    open();
    EXPECT_EQ(store->outcome(), PersistentStore::OpenOutcome::ReplacedDamaged);
    EXPECT_EQ(readFile(store->damagedCopyPath()), damaged) << "the damaged file must be kept as it was";
    EXPECT_EQ(countOf(Task::entityName()), 0);
    EXPECT_EQ(countOf(Project::entityName()), 0);
}

// An empty file, or an SQLite file without a single table, where a store was, passes SQLite's
// check but holds no store: it was cut short or overwritten. It is set aside like a damaged one,
// so that nobody takes the empty store that replaces it for the user's data.
TEST_F(PersistentStoreFile, AnEmptyOrTablelessFileIsDamagedAndAMissingOneIsANewStore)
{
    QByteArray tableless;
    {
        const QString scratch = m_folder.file(QStringLiteral("scratch.sqlite"));
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(scratch).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // Setting user_version makes SQLite write the first page, which gives a valid database
        // with no tables. Without a write the new file would stay at zero bytes and repeat the
        // empty case.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close_v2(db);
        tableless = readFile(scratch);
        ASSERT_FALSE(tableless.isEmpty());
    }
    const std::pair<const char*, QByteArray> cases[] = {{"empty", QByteArray()}, {"tableless", tableless}};
    for (const auto& [what, content] : cases) {
        SCOPED_TRACE(what);
        m_fileName = QString::fromLatin1(what) + QStringLiteral(".sqlite");
        writeFile(path(), content);
        open();
        EXPECT_EQ(store->outcome(), PersistentStore::OpenOutcome::ReplacedDamaged);
        ASSERT_FALSE(store->damagedCopyPath().isEmpty());
        EXPECT_EQ(readFile(store->damagedCopyPath()), content);
        insert<Task>(QStringLiteral("after"));
        saveAndReopen();
        EXPECT_EQ(store->outcome(), PersistentStore::OpenOutcome::Opened);
        EXPECT_TRUE(named<Task>(QStringLiteral("after")));
        close();
    }
    // No file at all is the one case here that counts as a new store, so the outcome is Created
    // and nothing is set aside.
    m_fileName = QStringLiteral("missing.sqlite");
    open();
    EXPECT_EQ(store->outcome(), PersistentStore::OpenOutcome::Created);
}

// Every table of a file with its rows, as text, read by SQLite alone: what an open that fails must
// leave as it was.
QStringList fileRows(const QString& path)
{
    RawConnection raw(path);
    // SQLite keeps no sql text for the indexes it makes by itself, and joining NULL with || gives
    // NULL, so without ifnull those lines would lose their type and name.
    QStringList rows = raw.column(QStringLiteral("SELECT type || ' ' || name || ': ' || ifnull(sql, '') FROM sqlite_master ORDER BY name"));
    for (const QString& table : raw.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        QStringList columns;
        // quote() writes each value as an SQL literal, so NULL, the number 1 and the text '1' stay
        // distinct, and one NULL does not blank the whole row. For columns key and value the query
        // selects quote("key") || ',' || quote("value").
        for (const QString& column : raw.column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)))
            columns << QStringLiteral("quote(\"%1\")").arg(column);
        for (const QString& row : raw.column(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(columns.join(QStringLiteral(" || ',' || ")), table)))
            rows << table + QStringLiteral(": ") + row;
    }
    return rows;
}

// Values another program wrote, or that a damaged page changed where SQLite's check does not look,
// are read as nothing they are not: a value that cannot be what its column holds is skipped, a row
// the store could not have numbered stays in the file unread, one-to-one ends that do not name each
// other are no link, and a file the store cannot open is reported and left as it was. The objects
// loaded from such a file stay in step and can be changed and saved.
TEST_F(PersistentStoreFile, DamagedValuesAreSkippedAndAFileThatCannotOpenIsLeftAsItWas)
{
    enum class Outcome { Loaded, Refused };
    // One piece of SQL run on a copy of the scene, and what opening the result must give. A
    // Refused case has no check function, since no objects exist to look at.
    struct Case
    {
        const char* what;
        const char* sql;
        Outcome outcome;
        std::function<void(StoreFixture&)> check; // Loaded: what the objects show
        const char* error = "";                   // Refused: part of the reason given
    };
    const Case cases[] = {
        {"texts and blobs where numbers belong",
         "UPDATE Task SET rank = 'high', due = 'tomorrow' WHERE name = 'a1';"
         "UPDATE Project SET counter = x'0102' WHERE name = 'alpha'",
         Outcome::Loaded,
         [](StoreFixture& f) {
             // SQLite keeps text that is no number as text even in a numeric column, so the loader
             // meets it there. Only the bad values are dropped: the row of a1 still loads, and a2
             // keeps its rank.
             EXPECT_FALSE(f.named<Task>(QStringLiteral("a1"))->hasValue(QStringLiteral("rank")));
             EXPECT_FALSE(f.named<Task>(QStringLiteral("a1"))->hasValue(QStringLiteral("due")));
             EXPECT_FALSE(f.named<Project>(QStringLiteral("alpha"))->hasValue(QStringLiteral("counter")));
             EXPECT_EQ(f.named<Task>(QStringLiteral("a2"))->rank(), 2);
         }},
        {"numbers at the ends of their range",
         "UPDATE Project SET serial = 9223372036854775807, ratio = -1.7e308 WHERE name = 'alpha'", Outcome::Loaded,
         [](StoreFixture& f) {
             // This value would not survive a detour through double, which has no room for all of
             // its digits.
             EXPECT_EQ(f.named<Project>(QStringLiteral("alpha"))->serial(), std::numeric_limits<qint64>::max());
             EXPECT_EQ(f.named<Project>(QStringLiteral("alpha"))->ratio(), -1.7e308);
         }},
        {"links that are no row number or name no row",
         "UPDATE Task SET project = (SELECT Z_PK FROM Project WHERE name = 'alpha') + 0.5 WHERE name = 'loose';"
         "UPDATE Task SET project = 'beta', assignee = 999 WHERE name = 'b1';"
         "UPDATE Task SET assignee = -1 WHERE name = 'a1'",
         Outcome::Loaded,
         [](StoreFixture& f) {
             // A row number plus 0.5 must not be rounded to the row of alpha. The listing at the
             // end checks the other side of the link: loose has not joined alpha's tasks, and a1
             // stays there although its assignee was dropped.
             EXPECT_EQ(f.named<Task>(QStringLiteral("loose"))->project(), nullptr);
             EXPECT_EQ(f.named<Task>(QStringLiteral("b1"))->project(), nullptr);
             EXPECT_EQ(f.named<Task>(QStringLiteral("b1"))->assignee(), nullptr);
             EXPECT_EQ(f.named<Task>(QStringLiteral("a1"))->assignee(), nullptr);
             EXPECT_EQ(names(f.named<Project>(QStringLiteral("alpha"))->tasks()), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
         }},
        {"join rows that are no row numbers or name no row",
         "INSERT INTO Person_projects (Z_SOURCE, Z_TARGET) VALUES"
         " ((SELECT Z_PK FROM Person WHERE name = 'ann') + 0.5, (SELECT Z_PK FROM Project WHERE name = 'gamma')),"
         " ('ann', (SELECT Z_PK FROM Project WHERE name = 'gamma')),"
         " (999, (SELECT Z_PK FROM Project WHERE name = 'gamma')),"
         " ((SELECT Z_PK FROM Person WHERE name = 'bob'), -3)",
         Outcome::Loaded,
         [](StoreFixture& f) {
             // Three of the added rows point at gamma, from half a row number, from a text and
             // from the absent row 999, and none may make a member. The fourth has a bad target
             // and must leave bob's two real projects alone.
             EXPECT_EQ(names(f.named<Project>(QStringLiteral("gamma"))->members()), QStringList());
             EXPECT_EQ(names(f.named<Person>(QStringLiteral("bob"))->projects()), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
         }},
        {"rows the store could not have numbered",
         "INSERT INTO Task (Z_PK, name) VALUES (0, 'zero'), (-7, 'negative'), (9223372036854775807, 'last')", Outcome::Loaded,
         [](StoreFixture& f) {
             // Only the four tasks of the scene count. Of the three added rows, two are not
             // positive and the third has the largest row number SQLite allows, after which no
             // other could follow.
             EXPECT_EQ(f.countOf(Task::entityName()), 4);
             EXPECT_FALSE(f.named<Task>(QStringLiteral("zero")) || f.named<Task>(QStringLiteral("negative"))
                          || f.named<Task>(QStringLiteral("last")));
         }},
        {"recorded highest row numbers out of range",
         "INSERT OR REPLACE INTO Z_METADATA (key, value) VALUES ('highest_row_id:Task', 9223372036854775807),"
         " ('highest_row_id:Note', 'many'), ('highest_row_id:Person', -4)",
         Outcome::Loaded, [](StoreFixture& f) { EXPECT_EQ(f.countOf(Task::entityName()), 4); }},
        {"one-to-one ends that do not name each other",
         "UPDATE Note SET task = (SELECT Z_PK FROM Task WHERE name = 'b1');"
         "INSERT INTO Note (Z_PK, name, task) VALUES (100, 'second note', (SELECT Z_PK FROM Task WHERE name = 'a2'));"
         "UPDATE Task SET note = 100 WHERE name IN ('a2', 'loose')",
         Outcome::Loaded,
         [](StoreFixture& f) {
             // A link needs both ends to agree. The note of a1 now names b1 while a1 still names
             // that note, so both ends come out empty. Both a2 and loose name note 100, but that
             // note names a2, so only this pair is linked.
             auto* second = f.named<Note>(QStringLiteral("second note"));
             EXPECT_EQ(f.named<Task>(QStringLiteral("a1"))->note(), nullptr);
             EXPECT_EQ(f.named<Note>(QStringLiteral("a1 note"))->task(), nullptr);
             EXPECT_EQ(f.named<Task>(QStringLiteral("a2"))->note(), second);
             EXPECT_EQ(second->task(), f.named<Task>(QStringLiteral("a2")));
             EXPECT_EQ(f.named<Task>(QStringLiteral("loose"))->note(), nullptr);
         }},
        {"a table of no entity and a model version of another program",
         "CREATE TABLE Ghost (Z_PK INTEGER PRIMARY KEY, name TEXT); INSERT INTO Ghost VALUES (1, 'boo');"
         "UPDATE Z_METADATA SET value = 99 WHERE key = 'model_version'",
         Outcome::Loaded, [](StoreFixture& f) { EXPECT_EQ(f.countOf(Task::entityName()), 4); }},
        {"a blank identifier", "UPDATE Z_METADATA SET value = NULL WHERE key = 'identifier'", Outcome::Loaded,
         [](StoreFixture& f) { EXPECT_FALSE(f.store->identifier().isEmpty()); }},
        {"metadata the store cannot keep",
         "DROP TABLE Z_METADATA; CREATE TABLE Z_METADATA (key TEXT PRIMARY KEY); INSERT INTO Z_METADATA VALUES ('identifier')",
         Outcome::Refused, nullptr, "Store schema"},
    };

    open();
    buildScene();
    save();
    close();
    // Each case starts from these same bytes under its own file name, so the damage of one case
    // never adds to that of another.
    const QByteArray scene = readFile(path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_fileName = QString::fromLatin1(c.what) + QStringLiteral(".sqlite");
        writeFile(path(), scene);
        // The connection is a temporary that is closed again within this statement, before the
        // store opens the file.
        ASSERT_TRUE(RawConnection(path()).exec(QString::fromLatin1(c.sql)));
        // Taken after the damage and before the opening, so a refused opening can be shown to have
        // changed no row and no table definition.
        const QStringList rows = fileRows(path());
        QString error;
        context = PersistentStore::openAndLoad(path(), testModel(), &error);
        if (c.outcome == Outcome::Refused) {
            EXPECT_FALSE(context);
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
            EXPECT_EQ(fileRows(path()), rows);
            // A refused file must not be set aside either: it stays under its own name and no copy
            // marked as damaged appears in the folder.
            EXPECT_EQ(QDir(m_folder.path()).entryList({QStringLiteral("*damaged*")}), QStringList());
            continue;
        }
        ASSERT_TRUE(context) << error.toStdString();
        // Set by hand because the context came from openAndLoad(); the check for a blank
        // identifier reads the store through the fixture.
        store = context->store();
        EXPECT_EQ(store->outcome(), PersistentStore::OpenOutcome::Opened);
        expectConsistent();
        c.check(*this);
        // The objects can be changed, deleted and saved; what the file gives back is in step.
        for (ManagedObject* note : std::vector<ManagedObject*>(context->objectsOfEntity(Note::entityName())))
            context->deleteObject(note);
        // The scene's b1 is also a target of several damaged links, so deleting it exercises the
        // clean-up of links that were skipped while loading.
        context->deleteObject(named<Task>(QStringLiteral("b1")));
        insert<Task>(QStringLiteral("after"))->setProject(named<Project>(QStringLiteral("gamma")));
        expectSameAfterReopen();
        ASSERT_TRUE(named<Task>(QStringLiteral("after")));
        // A permanent ID shows that a row number could still be given out, which matters most
        // where the file records 9223372036854775807 as the highest one for Task.
        EXPECT_FALSE(named<Task>(QStringLiteral("after"))->hasTemporaryID());
        close();
    }
}

// A store that another program holds locked cannot be checked; that is no reason to set it aside.
TEST_F(PersistentStoreFile, ALockedStoreIsNotTakenForDamaged)
{
    open();
    buildScene();
    save();
    close();
    const QByteArray before = readFile(path());
    {
        RawConnection other(path());
        // In write-ahead-log mode BEGIN EXCLUSIVE alone still lets other connections read. The
        // exclusive locking mode shuts out readers as well, so the store cannot even be checked.
        other.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        other.exec(QStringLiteral("UPDATE Person SET name = name"));
        QString error;
        EXPECT_FALSE(PersistentStore::open(path(), testModel(), &error));
        EXPECT_FALSE(error.isEmpty());
        other.exec(QStringLiteral("ROLLBACK"));
    }
    EXPECT_TRUE(QFileInfo::exists(path()));
    EXPECT_EQ(QDir(m_folder.path()).entryList({QStringLiteral("*damaged*")}), QStringList());
    // In exclusive locking mode a rollback does not let go of the file; closing the connection at
    // the end of the block does. The store can therefore be opened only from here on.
    open();
    EXPECT_EQ(store->outcome(), PersistentStore::OpenOutcome::Opened);
    EXPECT_EQ(countOf(Task::entityName()), 4);
}

TEST_F(PersistentStoreFile, ASnapshotOnAnotherThreadReadsWhatWasSaved)
{
    open();
    buildScene();
    save();
    const QStringList saved = snapshot();
    // Neither this rename nor the new task is saved, so neither may appear in what the worker
    // reads.
    named<Task>(QStringLiteral("a1"))->setName(QStringLiteral("unsaved"));
    insert<Task>(QStringLiteral("unsaved task"));

    QStringList seen;
    QString error;
    bool readOnly = false;
    bool refusedSave = false;
    // The main thread does nothing but wait in join() while the worker runs, so the captured
    // variables need no lock and the context is not used by two threads at once.
    std::thread worker([&] {
        std::unique_ptr<ObjectContext> reader = context->openReadOnlySnapshot(&error);
        if (!reader)
            return;
        seen = snapshot(reader.get());
        readOnly = reader->store()->isReadOnly() && !reader->undoManager();
        // Changing an object in memory is not what gets refused; the change gives the save below
        // something to write.
        reader->objectsOfEntity(Task::entityName()).front()->setValue(QStringLiteral("rank"), 99);
        QString saveError;
        // Both ways to the file are tried: save() must fail and give a reason, and batchDelete()
        // must return -1. The deletion is attempted only if the save was refused.
        refusedSave = !reader->save(&saveError) && !saveError.isEmpty()
            && reader->batchDelete(FetchRequest(Task::entityName()), &saveError) == -1;
    });
    worker.join();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(seen, saved);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(refusedSave);
    EXPECT_EQ(fileSnapshot(), saved);
}

// Each snapshot is one moment of the file: never half of a save, even while saves go on.
TEST_F(PersistentStoreFile, SnapshotsNeverSeeHalfASave)
{
    open();
    auto* ledger = insert<Project>(QStringLiteral("ledger"));
    ledger->setCounter(0);
    save();
    // The atomics are shared while both threads run. The error text is a plain string, which the
    // main thread reads only after join().
    std::atomic<bool> done{false};
    std::atomic<bool> workerFailed{false};
    std::atomic<int> snapshots{0};
    std::atomic<int> torn{0};
    QString workerError;
    std::thread worker([&] {
        while (!done) {
            QString error;
            std::unique_ptr<ObjectContext> reader = context->openReadOnlySnapshot(&error);
            if (!reader) {
                workerError = error;
                workerFailed = true;
                return;
            }
            const auto& projects = reader->objectsOfEntity(Project::entityName());
            const auto* seenLedger = projects.empty() ? nullptr : static_cast<const Project*>(projects.front());
            // The ledger's counter, its linked tasks and a separate count of tasks must agree:
            // after the seventh save all three are 7, and 7 tasks beside a counter of 6 would be
            // half a save. A missing ledger also counts as torn, since it was saved before the
            // worker started.
            if (!seenLedger || seenLedger->counter() != seenLedger->tasks().size()
                || qint64(seenLedger->tasks().size()) != reader->count(FetchRequest(Task::entityName())))
                ++torn;
            ++snapshots;
        }
    });
    // The saves go on until the reader has taken its snapshots among them, however slowly a busy
    // machine lets it run.
    for (int n = 1; !workerFailed && (n < 100 || snapshots < 20); ++n) {
        // The new task and the raised counter go into the same save, so the file moves from n - 1
        // to n in both at once. The loop makes at least 99 saves unless the worker fails.
        auto* task = insert<Task>(QStringLiteral("entry %1").arg(n));
        task->setProject(ledger);
        ledger->setCounter(n);
        save();
    }
    // Must be set before join(), because the worker leaves its loop only on this flag or on an
    // error.
    done = true;
    worker.join();
    EXPECT_TRUE(workerError.isEmpty()) << workerError.toStdString();
    EXPECT_GE(snapshots, 5);
    EXPECT_EQ(torn, 0) << "of " << snapshots << " snapshots";
}

} // namespace
