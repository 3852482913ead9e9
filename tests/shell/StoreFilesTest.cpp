/*
 * Runs the store-file code against real SQLite files in a temporary folder: migration of older
 * stores to the current name, rotating backup slots, single copies and folder permissions. Most
 * tests first ask StoreFiles for its folder or data file path, because that call also creates the
 * folder they then write into. Stores are told apart by a marker text written when they are made
 * and read back after the operation, so a test can prove which content ended up under which name.
 * Slot counters live in the same UserDefaults object that StoreFiles was given, which lets tests
 * set them beforehand and read them afterwards.
 */
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/FaultyVfs.h"
#include "tests/support/TestSupport.h"

#include "platform/PrivateFolder.h"
#include "platform/UserDefaults.h"
#include "shell/SqliteStoreFile.h"
#include "shell/StoreFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

using shelltest::makeStore;
using shelltest::markerOf;
using shelltest::Sqlite;

namespace {

// Returns -1 when stat fails, so a missing path can never equal an expected mode. The 07777 mask
// keeps the set-id and sticky bits, so a stray one of those fails the comparison too.
int permissionsOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// gtest builds a new fixture for each test, so every test starts with its own folder and no stored
// counters. The defaults file lies beside the share folder, not in the data folder, and so stays
// out of the file listings.
class StoreFilesTest : public ::testing::Test
{
protected:
    StoreFilesTest() : defaults(folder.file(QStringLiteral("defaults.ini"))), files(folder.file(QStringLiteral("share")), defaults) {}

    QString dataFolder() const { return folder.file(QStringLiteral("share/Vornhalt/Quexel")); }
    // Builds the path only; the folder must already exist before a test writes to it.
    QString inData(const QString& name) const { return dataFolder() + QLatin1Char('/') + name; }
    QStringList filesInData() const
    {
        return QDir(dataFolder()).entryList(QDir::Files, QDir::Name);
    }

