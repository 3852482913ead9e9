// The store under disk and file faults, with a layer under SQLite that fails writes or holds the
// lock: what the store reports, what it leaves on disk, and how long it keeps the caller waiting.
#include "StoreFixture.h"

#include "support/FaultyVfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace storetest;
using testsupport::FaultyVfs;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// SQLite's whole integrity check of a file, as another program would run it ("ok" when sound).
QString integrityOf(const QString& path)
{
    RawConnection raw(path);
    return raw.column(QStringLiteral("PRAGMA integrity_check")).join(QLatin1Char('\n'));
}

int permissionsOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

class StoreFaults : public ::testing::Test, public StoreFixture
{
protected:
    void TearDown() override { close(); }

    FaultyVfs vfs;
};

// A store that cannot be made (full disk, read-only or failing disk) is reported with its cause and
// leaves no file behind, so the next start does not find an empty file and take it for a store.
TEST_F(StoreFaults, AStoreThatCannotBeMadeSaysWhyAndLeavesNothingBehind)
{
    const std::pair<FaultyVfs::Fault, StoreFault> cases[] = {{FaultyVfs::Fault::DiskFull, StoreFault::DiskFull},
                                                            {FaultyVfs::Fault::ReadOnly, StoreFault::ReadOnly},
                                                            {FaultyVfs::Fault::IOError, StoreFault::IOError}};
    for (const auto& [injected, expected] : cases) {
        SCOPED_TRACE(testsupport::faultName(injected));
        vfs.inject(injected);
        QString error;
        StoreFault fault = StoreFault::None;
        EXPECT_FALSE(PersistentStore::open(path(), testModel(), &error, &fault));
        EXPECT_EQ(fault, expected);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList());
        vfs.clear();
    }
    open();
    EXPECT_EQ(store->outcome(), PersistentStore::OpenOutcome::Created);
}

// Another program holding the lock keeps a save waiting a quarter of a second at most (it used to
// be five): the save fails as "locked", keeps its changes, and goes through once the lock is gone.
TEST_F(StoreFaults, ALockHeldByAnotherProgramFailsASaveSoonAndLosesNothing)
{
    open();
    buildScene();
    save();
    vfs.limitTo(path());
    named<Task>(QStringLiteral("a1"))->setName(QStringLiteral("edited"));
    vfs.inject(FaultyVfs::Fault::Locked);
    const qint64 sleptBefore = vfs.sleptMicroseconds();
    QString error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(store->lastSaveFault(), StoreFault::Locked);
    EXPECT_LE(vfs.sleptMicroseconds() - sleptBefore, 300 * 1000);
    EXPECT_TRUE(context->hasChanges());
    vfs.clear();
    saveAndReopen();
    EXPECT_TRUE(named<Task>(QStringLiteral("edited")));
}

// Each way of failing a write is reported as what it is, and the next save after the cause is
// gone writes every change.
TEST_F(StoreFaults, AFailedWriteIsReportedByItsCause)
{
    open();
    buildScene();
    save();
    vfs.limitTo(path());
    const std::pair<FaultyVfs::Fault, StoreFault> cases[] = {{FaultyVfs::Fault::DiskFull, StoreFault::DiskFull},
                                                            {FaultyVfs::Fault::IOError, StoreFault::IOError},
                                                            {FaultyVfs::Fault::ReadOnly, StoreFault::ReadOnly}};
    for (const auto& [injected, expected] : cases) {
        SCOPED_TRACE(testsupport::faultName(injected));
        insert<Task>(QString::fromLatin1(testsupport::faultName(injected)));
        vfs.inject(injected);
        QString error;
        EXPECT_FALSE(context->save(&error));
        EXPECT_EQ(store->lastSaveFault(), expected);
        vfs.clear();
        save();
        EXPECT_EQ(store->lastSaveFault(), StoreFault::None);
    }
    close();
    open();
    EXPECT_EQ(countOf(Task::entityName()), 7);
}

