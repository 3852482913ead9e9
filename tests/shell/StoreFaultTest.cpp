// The program's start and quit with the store under disk and file faults: a layer under SQLite
// fails writes as a full, failing or read-only disk would, or holds the lock as another program
// would. Every test ends as a user would check: the next start has every save the program
// acknowledged, good backups are intact, and the user was told.
#include "tests/shell/ProgramInProcess.h"
#include "tests/support/FaultyVfs.h"

#include "shell/SqliteStoreFile.h"
#include "sync/QXRestManager.h"
#include "sync/SyncController.h"
#include "sync/SyncStatusMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cctype>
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
    std::string name = testsupport::faultName(info.param.injected);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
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
    ASSERT_TRUE(makeStore(dataFile(QStringLiteral("quexel_2_24.sqlite")), QStringLiteral("older data")));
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
        start();
        EXPECT_TRUE(delegate->initialized());
        EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("Your local data file was damaged.")});
        EXPECT_EQ(QDir(dataFile(QString())).entryList({kStoreName + QStringLiteral(".damaged-*")}).size(), 1);
        // A full sync's backup and the quit's backup both leave the good copies alone.
        delegate->backupCurrentStoreWithTrack(QStringLiteral("sync"));
        quit();
        EXPECT_EQ(itemNamesIn(backup), QStringList{"kept in the backup"});
        EXPECT_EQ(defaults.integerValue(StoreFiles::slotCounterKey(QStringLiteral("save"))), 1);
        EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("sync_backup0_") + kStoreName)));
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

// The store file replaced while the program has it open: saves stop instead of writing into a file
// that is not the store, the user is told, and the quit neither writes into it nor copies it over a
// good backup.
TEST_F(StoreFaultTest, AStoreFileReplacedWhileOpenIsNeitherWrittenNorBackedUp)
{
    const QString slot0 = dataFile(QStringLiteral("save_backup0_") + kStoreName);
    start();
    addItem(QStringLiteral("before"));
    quit();
    ASSERT_EQ(itemNamesIn(slot0), QStringList{"before"});
    defaults.setValue(StoreFiles::slotCounterKey(QStringLiteral("save")), 0);

    start();
    document().setAutosaveDelay(10);
    const QString other = dataFile(QStringLiteral("other.sqlite"));
    ASSERT_TRUE(makeStore(other, QStringLiteral("another program")));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(storePath()).constData()), 0);
    const QByteArray replacement = readFile(storePath());
    addItem(QStringLiteral("typed after"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return document().saveFault() == StoreFault::FileReplaced; }));
    testsupport::spinEventLoop();
    ASSERT_EQ(alertMessages(), QStringList{kCannotSave});
    EXPECT_TRUE(alerts.shown.first().informativeText.contains(QLatin1String("replaced")));
    EXPECT_EQ(QXRestManager::sharedInstance().statusMessage(), SyncStatusMessage::storeFaultText(StoreFault::FileReplaced));

    alerts.answers = {AlertPresenter::kSecondButton};
    quit();
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("1 change is not saved."));
    EXPECT_EQ(readFile(storePath()), replacement);
    EXPECT_EQ(itemNamesIn(slot0), QStringList{"before"});
    EXPECT_EQ(defaults.integerValue(StoreFiles::slotCounterKey(QStringLiteral("save"))), 0);
}

} // namespace