    // Declaration order matters: the constructor derives the other two members from this folder,
    // and StoreFiles is given the defaults. Destruction runs in reverse, so the folder outlives
    // both users.
    testsupport::TempFolder folder;
    UserDefaults defaults;
    StoreFiles files;
};

// The expected copies begin at 2_15, with none named 2_14, and the release numbers jump from 2_18
// to 2_21.
TEST_F(StoreFilesTest, OnlyA2_14StoreTravelsTheWholeChainLeavingOneCopyPerStep)
{
    ASSERT_FALSE(files.pathForFolder().isEmpty());
    ASSERT_TRUE(makeStore(inData(QStringLiteral("quexel_2_14.sqlite")), QStringLiteral("from 2.14")));

    files.backupOnMigrationIfNeeded();

    // The whole listing is compared, so a leftover older store, log or partial file fails the test
    // as surely as a missing copy.
    EXPECT_EQ(filesInData(),
              (QStringList{"quexel_2_15.sqlite.bck", "quexel_2_16.sqlite.bck", "quexel_2_17.sqlite.bck",
                           "quexel_2_18.sqlite.bck", "quexel_2_21.sqlite.bck", "quexel_2_22.sqlite.bck",
                           "quexel_2_23.sqlite.bck", "quexel_2_24.sqlite.bck", "quexel_2_25.sqlite"}));
    EXPECT_EQ(markerOf(inData(QStringLiteral("quexel_2_25.sqlite"))), QStringLiteral("from 2.14"));
    EXPECT_EQ(markerOf(inData(QStringLiteral("quexel_2_15.sqlite.bck"))), QStringLiteral("from 2.14"));

    // A later launch finds nothing to do.
    files.backupOnMigrationIfNeeded();
    // Eight copies plus the current store.
    EXPECT_EQ(filesInData().size(), 9);
}

TEST_F(StoreFilesTest, TheOldestStoreLeavesACopyNamedAfterRelease2_3)
{
    // The oldest store carries no release number in its name, so its copy needs a name of its own,
    // 2_3, to fit in with the others.
    ASSERT_TRUE(makeStore(files.pathForFolder() + QStringLiteral("/quexel.sqlite"), QStringLiteral("oldest")));
    files.backupOnMigrationIfNeeded();
    EXPECT_EQ(markerOf(inData(QStringLiteral("quexel_2_3.sqlite.bck"))), QStringLiteral("oldest"));
    EXPECT_EQ(markerOf(inData(QStringLiteral("quexel_2_25.sqlite"))), QStringLiteral("oldest"));
    // The store is moved rather than copied; if it stayed, the next launch would find an old store
    // again.
    EXPECT_FALSE(QFileInfo::exists(inData(QStringLiteral("quexel.sqlite"))));
}

TEST_F(StoreFilesTest, AStepDoesNothingWhenTheNewerStoreExists)
{
    // Called for its side effect of creating the folder; the path itself is not needed.
    files.pathForFolder();
    ASSERT_TRUE(makeStore(inData(QStringLiteral("quexel_2_24.sqlite")), QStringLiteral("older")));
    ASSERT_TRUE(makeStore(inData(QStringLiteral("quexel_2_25.sqlite")), QStringLiteral("current")));
    files.backupOnMigrationIfNeeded();
    EXPECT_EQ(markerOf(inData(QStringLiteral("quexel_2_24.sqlite"))), QStringLiteral("older"));
    EXPECT_EQ(markerOf(inData(QStringLiteral("quexel_2_25.sqlite"))), QStringLiteral("current"));
    // No copy either: the step is skipped as a whole, not begun with a backup and abandoned at the
    // move.
    EXPECT_FALSE(QFileInfo::exists(inData(QStringLiteral("quexel_2_24.sqlite.bck"))));
}

// The two markers differ, so the checks show that the earlier copy was not overwritten and that
// the newer data still reached the current name.
TEST_F(StoreFilesTest, AnExistingBackupCopyIsKeptAndTheStoreStillMoves)
{
    files.pathForFolder();
    ASSERT_TRUE(makeStore(inData(QStringLiteral("quexel_2_24.sqlite")), QStringLiteral("new data")));
    ASSERT_TRUE(makeStore(inData(QStringLiteral("quexel_2_24.sqlite.bck")), QStringLiteral("earlier copy")));
    files.backupOnMigrationIfNeeded();
    EXPECT_EQ(markerOf(inData(QStringLiteral("quexel_2_24.sqlite.bck"))), QStringLiteral("earlier copy"));
    EXPECT_EQ(markerOf(inData(QStringLiteral("quexel_2_25.sqlite"))), QStringLiteral("new data"));
    EXPECT_FALSE(QFileInfo::exists(inData(QStringLiteral("quexel_2_24.sqlite"))));
}

// A damaged store can never be copied; it goes forward as it is, with its log, so that opening it
// keeps it aside for rescue and tells the user, instead of stopping every start.
TEST_F(StoreFilesTest, ADamagedOlderStoreGoesForwardAsItIs)
{
    files.pathForFolder();
    // Bytes without the SQLite header, so SQLite refuses the file as not being a database.
    const QByteArray garbage(4096, 'x');
    for (const QString& name : {QStringLiteral("quexel_2_24.sqlite"), QStringLiteral("quexel_2_24.sqlite-wal")}) {
        // Closed at the end of each round, which flushes the bytes to disk before the migration
        // looks at the file.
        QFile broken(inData(name));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(garbage);
    }

    // An empty optional means no error is reported, so the start goes on in spite of the damage.
    EXPECT_FALSE(files.backupOnMigrationIfNeeded().has_value());

    EXPECT_FALSE(QFileInfo::exists(inData(QStringLiteral("quexel_2_24.sqlite"))));
    for (const QString& name : {QStringLiteral("quexel_2_25.sqlite"), QStringLiteral("quexel_2_25.sqlite-wal")}) {
        QFile moved(inData(name));
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly)) << name.toStdString();
        // Compared byte for byte: neither the store nor its log may be altered or truncated on the
        // way.
        EXPECT_EQ(moved.readAll(), garbage);
    }
}

