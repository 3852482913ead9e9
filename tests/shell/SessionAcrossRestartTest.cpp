// The real program against the fake sync server, as a user meets it: the first start offers the
// sign-in, and after a restart the session kept in the keychain carries instant sync on without
// asking again.

#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"

#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/FullSyncEndpoint.h"
#include "tests/fakeserver/RealtimeChannel.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using shelltest::PrivateKeyring;
using shelltest::ProgramRun;

namespace {

const QString kEmail = QStringLiteral("tester@example.com");
const QString kPassword = QStringLiteral("it's a secret");

class SessionAcrossRestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!keyring.start())
            GTEST_SKIP() << "No session bus with a keyring can be started here";
        ASSERT_TRUE(server.start());
        server.state().passwords.insert(kEmail, kPassword);
        // Polls far apart: what arrives within the test came through the change channel.
        server.restConfig().itemPollingInterval = 100;
        server.restConfig().projectPollingInterval = 100;
    }

    std::unique_ptr<ProgramRun> startProgram()
    {
        auto program = std::make_unique<ProgramRun>(home.path());
        program->setSetting(QStringLiteral("sync_server_url"), server.baseUrl().toString());
        program->setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), keyring.busAddress());
        EXPECT_TRUE(program->start());
        EXPECT_TRUE(program->waitUntilReady()) << program->process().readAll().toStdString();
        return program;
    }

    bool quit(ProgramRun& program)
    {
        return program.request(QStringLiteral("quit")) == QStringLiteral("ok") && program.waitForExit()
            && program.process().exitCode() == 0;
    }

    // What the server saw, for failure messages.
    std::string trail(int from = 0) const
    {
        QStringList lines;
        const QList<fakeserver::RecordedRequest> records = server.requestLog().all();
        for (const fakeserver::RecordedRequest& record : records.mid(from))
            lines.append(QStringLiteral("%1 %2 -> %3 as %4")
                             .arg(QString::fromLatin1(record.method()), record.path())
                             .arg(record.status)
                             .arg(record.request.sessionEmail.isEmpty() ? QStringLiteral("nobody") : record.request.sessionEmail));
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    // A new store: signed out, and the sign-in sheet is offered at once.
    void waitForTheSignInSheet(ProgramRun& program)
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return program.state(QStringLiteral("signin")) == QLatin1String("shown"); },
                                           std::chrono::seconds(30)))
            << trail();
    }

    // The sheet signs the user in; instant sync then runs.
    void signIn(ProgramRun& program)
    {
        ASSERT_EQ(program.request(QStringLiteral("sign-in"), kEmail + QLatin1Char('\n') + kPassword), QStringLiteral("ok"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() == 1; }, std::chrono::seconds(30)))
            << trail();
        EXPECT_EQ(server.fullSync().uploads().size(), 1);
        EXPECT_EQ(program.state(QStringLiteral("signin")), QStringLiteral("hidden"));
    }

    // A start after the first: the session kept in the keychain carries instant sync on. Every
    // request of the new run carried the kept session: the configuration came first, no sign-in page
    // was asked for and no second full sync ran.
    std::unique_ptr<ProgramRun> startWithTheKeptSession()
    {
        const int before = int(server.requestLog().all().size());
        std::unique_ptr<ProgramRun> program = startProgram();
        [&] {
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() == 1; }, std::chrono::seconds(30)))
                << trail(before) << program->process().readAll().toStdString();
            const QList<fakeserver::RecordedRequest> requests = server.requestLog().all().mid(before);
            ASSERT_FALSE(requests.isEmpty());
            EXPECT_EQ(requests.first().path(), QStringLiteral("/api/v1/rest_config/")) << trail(before);
            for (const fakeserver::RecordedRequest& request : requests) {
                EXPECT_EQ(request.request.sessionEmail, kEmail) << request.path().toStdString();
                // The account button's avatar is fetched from the server's root, with the session too.
                EXPECT_TRUE(request.path().startsWith(QLatin1String("/api/v1/"))
                            || request.path().startsWith(QLatin1String("/realtime/"))
                            || request.path().startsWith(QLatin1String("/avatar/")))
                    << request.path().toStdString();
            }
            EXPECT_EQ(server.fullSync().uploads().size(), 1);
            EXPECT_EQ(program->state(QStringLiteral("signin")), QStringLiteral("hidden"));
        }();
        return program;
    }

    testsupport::TempFolder home;
    PrivateKeyring keyring{home.file(QStringLiteral("keyring"))};
    fakeserver::FakeSyncServer server;
};

