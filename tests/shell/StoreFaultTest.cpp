// The program's start and quit with the store under disk and file faults: a layer under SQLite
// fails writes as a full, failing or read-only disk would, or holds the lock as another program
// would. Every test ends as a user would check: the next start has every save the program
// acknowledged, good backups are intact, and the user was told.
#include "tests/shell/ProgramInProcess.h"
#include "tests/support/FaultyVfs.h"
#include "tests/support/TestNames.h"

#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "shell/SqliteStoreFile.h"
#include "sync/QXRestManager.h"
#include "sync/SyncController.h"
#include "sync/SyncStatusMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

using shelltest::itemNamesIn;
using shelltest::makeStore;
using shelltest::markerOf;
using shelltest::Sqlite;
using testsupport::FaultyVfs;

namespace {

const QString kStoreName = QStringLiteral("quexel_2_25.sqlite");
const QString kCannotSave = QStringLiteral("Quexel cannot save your changes.");
const QString kCannotOpen = QStringLiteral("Quexel cannot open your data.");
const QString kCannotMigrate = QStringLiteral("Quexel cannot carry your data forward to this version.");

int permissionsOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// SQLite's whole integrity check of a file, as another program would run it ("ok" when sound).
QString integrityOf(const QString& path)
{
    Sqlite db(path, false);
    return db.text(QStringLiteral("PRAGMA integrity_check"));
}

const QString kDamaged = QStringLiteral("Your local data file was damaged.");

class StoreFaultTest : public shelltest::ProgramInProcess
{
protected:
    // The program's store is closed in TearDown, before the layer goes.
    FaultyVfs vfs;
    QStringList alertMessages() const { return alerts.messages(); }
};

struct FaultCase
{
    FaultyVfs::Fault injected;
    StoreFault reported;
    const char* toldAs; // words of the alert that name the cause
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << testsupport::faultName(c.injected);
}

std::string caseName(const ::testing::TestParamInfo<FaultCase>& info)
{
    return testsupport::testNameOf(testsupport::faultName(info.param.injected));
}

class SaveFaultTest : public StoreFaultTest, public ::testing::WithParamInterface<FaultCase>
{
};

// Saves that start to fail are told once, with the cause; the status line says so; autosave tries
// again after ever longer waits; and quitting tries once more and asks before it loses anything.
TEST_P(SaveFaultTest, AFailingSaveIsToldRetriedAndNeverDroppedAtQuit)
{
    const FaultCase& c = GetParam();
    start();
    document().setAutosaveDelay(10);
    addItem(QStringLiteral("saved before"));
    ASSERT_TRUE(document().saveContext());

    vfs.limitTo(storePath());
    vfs.inject(c.injected);
    QSignalSpy failures(&document(), &MyDocument::saveFailed);
    QList<int> retryDelays;
    QObject::connect(&document(), &MyDocument::saveFailed,
                     [this, &retryDelays] { retryDelays << document().scheduledAutosaveDelay(); });
    addItem(QStringLiteral("typed while failing"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return failures.count() >= 3; }, std::chrono::seconds(10)));
    testsupport::spinEventLoop();

    EXPECT_EQ(document().saveFault(), c.reported);
    ASSERT_EQ(alertMessages(), QStringList{kCannotSave}) << "one alert for the whole episode";
    EXPECT_TRUE(alerts.shown.first().informativeText.contains(QLatin1String(c.toldAs)))
        << alerts.shown.first().informativeText.toStdString();
    EXPECT_EQ(QXRestManager::sharedInstance().statusMessage(), SyncStatusMessage::storeFaultText(c.reported));
    ASSERT_GE(retryDelays.size(), 3);
    EXPECT_LT(retryDelays.at(0), retryDelays.at(1));
    EXPECT_LT(retryDelays.at(1), retryDelays.at(2));

    // At quit the save is tried again and fails; the user retries once in vain, then frees the
    // disk (or closes the other program) and retries again.
    int questions = 0;
    alerts.beforeAnswer = [&](const Alert& alert) {
        if (alert.message.endsWith(QLatin1String("not saved.")) && ++questions == 2)
            vfs.clear();
    };
    alerts.shown.clear();
    quit();
    EXPECT_EQ(quits, 1);
    ASSERT_EQ(alerts.shown.size(), 2);
    EXPECT_EQ(alerts.shown.first().message, QStringLiteral("1 change is not saved."));
    EXPECT_EQ(alerts.shown.first().buttons, (QStringList{"Retry", "Quit and Lose 1 Change"}));