TEST_F(StoreFilesTest, MigrationCarriesDataStillInTheWriteAheadLogAndTakesItsCompanionFilesAlong)
{
    files.pathForFolder();
    const QString older = inData(QStringLiteral("quexel_2_23.sqlite"));
    {
        // The migration has to run inside this scope. Closing the last connection would checkpoint
        // the log into the main file and delete it, and the test would no longer cover data that
        // exists only in the log.
        Sqlite writer(older);
        ASSERT_TRUE(writer.exec(QStringLiteral("CREATE TABLE marker (value TEXT); INSERT INTO marker VALUES ('in the log');")));
        // The connection stays open (no checkpoint), as when the program was killed.
        ASSERT_TRUE(QFileInfo::exists(older + QStringLiteral("-wal")));
        files.backupOnMigrationIfNeeded();
    }
    EXPECT_EQ(markerOf(inData(QStringLiteral("quexel_2_25.sqlite"))), QStringLiteral("in the log"));
    EXPECT_EQ(markerOf(inData(QStringLiteral("quexel_2_23.sqlite.bck"))), QStringLiteral("in the log"));
    // Checked after the writer has closed, so its closing must not have left anything under the
    // old names either.
    EXPECT_FALSE(QFileInfo::exists(older));
    EXPECT_FALSE(QFileInfo::exists(older + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(older + QStringLiteral("-shm")));
}

// Quits 0 to 9 fill slots 0 to 9 and bring the counter back to 0; quit 10 then overwrites slot 0
// and leaves the counter at 1. Slots 1 to 9 therefore still hold the quit of their own number.
TEST_F(StoreFilesTest, ElevenQuitsFillTheTenSlotsAndOverwriteTheOldest)
{
    const QString store = files.pathForDataFile();
    for (int quit = 0; quit < 11; ++quit) {
        // Clears the previous round's store so that the new one holds only its own marker.
        SqliteStoreFile::remove(store);
        ASSERT_TRUE(makeStore(store, QStringLiteral("quit %1").arg(quit)));
        files.backupCurrentStoreWithTrack(QStringLiteral("save"));
    }
    for (int slot = 1; slot < 10; ++slot)
        EXPECT_EQ(markerOf(files.backupPath(QStringLiteral("save"), slot)), QStringLiteral("quit %1").arg(slot));
    EXPECT_EQ(markerOf(files.backupPath(QStringLiteral("save"), 0)), QStringLiteral("quit 10"));
    EXPECT_EQ(defaults.integerValue(QStringLiteral("_currentBackupNumbersave")), 1);
    // Spelled out to pin the file name: track, slot number, then the name of the current store.
    EXPECT_TRUE(QFileInfo::exists(inData(QStringLiteral("save_backup3_quexel_2_25.sqlite"))));
    // Each track has its own counter, so saving must not touch the one for sync.
    EXPECT_FALSE(defaults.contains(QStringLiteral("_currentBackupNumbersync")));
}

TEST_F(StoreFilesTest, SlotCountersWrapAndStayInRange)
{
    struct Case
    {
        int stored;
        int writtenSlot;
        int next;
    };
    // Any stored number is brought into 0 to 9 before use: 23 writes slot 3 and stores 4. For -1
    // the C++ remainder would be -1, so it has to be wrapped to 9, after which the counter returns
    // to 0.
    const Case cases[] = {{9, 9, 0}, {0, 0, 1}, {23, 3, 4}, {-1, 9, 0}};
    ASSERT_TRUE(makeStore(files.pathForDataFile(), QStringLiteral("store")));
    for (const Case& c : cases) {
        defaults.setValue(StoreFiles::slotCounterKey(QStringLiteral("sync")), c.stored);
        // The first and last cases both write slot 9. Without this removal the last one would pass
        // on the file left by the first.
        SqliteStoreFile::remove(files.backupPath(QStringLiteral("sync"), c.writtenSlot));
        files.backupCurrentStoreWithTrack(QStringLiteral("sync"));
        EXPECT_TRUE(QFileInfo::exists(files.backupPath(QStringLiteral("sync"), c.writtenSlot))) << c.stored;
        // Read by its literal key, which pins the stored name; a changed key would make existing
        // counters start over.
        EXPECT_EQ(defaults.integerValue(QStringLiteral("_currentBackupNumbersync")), c.next) << c.stored;
    }
}

// A backup replaces its slot only with a complete, sound copy of a store that holds data; any other
// outcome leaves the good copy in the slot, and the counter on it, as they were.
TEST_F(StoreFilesTest, ABackupNeverReplacesItsSlotWithAFailedEmptyOrDamagedCopy)
{
    enum class Problem { NoStore, DiskFull, IOError, ReadOnly, EmptyStore, DamagedStore };
    const std::pair<const char*, Problem> cases[] = {
        {"no store", Problem::NoStore},     {"disk full", Problem::DiskFull},
        {"I/O error", Problem::IOError},    {"read-only", Problem::ReadOnly},
        {"empty store", Problem::EmptyStore}, {"damaged store", Problem::DamagedStore}};
    const QString store = files.pathForDataFile();
    const QString slot = files.backupPath(QStringLiteral("save"), 0);
    testsupport::FaultyVfs vfs;
    // Confines the faults to the slot being written, so the failure falls on the copy and not on
    // the store it is read from.
    vfs.limitTo(slot);
    for (const auto& [what, problem] : cases) {
        SCOPED_TRACE(what);
        // Every case starts alike: a good copy in slot 0, the counter pointing at it and no
        // current store. The switch then sets up just the one problem.
        SqliteStoreFile::remove(slot);
        ASSERT_TRUE(makeStore(slot, QStringLiteral("good")));
        defaults.setValue(StoreFiles::slotCounterKey(QStringLiteral("save")), 0);
        SqliteStoreFile::remove(store);
        switch (problem) {
        case Problem::NoStore:
            break;
        case Problem::DiskFull:
        case Problem::IOError:
        case Problem::ReadOnly:
            ASSERT_TRUE(makeStore(store, QStringLiteral("new")));
            vfs.inject(problem == Problem::DiskFull  ? testsupport::FaultyVfs::Fault::DiskFull
                       : problem == Problem::IOError ? testsupport::FaultyVfs::Fault::IOError
                                                     : testsupport::FaultyVfs::Fault::ReadOnly);
            break;
        case Problem::EmptyStore:
        case Problem::DamagedStore: {
            // Left at zero bytes for the empty case. SQLite accepts such a file as a valid
            // database without tables, so copying it raises no error and it has to be refused for
            // holding no data.
            QFile file(store);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            if (problem == Problem::DamagedStore)
                file.write(QByteArray(4096, 'x'));
            break;
        }
        }
        EXPECT_FALSE(files.backupCurrentStoreWithTrack(QStringLiteral("save")));
        // The faults must be lifted before the slot is opened again, or reading the marker could
        // fail for the wrong reason.
        vfs.clear();
        EXPECT_EQ(markerOf(slot), QStringLiteral("good"));
        // The counter stays at 0, so the next attempt aims at the same slot and does not skip it.
        EXPECT_EQ(defaults.integerValue(StoreFiles::slotCounterKey(QStringLiteral("save"))), 0);
        EXPECT_EQ(QDir(dataFolder()).entryList({QStringLiteral("*.partial*")}), QStringList());
    }
    // The counter-check: with the same slot and counter, a sound store does replace the good copy,
    // so the refusals above come from the problems and not from the setup.
    SqliteStoreFile::remove(store);
    ASSERT_TRUE(makeStore(store, QStringLiteral("new")));
    EXPECT_TRUE(files.backupCurrentStoreWithTrack(QStringLiteral("save")));
    EXPECT_EQ(markerOf(slot), QStringLiteral("new"));
    EXPECT_EQ(permissionsOf(slot), 0600);
    EXPECT_EQ(defaults.integerValue(StoreFiles::slotCounterKey(QStringLiteral("save"))), 1);
}

TEST_F(StoreFilesTest, ABackupTakenWhileTheStoreIsOpenHoldsEveryCommittedChange)
{
    Sqlite open(files.pathForDataFile());
    ASSERT_TRUE(open.exec(QStringLiteral("CREATE TABLE item (name TEXT)")));
    for (int row = 0; row < 200; ++row)
        ASSERT_TRUE(open.exec(QStringLiteral("INSERT INTO item VALUES ('item %1')").arg(row)));
    ASSERT_TRUE(open.exec(QStringLiteral("BEGIN; INSERT INTO item VALUES ('last'); COMMIT;")));
    // Proves that committed rows are still in the log; a plain copy of the main file would miss
    // them.
    ASSERT_GT(QFileInfo(files.pathForDataFile() + QStringLiteral("-wal")).size(), 0);
    // An open transaction that is not committed is not in the copy.
    ASSERT_TRUE(open.exec(QStringLiteral("BEGIN; INSERT INTO item VALUES ('uncommitted');")));

    files.backupCurrentStoreWithTrack(QStringLiteral("save"));
    // Rolled back only after the backup, so the transaction was open while the copy was taken.
    ASSERT_TRUE(open.exec(QStringLiteral("ROLLBACK")));

    // The copy stands alone: no log, shared-memory or partial file beside it.
    const QString backup = files.backupPath(QStringLiteral("save"), 0);
    EXPECT_EQ(QDir(dataFolder()).entryList({QStringLiteral("*.partial*"), QStringLiteral("save_backup*")}, QDir::Files),
              QStringList{QFileInfo(backup).fileName()});
    Sqlite copy(backup, false);
    // 200 single inserts plus the row named last; 202 would mean that the uncommitted row got in.
    EXPECT_EQ(copy.text(QStringLiteral("SELECT count(*) FROM item")), QStringLiteral("201"));
    EXPECT_EQ(copy.text(QStringLiteral("SELECT name FROM item ORDER BY rowid DESC LIMIT 1")), QStringLiteral("last"));
    EXPECT_EQ(copy.text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

TEST_F(StoreFilesTest, ACopyNeverOverwritesAndLeavesNoPartialFile)
{
    const QString store = files.pathForDataFile();
    ASSERT_TRUE(makeStore(store, QStringLiteral("source")));
    ASSERT_TRUE(makeStore(inData(QStringLiteral("target.sqlite")), QStringLiteral("target")));
    QString error;
    EXPECT_FALSE(SqliteStoreFile::copy(store, inData(QStringLiteral("target.sqlite")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(markerOf(inData(QStringLiteral("target.sqlite"))), QStringLiteral("target"));
    // A missing source must fail without creating anything. The error argument is left out here,
    // so it is optional.
    EXPECT_FALSE(SqliteStoreFile::copy(inData(QStringLiteral("missing.sqlite")), inData(QStringLiteral("other.sqlite"))));
    EXPECT_FALSE(QFileInfo::exists(inData(QStringLiteral("other.sqlite.partial"))));
    EXPECT_FALSE(QFileInfo::exists(inData(QStringLiteral("other.sqlite"))));
}

TEST_F(StoreFilesTest, AStaleWriteAheadLogBesideTheDestinationIsNotReadIntoTheCopy)
{
    const QString store = files.pathForDataFile();
    ASSERT_TRUE(makeStore(store, QStringLiteral("fresh")));
    const QString target = inData(QStringLiteral("copy.sqlite"));
    {
        // A store in WAL mode whose file went away but whose log stayed behind.
        Sqlite stale(target);
        // Closing this connection deletes the log, so it is copied under another name while the
        // connection is open and put back once the main file is gone.
        ASSERT_TRUE(stale.exec(QStringLiteral("CREATE TABLE marker (value TEXT); INSERT INTO marker VALUES ('stale');")));
        QFile::copy(target + QStringLiteral("-wal"), target + QStringLiteral(".keep-wal"));
    }
    QFile::remove(target);
    QFile::rename(target + QStringLiteral(".keep-wal"), target + QStringLiteral("-wal"));

    // SQLite finds a log by the database's name alone. Were the stale one left in place, its
    // intact frames could be replayed over the new copy and the marker would read stale.
    ASSERT_TRUE(SqliteStoreFile::copy(store, target));
    EXPECT_EQ(markerOf(target), QStringLiteral("fresh"));
}

TEST_F(StoreFilesTest, TheDataFolderIsPrivateAndItsParentsAreLeftAsTheyAre)
{
    const QString share = folder.file(QStringLiteral("share"));
    // The levels exist beforehand and get explicit modes, so the result does not depend on the
    // umask. Only the last level may be tightened, since the parents can be shared with other
    // programs.
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    ::chmod(QFile::encodeName(share).constData(), 0755);
    ::chmod(QFile::encodeName(share + QStringLiteral("/Vornhalt")).constData(), 0755);
    ::chmod(QFile::encodeName(dataFolder()).constData(), 0755);

    EXPECT_EQ(files.pathForFolder(), dataFolder());
    EXPECT_EQ(permissionsOf(dataFolder()), 0700);
    EXPECT_EQ(permissionsOf(share + QStringLiteral("/Vornhalt")), 0755);
    EXPECT_EQ(permissionsOf(share), 0755);
    EXPECT_EQ(files.pathForDataFile(), dataFolder() + QStringLiteral("/quexel_2_25.sqlite"));
}

TEST_F(StoreFilesTest, NewDataFolderLevelsAreMadePrivate)
{
    EXPECT_EQ(files.pathForFolder(), dataFolder());
    // Unlike a parent that was already there, which keeps its 0755, a level created by StoreFiles
    // itself becomes private.
    EXPECT_EQ(permissionsOf(folder.file(QStringLiteral("share/Vornhalt"))), 0700);
    EXPECT_EQ(permissionsOf(dataFolder()), 0700);
}

TEST_F(StoreFilesTest, AMissingDataFolderIsReportedWithItsPath)
{
    // A regular file stands where the parent folder should be, so no folder can be created below
    // it, whatever rights the test runs with.
    QFile blocker(folder.file(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StoreFiles blocked(folder.file(QStringLiteral("file")), defaults);
    StoreFolderError error;
    EXPECT_TRUE(blocked.pathForFolder(&error).isEmpty());
    EXPECT_EQ(error.filePath, folder.file(QStringLiteral("file/Vornhalt/Quexel")));
    EXPECT_FALSE(error.description.isEmpty());
    EXPECT_TRUE(blocked.pathForDataFile().isEmpty());
    // With no folder there is nothing to back up, and the counter must not even be created.
    blocked.backupCurrentStoreWithTrack(QStringLiteral("save"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("_currentBackupNumbersave")));
}

TEST(PrivateFolderTest, TheTemporaryFolderIsPrivateAndSubFoldersStayInside)
{
    const QString base = PrivateFolder::temporaryFolder();
    EXPECT_TRUE(QFileInfo(base).isDir());
    EXPECT_EQ(permissionsOf(base), 0700);
    // Slashes become underscores, so a given name stays a single path component: ../../escape
    // turns into .._.._escape, where the dots no longer climb. A bare .. has no slash but would
    // still mean the parent, so it is replaced as a whole.
    const struct
    {
        QString given;
        QString expected;
    } cases[] = {{QStringLiteral("drops"), QStringLiteral("drops")},
                 {QStringLiteral("../../escape"), QStringLiteral(".._.._escape")},
                 {QStringLiteral(".."), QStringLiteral("_")},
                 {QStringLiteral("a/b"), QStringLiteral("a_b")}};
    for (const auto& c : cases) {
        const QString path = PrivateFolder::temporaryFolder(c.given);
        EXPECT_EQ(path, base + QLatin1Char('/') + c.expected) << c.given.toStdString();
        EXPECT_EQ(permissionsOf(path), 0700) << c.given.toStdString();
    }
}

} // namespace