TEST_F(SessionAcrossRestartTest, AfterARestartTheKeptSessionStartsInstantSyncWithoutTheSignInSheet)
{
    std::unique_ptr<ProgramRun> first = startProgram();
    ASSERT_NO_FATAL_FAILURE(waitForTheSignInSheet(*first));
    ASSERT_NO_FATAL_FAILURE(signIn(*first));
    ASSERT_TRUE(quit(*first)) << first->process().readAll().toStdString();
    first.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() == 0; }));

    std::unique_ptr<ProgramRun> second = startWithTheKeptSession();
    if (HasFatalFailure())
        return;
    const int before = int(server.requestLog().all().size());
    // An item made on the server after the restart arrives through the channel and is saved.
    const QJsonObject made = server.items().seed({{"name", "Call Bob"}, {"state", 0}, {"quadrant", 1}, {"idd", 7}});
    const qint64 id = made.value(QStringLiteral("id")).toInteger();
    ASSERT_EQ(server.realtime().pushItem(id), 1);
    const QString stored = QStringLiteral("SELECT name FROM TODOItem WHERE serverID = %1").arg(id);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shelltest::Sqlite(second->storeFile()).text(stored) == QLatin1String("Call Bob"); },
                                       std::chrono::seconds(20)))
        << trail(before);
    EXPECT_EQ(second->state(QStringLiteral("signin")), QStringLiteral("hidden"));
    EXPECT_TRUE(quit(*second));
}

// A keychain slow to answer still holds the sign-in's writes when the user quits: the program waits
// for them before it ends, so the next start finds the session.
TEST_F(SessionAcrossRestartTest, AQuitRightAfterTheSignInWaitsForTheKeychainToKeepTheSession)
{
    std::unique_ptr<ProgramRun> first = startProgram();
    ASSERT_NO_FATAL_FAILURE(waitForTheSignInSheet(*first));
    keyring.pause();
    ASSERT_NO_FATAL_FAILURE(signIn(*first));
    ASSERT_EQ(first->request(QStringLiteral("quit")), QStringLiteral("ok"));
    EXPECT_FALSE(first->waitForExit(1500)) << "the program ended with the keychain's answers outstanding";
    keyring.resume();
    ASSERT_TRUE(first->waitForExit()) << first->process().readAll().toStdString();
    EXPECT_EQ(first->process().exitCode(), 0);
    first.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() == 0; }));

    std::unique_ptr<ProgramRun> second = startWithTheKeptSession();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(quit(*second));
}

// A keychain that never answers does not keep the program from ending: the quit waits a few seconds
// for it and then ends all the same, well before the desktop bus would give up on the keychain.
TEST_F(SessionAcrossRestartTest, AQuitWaitsForAKeychainThatNeverAnswersOnlyAFewSeconds)
{
    std::unique_ptr<ProgramRun> program = startProgram();
    ASSERT_NO_FATAL_FAILURE(waitForTheSignInSheet(*program));
    keyring.pause();
    ASSERT_NO_FATAL_FAILURE(signIn(*program));
    QElapsedTimer quitting;
    quitting.start();
    ASSERT_EQ(program->request(QStringLiteral("quit")), QStringLiteral("ok"));
    ASSERT_TRUE(program->waitForExit()) << program->process().readAll().toStdString();
    EXPECT_LT(quitting.elapsed(), 20000);
    EXPECT_EQ(program->process().exitCode(), 0);
}

} // namespace
