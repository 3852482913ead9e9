#include "StoreFixture.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

using namespace storetest;

namespace {

class StoreCrashSafety : public ::testing::Test, public StoreFixture
{
};

// The last "saved N" the child printed, or 0.
int lastReportedSave(const QByteArray& output)
{
    static const QRegularExpression line(QStringLiteral("^saved (\\d+)$"), QRegularExpression::MultilineOption);
    int last = 0;
    auto matches = line.globalMatch(QString::fromUtf8(output));
    while (matches.hasNext())
        last = matches.next().captured(1).toInt();
    return last;
}

// A child saves in a loop and is killed with SIGKILL at a random moment, forty times over. Each
// time the store opens without being taken for damaged, and every save the child had reported is
// there, whole: the counter, the task of each save and the payload written with it.
TEST_F(StoreCrashSafety, EveryReportedSaveSurvivesAKill)
{
    QRandomGenerator random(20240611);
    int reported = 0;
    int kills = 0;
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        QProcess child;
        child.setProgram(QStringLiteral(STORE_CRASH_CHILD));
        child.setArguments({path()});
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start();
        ASSERT_TRUE(child.waitForStarted(5000));
        // Early kills land while the store opens; later ones in the middle of saves and checkpoints.
        // A later kill first lets the child report two more saves, however slow the build, so that
        // it lands among saves rather than in a slow start.
        QByteArray output;
        if (run % 4 != 0) {
            QDeadlineTimer budget(30000);
            while (lastReportedSave(output) < reported + 2 && !budget.hasExpired()
                   && child.waitForReadyRead(int(budget.remainingTime())))
                output += child.readAllStandardOutput();
        }
        QThread::msleep(random.bounded(run % 4 == 0 ? 30 : 1200));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(5000));
        if (child.exitStatus() == QProcess::CrashExit)
            ++kills;
        EXPECT_TRUE(child.readAllStandardError().isEmpty());
        output += child.readAllStandardOutput();
        reported = std::max(reported, lastReportedSave(output));

        open();
        ASSERT_NE(store->outcome(), PersistentStore::OpenOutcome::ReplacedDamaged);
        auto* ledger = named<Project>(QStringLiteral("ledger"));
        if (reported == 0 && !ledger) {
            close();
            continue;
        }
        ASSERT_TRUE(ledger);
        const int counter = ledger->counter();
        EXPECT_GE(counter, reported);
        EXPECT_EQ(ledger->tasks().size(), counter);
        EXPECT_EQ(countOf(Task::entityName(), Predicate::key(QStringLiteral("rank")) <= counter), counter);
        EXPECT_EQ(countOf(Task::entityName()), counter);
        EXPECT_TRUE(named<Task>(QStringLiteral("entry %1").arg(counter)));
        EXPECT_EQ(ledger->payload(), QByteArray(64 * 1024, char('a' + counter % 26)));
        EXPECT_EQ(ledger->members().size(), (counter / 3) % 2);
        expectConsistent();
        reported = counter;
        close();
        RawConnection raw(path());
        EXPECT_EQ(raw.column(QStringLiteral("PRAGMA quick_check")), QStringList{QStringLiteral("ok")});
    }
    RecordProperty("savesReported", reported);
    EXPECT_GT(kills, 30);
    EXPECT_GT(reported, 40) << "the child saved too little to prove anything";
}

} // namespace