// A file put in the store's place, the store removed, or written over while it is open: the next
// save writes nothing, not into the file that is gone and not over the bytes that are there now;
// a save with nothing to write says so too. Closing leaves the file as it is (no checkpoint) and
// takes the store's log away from it, so the next opening finds the file as the other program
// left it.
TEST_F(StoreFaults, ASaveIntoAFileThatIsNoLongerTheOpenedStoreIsRefused)
{
    enum class Way { ReplacedByAnotherStore, Removed, OverwrittenInPlace, TruncatedInPlace };
    struct Case
    {
        const char* what;
        Way way;
        PersistentStore::OpenOutcome reopened;
    };
    const Case cases[] = {{"replaced by another store", Way::ReplacedByAnotherStore, PersistentStore::OpenOutcome::Opened},
                          {"removed", Way::Removed, PersistentStore::OpenOutcome::Created},
                          {"overwritten in place", Way::OverwrittenInPlace, PersistentStore::OpenOutcome::ReplacedDamaged},
                          {"truncated in place", Way::TruncatedInPlace, PersistentStore::OpenOutcome::ReplacedDamaged}};
    for (const auto& [what, way, reopened] : cases) {
        SCOPED_TRACE(what);
        m_fileName = QStringLiteral("store.sqlite");
        QFile::remove(path());
        open();
        buildScene();
        save();
        // Saved changes still in the log, which a checkpoint at closing would fold into the file.
        named<Task>(QStringLiteral("a2"))->setName(QStringLiteral("in the log"));
        save();
        ASSERT_GT(QFileInfo(path() + QStringLiteral("-wal")).size(), 0);
        const QString other = m_folder.file(QStringLiteral("other.sqlite"));
        {
            sqlite3* db = nullptr;
            sqlite3_open_v2(QFile::encodeName(other).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE foreign_data (x); INSERT INTO foreign_data VALUES (1);", nullptr,
                                   nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close_v2(db);
        }
        switch (way) {
        case Way::ReplacedByAnotherStore:
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path()).constData()), 0);
            break;
        case Way::Removed:
            ASSERT_TRUE(QFile::remove(path()));
            break;
        case Way::OverwrittenInPlace:
        case Way::TruncatedInPlace: {
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            if (way == Way::OverwrittenInPlace)
                file.write(QByteArray(4096, 'x'));
            else
                file.resize(0);
            break;
        }
        }
        const QByteArray there = readFile(path());
        QString error;
        EXPECT_FALSE(context->save(&error)) << "nothing to write";
        EXPECT_EQ(store->lastSaveFault(), StoreFault::FileReplaced);
        named<Task>(QStringLiteral("a1"))->setName(QStringLiteral("unsaved"));
        EXPECT_FALSE(context->save(&error));
        EXPECT_EQ(store->lastSaveFault(), StoreFault::FileReplaced);
        EXPECT_TRUE(context->hasChanges());
        EXPECT_EQ(readFile(path()), there);
        close();
        EXPECT_EQ(readFile(path()), there) << "closing wrote into the file";
        EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral("-shm")));
        EXPECT_EQ(QDir(m_folder.path()).entryList({QStringLiteral("store.sqlite.stale-*-wal")}).size(), 1);

        open();
        EXPECT_EQ(store->outcome(), reopened);
        EXPECT_EQ(integrityOf(path()), QStringLiteral("ok"));
        EXPECT_EQ(countOf(Task::entityName()), 0);
        if (way == Way::ReplacedByAnotherStore) {
            EXPECT_EQ(RawConnection(path()).scalar(QStringLiteral("SELECT count(*) FROM foreign_data")), 1);
        }
        close();
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
    }
}