    vfs.clear();
    EXPECT_EQ(itemNamesIn(storePath()), (QStringList{"saved before", "typed while failing"}));
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaultTest,
                         ::testing::Values(FaultCase{FaultyVfs::Fault::DiskFull, StoreFault::DiskFull, "is full"},
                                           FaultCase{FaultyVfs::Fault::IOError, StoreFault::IOError, "reported an error"},
                                           FaultCase{FaultyVfs::Fault::ReadOnly, StoreFault::ReadOnly, "read-only"},
                                           FaultCase{FaultyVfs::Fault::Locked, StoreFault::Locked, "Another program"}),
                         caseName);

// Choosing to quit anyway loses only what was never saved, and says how much that is.
TEST_F(StoreFaultTest, QuittingAndLosingTheChangesKeepsEverySaveThatWasAcknowledged)
{
    start();
    addItem(QStringLiteral("saved before"));
    ASSERT_TRUE(document().saveContext());
    vfs.limitTo(storePath());
    vfs.inject(FaultyVfs::Fault::DiskFull);
    addItem(QStringLiteral("lost one"));
    addItem(QStringLiteral("lost two"));
    alerts.answers = {AlertPresenter::kSecondButton};
    quit();
    EXPECT_EQ(quits, 1);
    ASSERT_EQ(alertMessages(), QStringList{QStringLiteral("2 changes are not saved.")});
    EXPECT_EQ(alerts.shown.first().buttons.last(), QStringLiteral("Quit and Lose 2 Changes"));
    vfs.clear();
    EXPECT_EQ(itemNamesIn(storePath()), QStringList{"saved before"});
}

class MigrationFaultTest : public StoreFaultTest, public ::testing::WithParamInterface<FaultCase>
{
};

// A store of an earlier release that cannot be copied forward stays the user's data: no new, empty
// store takes its place, the user is told and may quit, and the next start carries it forward.
TEST_P(MigrationFaultTest, AStoreThatCannotBeCarriedForwardStaysAndTheNextStartTriesAgain)
{
    const FaultCase& c = GetParam();
    QDir().mkpath(dataFile(QString()));
    {
        // Stores of earlier releases kept a write-ahead log too: reading one makes its
        // shared-memory file, which a full disk keeps from growing.
        Sqlite older(dataFile(QStringLiteral("quexel_2_24.sqlite")));
        ASSERT_TRUE(older.exec(QStringLiteral("CREATE TABLE marker (value TEXT); INSERT INTO marker VALUES ('older data');")));
    }
    vfs.limitTo(dataFile(QString()));
    vfs.inject(c.injected);
    alerts.answers = {AlertPresenter::kSecondButton};
    start();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(delegate->initialized());
    ASSERT_EQ(alertMessages(), QStringList{kCannotMigrate});
    EXPECT_EQ(alerts.shown.first().buttons, (QStringList{"Retry", "Quit"}));
    EXPECT_TRUE(alerts.shown.first().informativeText.contains(QLatin1String(c.toldAs)));
    EXPECT_FALSE(QFileInfo::exists(storePath()));
    vfs.clear();
    EXPECT_EQ(markerOf(dataFile(QStringLiteral("quexel_2_24.sqlite"))), QStringLiteral("older data"));

    alerts.shown.clear();
    start();
    EXPECT_TRUE(delegate->initialized());
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_EQ(markerOf(storePath()), QStringLiteral("older data"));
    EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("quexel_2_24.sqlite"))));
    EXPECT_EQ(permissionsOf(storePath()), 0600);
}

INSTANTIATE_TEST_SUITE_P(Faults, MigrationFaultTest,
                         ::testing::Values(FaultCase{FaultyVfs::Fault::DiskFull, StoreFault::DiskFull, "is full"},
                                           FaultCase{FaultyVfs::Fault::IOError, StoreFault::IOError, "reported an error"},
                                           FaultCase{FaultyVfs::Fault::ReadOnly, StoreFault::ReadOnly, "read-only"}),
                         caseName);

// A store file cut to nothing, or left without a table, where a store was: the start sets it aside
// and says so, and neither track's backups are overwritten by the empty store that replaces it.
TEST_F(StoreFaultTest, AnEmptyStoreFileIsTakenForDamagedAndTheBackupsStay)
{
    const std::pair<const char*, bool> cases[] = {{"cut to nothing", false}, {"without a table", true}};
    for (const auto& [what, tableless] : cases) {
        SCOPED_TRACE(what);
        QDir(home.file(QStringLiteral("data"))).removeRecursively();
        defaults.removeValue(StoreFiles::slotCounterKey(QStringLiteral("save")));
        start();
        addItem(QStringLiteral("kept in the backup"));
        quit();
        const QString backup = dataFile(QStringLiteral("save_backup0_") + kStoreName);
        ASSERT_EQ(itemNamesIn(backup), QStringList{"kept in the backup"});
        SqliteStoreFile::remove(storePath());
        if (tableless) {
            Sqlite db(storePath(), false);
            ASSERT_TRUE(db.exec(QStringLiteral("PRAGMA user_version = 3")));
        } else {
            QFile empty(storePath());
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }

        alerts.shown.clear();
        alerts.answers = {AlertPresenter::kThirdButton}; // Decide Later
        start();
        EXPECT_TRUE(delegate->initialized());
        EXPECT_EQ(alertMessages(), QStringList{kDamaged});
        EXPECT_EQ(QDir(dataFile(QString())).entryList({kStoreName + QStringLiteral(".damaged-*")}).size(), 1);
        // A full sync's backup and the quit's backup both leave the good copies alone.
        delegate->backupCurrentStoreWithTrack(QStringLiteral("sync"));
        quit();
        EXPECT_EQ(itemNamesIn(backup), QStringList{"kept in the backup"});
        EXPECT_EQ(defaults.integerValue(StoreFiles::slotCounterKey(QStringLiteral("save"))), 1);
        EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("sync_backup0_") + kStoreName)));
        StoreFiles(environment().dataHome, defaults).releaseBackups();
    }
}

// On a nearly full disk the quit's backup fails: the good copy in the slot it was going to replace
// stays whole, and the slot counter stays on it until a backup succeeds there.
TEST_F(StoreFaultTest, ABackupThatCannotBeWrittenLeavesTheGoodCopyInItsSlot)
{
    const QString slot0 = dataFile(QStringLiteral("save_backup0_") + kStoreName);
    start();
    addItem(QStringLiteral("first"));
    quit();
    ASSERT_EQ(itemNamesIn(slot0), QStringList{"first"});
    // Ten quits later the counter is back at this slot.
    defaults.setValue(StoreFiles::slotCounterKey(QStringLiteral("save")), 0);

    start();
    addItem(QStringLiteral("second"));
    ASSERT_TRUE(document().saveContext());
    vfs.limitTo(dataFile(QStringLiteral("save_backup")));
    vfs.inject(FaultyVfs::Fault::DiskFull);
    quit();
    vfs.clear();
    EXPECT_EQ(itemNamesIn(slot0), QStringList{"first"});
    EXPECT_EQ(defaults.integerValue(StoreFiles::slotCounterKey(QStringLiteral("save"))), 0);
    EXPECT_EQ(QDir(dataFile(QString())).entryList({QStringLiteral("*.partial*")}), QStringList());

    start();
    quit();
    EXPECT_EQ(itemNamesIn(slot0), (QStringList{"first", "second"}));
    EXPECT_EQ(defaults.integerValue(StoreFiles::slotCounterKey(QStringLiteral("save"))), 1);
    EXPECT_EQ(permissionsOf(slot0), 0600);
}