// What a crash leaves: the store's log beside the path after the store was removed, or after
// another store was moved there. The log is set aside, never read into the file there: a new store
// opens empty and sound, the other store opens as it is.
TEST_F(StoreFaults, ALogLeftByAnotherFileIsSetAsideAndNeverReadIn)
{
    enum class Then { StoreRemoved, AnotherStoreMovedThere };
    const std::pair<const char*, Then> cases[] = {{"store removed", Then::StoreRemoved},
                                                  {"another store moved there", Then::AnotherStoreMovedThere}};
    for (const auto& [what, then] : cases) {
        SCOPED_TRACE(what);
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
        open();
        buildScene();
        save();
        for (int n = 0; n < 50; ++n)
            insert<Task>(QStringLiteral("in the log %1").arg(n));
        save();
        const QByteArray log = readFile(path() + QStringLiteral("-wal"));
        ASSERT_FALSE(log.isEmpty());
        close();

        const QString other = m_folder.file(QStringLiteral("other.sqlite"));
        {
            auto otherStore = PersistentStore::open(other, testModel());
            ASSERT_TRUE(otherStore);
            ObjectContext otherContext(otherStore);
            otherContext.insert<Task>()->setName(QStringLiteral("theirs"));
            ASSERT_TRUE(otherContext.save());
        }
        ASSERT_TRUE(QFile::remove(path()));
        if (then == Then::AnotherStoreMovedThere) {
            ASSERT_TRUE(QFile::rename(other, path()));
        }
        writeFile(path() + QStringLiteral("-wal"), log);

        open();
        EXPECT_EQ(store->outcome(), then == Then::StoreRemoved ? PersistentStore::OpenOutcome::Created
                                                                : PersistentStore::OpenOutcome::Opened);
        EXPECT_EQ(countOf(Task::entityName()), then == Then::StoreRemoved ? 0 : 1);
        close();
        EXPECT_EQ(integrityOf(path()), QStringLiteral("ok"));
        const QStringList aside = QDir(m_folder.path()).entryList({QStringLiteral("store.sqlite.stale-*-wal")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readFile(m_folder.file(aside.first())), log);
    }
}

// A log whose owner is not known (no note: an older release, or the note could not be written)
// makes the opening run the whole integrity check, which finds an index that does not match its
// table where the quick check passes: the file is set aside as damaged instead of being used.
TEST_F(StoreFaults, ALogOfUnknownOwnerMakesTheOpeningRunTheWholeIntegrityCheck)
{
    open();
    buildScene();
    save();
    close();
    {
        // Its pages stay sound, so the quick check finds nothing.
        RawConnection raw(path());
        raw.exec(QStringLiteral("PRAGMA writable_schema=ON"));
        raw.exec(QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, '(\"project\")', '(\"rank\")') "
                                "WHERE name = 'Task_project_index'"));
    }
    ASSERT_EQ(RawConnection(path()).column(QStringLiteral("PRAGMA quick_check")), QStringList{QStringLiteral("ok")});
    ASSERT_NE(integrityOf(path()), QStringLiteral("ok"));
    const QByteArray damaged = readFile(path());
    ASSERT_TRUE(QFile::remove(path() + QStringLiteral("-logowner")));
    writeFile(path() + QStringLiteral("-wal"), QByteArray());

    open();
    EXPECT_EQ(store->outcome(), PersistentStore::OpenOutcome::ReplacedDamaged);
    EXPECT_EQ(countOf(Task::entityName()), 0);
    close();
    EXPECT_EQ(integrityOf(path()), QStringLiteral("ok"));
    const QStringList aside = QDir(m_folder.path()).entryList({QStringLiteral("store.sqlite.damaged-*")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_EQ(readFile(m_folder.file(aside.first())), damaged);
}

// A save that reports success is on the disk: its commit flushed the log before it returned.
TEST_F(StoreFaults, EverySuccessfulSaveIsFlushedToTheDisk)
{
    open();
    buildScene();
    save();
    vfs.limitTo(path());
    for (int edit = 0; edit < 3; ++edit) {
        SCOPED_TRACE(edit);
        named<Task>(QStringLiteral("a1"))->setRank(10 + edit);
        const int flushed = vfs.syncs(QStringLiteral("-wal"));
        save();
        EXPECT_EQ(vfs.syncs(QStringLiteral("-wal")), flushed + 1);
    }
}

// A log or shared-memory file left read-only (SQLite gives them the store's mode when it makes
// them) would keep the store from opening: they are mended with the store.
TEST_F(StoreFaults, TheStoreItsLogAndItsSharedMemoryFileAreMadePrivateTogether)
{
    open();
    buildScene();
    save();
    close();
    // Another connection keeps the log and the shared-memory file in place.
    RawConnection keeper(path());
    keeper.exec(QStringLiteral("PRAGMA journal_mode=WAL; UPDATE Task SET rank = rank;"));
    ASSERT_TRUE(QFileInfo::exists(path() + QStringLiteral("-wal")));
    ASSERT_TRUE(QFileInfo::exists(path() + QStringLiteral("-shm")));
    ::chmod(QFile::encodeName(path()).constData(), 0644);
    ::chmod(QFile::encodeName(path() + QStringLiteral("-wal")).constData(), 0400);
    ::chmod(QFile::encodeName(path() + QStringLiteral("-shm")).constData(), 0400);
    open();
    for (const QString& file : {path(), path() + QStringLiteral("-wal"), path() + QStringLiteral("-shm")})
        EXPECT_EQ(permissionsOf(file), 0600) << file.toStdString();
}

// The write-ahead log does not keep the size of the largest save: after a checkpoint it is cut
// back, so data do not pile up in an ever larger log.
TEST_F(StoreFaults, TheWriteAheadLogIsCutBackAfterALargeSave)
{
    constexpr qint64 kLimit = 4 * 1024 * 1024;
    open();
    buildScene();
    save();
    named<Project>(QStringLiteral("alpha"))->setPayload(QByteArray(24 * 1024 * 1024, 'p'));
    save();
    ASSERT_GT(QFileInfo(path() + QStringLiteral("-wal")).size(), kLimit);
    for (int edit = 0; edit < 3; ++edit) {
        named<Task>(QStringLiteral("a2"))->setRank(10 + edit);
        save();
    }
    EXPECT_LE(QFileInfo(path() + QStringLiteral("-wal")).size(), kLimit);
    saveAndReopen();
    EXPECT_EQ(named<Project>(QStringLiteral("alpha"))->payload().size(), 24 * 1024 * 1024);
}

} // namespace