class OpenFaultTest : public StoreFaultTest, public ::testing::WithParamInterface<FaultCase>
{
protected:
    // The fault begins: for a lock, another program opens the store and starts writing.
    void injectFault()
    {
        if (GetParam().injected != FaultyVfs::Fault::Locked) {
            vfs.limitTo(dataFile(QString()));
            vfs.inject(GetParam().injected);
            return;
        }
        otherProgram = std::make_unique<Sqlite>(storePath());
        ASSERT_TRUE(otherProgram->exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    void clearFault()
    {
        vfs.clear();
        otherProgram.reset();
    }

    std::unique_ptr<Sqlite> otherProgram;
};

// A store that cannot be opened (or made) at the start gives an alert that names the cause and
// offers Retry and Quit: Retry after the cause is gone opens it; a store this start began to
// make and could not finish is not taken for a damaged one.
TEST_P(OpenFaultTest, AStoreThatCannotBeOpenedIsExplainedWithRetryAndQuit)
{
    const FaultCase& c = GetParam();
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing store" : "new store");
        if (c.injected == FaultyVfs::Fault::Locked && !existing)
            continue; // a lock needs a file to hold
        QDir(home.file(QStringLiteral("data"))).removeRecursively();
        if (existing) {
            start();
            addItem(QStringLiteral("from before"));
            quit();
        }
        injectFault();
        alerts.shown.clear();
        int asked = 0;
        alerts.beforeAnswer = [&](const Alert&) {
            if (++asked == 2)
                clearFault();
        };
        start();
        ASSERT_TRUE(testsupport::waitUntil([&] { return delegate->initialized(); }, std::chrono::seconds(20)));
        alerts.beforeAnswer = {};
        ASSERT_EQ(alertMessages(), (QStringList{kCannotOpen, kCannotOpen}));
        EXPECT_EQ(alerts.shown.first().style, Alert::Style::Critical);
        EXPECT_EQ(alerts.shown.first().buttons, (QStringList{"Retry", "Quit"}));
        EXPECT_TRUE(alerts.shown.first().informativeText.contains(QLatin1String(c.toldAs)))
            << alerts.shown.first().informativeText.toStdString();
        EXPECT_EQ(QDir(dataFile(QString())).entryList({QStringLiteral("*.damaged-*")}), QStringList());
        EXPECT_EQ(itemNamesIn(storePath()), existing ? QStringList{"from before"} : QStringList{});
        quit();
    }
    // Quit instead: the program ends, uninitialised, without touching the store.
    const QByteArray before = readFile(storePath());
    injectFault();
    alerts.answers = {AlertPresenter::kSecondButton};
    const int quitsBefore = quits;
    start();
    EXPECT_EQ(quits, quitsBefore + 1);
    EXPECT_FALSE(delegate->initialized());
    clearFault();
    EXPECT_EQ(readFile(storePath()), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, OpenFaultTest,
                         ::testing::Values(FaultCase{FaultyVfs::Fault::DiskFull, StoreFault::DiskFull, "is full"},
                                           FaultCase{FaultyVfs::Fault::ReadOnly, StoreFault::ReadOnly, "read-only"},
                                           FaultCase{FaultyVfs::Fault::Locked, StoreFault::Locked, "Another program"}),
                         caseName);

// The store file replaced or written over while the program has it open: saves stop instead of
// writing into a file that is not the store, the user is told, and the quit neither writes into it
// (no save, no log folded in) nor copies it over a good backup, also when nothing was edited after.
TEST_F(StoreFaultTest, AStoreFileReplacedWhileOpenIsNeitherWrittenNorBackedUp)
{
    struct Case
    {
        const char* what;
        bool inPlace;    // written over in place, or another file moved there
        bool editAfter;
    };
    const Case cases[] = {{"moved there, edited after", false, true},
                          {"moved there, nothing edited after", false, false},
                          {"written over in place, edited after", true, true},
                          {"written over in place, nothing edited after", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(home.file(QStringLiteral("data"))).removeRecursively();
        const QString slot0 = dataFile(QStringLiteral("save_backup0_") + kStoreName);
        start();
        addItem(QStringLiteral("before"));
        quit();
        ASSERT_EQ(itemNamesIn(slot0), QStringList{"before"});
        defaults.setValue(StoreFiles::slotCounterKey(QStringLiteral("save")), 0);

        start();
        document().setAutosaveDelay(10);
        // Saved, and still in the log that closing would fold into the file.
        addItem(QStringLiteral("saved in the log"));
        ASSERT_TRUE(document().saveContext());
        if (c.inPlace) {
            QFile file(storePath());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.write(QByteArray(8192, 'x'));
        } else {
            const QString other = dataFile(QStringLiteral("other.sqlite"));
            ASSERT_TRUE(makeStore(other, QStringLiteral("another program")));
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(storePath()).constData()), 0);
        }
        const QByteArray replacement = readFile(storePath());
        alerts.shown.clear();
        if (c.editAfter) {
            addItem(QStringLiteral("typed after"));
            ASSERT_TRUE(testsupport::waitUntil([&] { return document().saveFault() == StoreFault::FileReplaced; }));
            testsupport::spinEventLoop();
            ASSERT_EQ(alertMessages(), QStringList{kCannotSave});
            EXPECT_TRUE(alerts.shown.first().informativeText.contains(QLatin1String("replaced")));
            EXPECT_EQ(QXRestManager::sharedInstance().statusMessage(),
                      SyncStatusMessage::storeFaultText(StoreFault::FileReplaced));
        }

        alerts.answers = {AlertPresenter::kSecondButton};
        quit();
        if (c.editAfter)
            EXPECT_EQ(alerts.shown.last().message, QStringLiteral("1 change is not saved."));
        else
            EXPECT_EQ(alertMessages(), QStringList()) << "nothing is lost, nothing to ask";
        EXPECT_EQ(readFile(storePath()), replacement);
        EXPECT_FALSE(QFileInfo::exists(storePath() + QStringLiteral("-wal")));
        EXPECT_EQ(itemNamesIn(slot0), QStringList{"before"});
        EXPECT_EQ(integrityOf(slot0), QStringLiteral("ok"));
        EXPECT_EQ(defaults.integerValue(StoreFiles::slotCounterKey(QStringLiteral("save"))), 0);
        EXPECT_EQ(QDir(dataFile(QString())).entryList({QStringLiteral("save_backup*")}), QStringList{QStringLiteral("save_backup0_") + kStoreName});
        alerts.answers.clear();
    }
}

// The store removed, or another store moved in its place, while the program has it open: the log
// of the store that was there is never read into the file of the next start. The next start opens
// what is there (a new store, or the other one as it is), sound and without a word of damage.
TEST_F(StoreFaultTest, TheLogOfAStoreRemovedOrReplacedWhileOpenIsNeverReadIntoTheNextOne)
{
    struct Case
    {
        const char* what;
        bool anotherStoreMovedThere;
        QStringList itemsNextStart;
    };
    const Case cases[] = {{"removed", false, {}}, {"another store moved there", true, {"one", "two"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(home.file(QStringLiteral("data"))).removeRecursively();
        defaults.removeValue(StoreFiles::slotCounterKey(QStringLiteral("save")));
        const QString slot0 = dataFile(QStringLiteral("save_backup0_") + kStoreName);
        start();
        addItem(QStringLiteral("one"));
        addItem(QStringLiteral("two"));
        quit();
        ASSERT_EQ(itemNamesIn(slot0), (QStringList{"one", "two"}));

        start();
        addItem(QStringLiteral("three"));
        ASSERT_TRUE(document().saveContext());
        ASSERT_GT(QFileInfo(storePath() + QStringLiteral("-wal")).size(), 0);
        if (c.anotherStoreMovedThere) {
            // A valid store of the program (a copy of the backup) put in the store's place.
            const QString other = dataFile(QStringLiteral("other.sqlite"));
            ASSERT_TRUE(SqliteStoreFile::copy(slot0, other));
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(storePath()).constData()), 0);
        } else {
            ASSERT_TRUE(QFile::remove(storePath()));
        }
        alerts.shown.clear();
        quit();
        EXPECT_EQ(alertMessages(), QStringList());
        EXPECT_FALSE(QFileInfo::exists(storePath() + QStringLiteral("-wal")));

        start();
        EXPECT_TRUE(delegate->initialized());
        EXPECT_EQ(alertMessages(), QStringList()) << "no damage to tell of";
        quit();
        EXPECT_EQ(itemNamesIn(storePath()), c.itemsNextStart);
        EXPECT_EQ(integrityOf(storePath()), QStringLiteral("ok"));
        EXPECT_EQ(QDir(dataFile(QString())).entryList({kStoreName + QStringLiteral(".damaged-*")}), QStringList());
        EXPECT_EQ(itemNamesIn(slot0), (QStringList{"one", "two"}));
        EXPECT_EQ(integrityOf(slot0), QStringLiteral("ok"));
    }
}

// After a start that found the store damaged, the backups are the only copies of the data from
// before it. They stay as they are across later starts and quits, each of which asks again, until
// the user restores one (the store then holds the backup's items) or goes on with the new store.
TEST_F(StoreFaultTest, TheBackupsOfADamagedStartStayUntilTheUserHasChosen)
{
    struct Case
    {
        const char* what;
        int laterStarts; // answered Decide Later, after the damaged start was
        int choice;
        QStringList itemsAfter;
    };
    const Case cases[] = {
        {"restored at the damaged start", 0, AlertPresenter::kFirstButton, {"one", "two"}},
        {"restored after ten starts", 10, AlertPresenter::kFirstButton, {"one", "two"}},
        {"new store kept after ten starts", 10, AlertPresenter::kSecondButton, {"typed after"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(home.file(QStringLiteral("data"))).removeRecursively();
        defaults.removeValue(StoreFiles::slotCounterKey(QStringLiteral("save")));
        const QString slot0 = dataFile(QStringLiteral("save_backup0_") + kStoreName);
        start();
        addItem(QStringLiteral("one"));
        addItem(QStringLiteral("two"));
        quit();
        ASSERT_EQ(itemNamesIn(slot0), (QStringList{"one", "two"}));
        // The store cut to nothing, as by a crash on a full disk.
        ASSERT_TRUE(QFile::resize(storePath(), 0));

        alerts.shown.clear();
        alerts.answers = {c.laterStarts == 0 ? c.choice : AlertPresenter::kThirdButton};
        start();
        EXPECT_TRUE(delegate->initialized());
        ASSERT_EQ(alertMessages(), QStringList{kDamaged});
        EXPECT_EQ(alerts.shown.first().buttons, (QStringList{"Restore Backup", "Start Empty", "Decide Later"}));
        const QStringList damaged = QDir(dataFile(QString())).entryList({kStoreName + QStringLiteral(".damaged-*")});
        ASSERT_EQ(damaged.size(), 1);
        EXPECT_TRUE(alerts.shown.first().informativeText.contains(damaged.first()));
        EXPECT_TRUE(alerts.shown.first().informativeText.contains(QLatin1String("Until you choose, Quexel keeps every backup")));
        if (c.laterStarts > 0) {
            addItem(QStringLiteral("typed after"));
            quit();
            for (int later = 0; later < c.laterStarts; ++later) {
                alerts.shown.clear();
                alerts.answers = {later + 1 == c.laterStarts ? c.choice : AlertPresenter::kThirdButton};
                start();
                ASSERT_EQ(alertMessages(), QStringList{kDamaged});
                EXPECT_EQ(alerts.shown.first().buttons, (QStringList{"Restore Backup", "Keep Current Data", "Decide Later"}));
                if (later + 1 < c.laterStarts) {
                    quit();
                    EXPECT_EQ(itemNamesIn(slot0), (QStringList{"one", "two"}));
                    EXPECT_EQ(defaults.integerValue(StoreFiles::slotCounterKey(QStringLiteral("save"))), 1);
                }
            }
            EXPECT_EQ(QDir(dataFile(QString())).entryList({QStringLiteral("save_backup*")}),
                      QStringList{QStringLiteral("save_backup0_") + kStoreName});
        }
        // The choice is made: the window shows what the store now holds, and the backups go on.
        EXPECT_EQ(qsizetype(document().managedObjectContext()->objectsOfEntity(TODOItem::entityName()).size()),
                  c.itemsAfter.size());
        quit();
        EXPECT_EQ(itemNamesIn(storePath()), c.itemsAfter);
        EXPECT_EQ(integrityOf(storePath()), QStringLiteral("ok"));
        EXPECT_EQ(itemNamesIn(slot0), (QStringList{"one", "two"}));
        EXPECT_EQ(integrityOf(slot0), QStringLiteral("ok"));
        const QString slot1 = dataFile(QStringLiteral("save_backup1_") + kStoreName);
        EXPECT_EQ(itemNamesIn(slot1), c.itemsAfter);
        EXPECT_EQ(integrityOf(slot1), QStringLiteral("ok"));
        alerts.shown.clear();
        start();
        EXPECT_EQ(alertMessages(), QStringList()) << "asked no more";
        quit();
    }
}

} // namespace
