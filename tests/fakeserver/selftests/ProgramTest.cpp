// The fake server's own program, as a person runs it by hand: the account from its options signs
// in, terminal commands change the data as another device would, and the data folder carries the
// data and the sessions over to the next run.

#include "TestClient.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace fakeserver::test {

namespace {

// Shared by the program's options and the sign-in form, which must name the same account.
const QString kEmail = QStringLiteral("tester@example.com");

// One run of the program on a free port with the given data folder.
class ProgramRun
{
public:
    // The default password has an apostrophe and a space, so it also tries out the encoding of the
    // sign-in form. As a separate process argument it needs no shell quoting.
    explicit ProgramRun(const QString& folder, const QString& password = QStringLiteral("it's secret"))
    {
        m_process.setProgram(QStringLiteral(QUEXEL_FAKE_SERVER_PROGRAM));
        m_process.setArguments({QStringLiteral("--email"), kEmail, QStringLiteral("--password"), password,
                                QStringLiteral("0"), folder});
        m_process.start();
    }
    // Asks the program to end and forces it after five seconds. The last wait matters when a
    // second run uses the same folder: the first process should be gone before the next one
    // starts.
    ~ProgramRun()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The server's address from the first line it writes.
    QUrl waitForAddress()
    {
        // Port 0 lets the system choose, so the real port is known only from this line. If none
        // arrives within ten seconds or it has no such address, the result is an empty URL, which
        // isValid() reports as invalid.
        static const QRegularExpression address(QStringLiteral("(http://127\\.0\\.0\\.1:\\d+)"));
        testsupport::waitUntil([this] { return m_process.canReadLine(); }, std::chrono::seconds(10));
        const QRegularExpressionMatch match = address.match(QString::fromUtf8(m_process.readLine()));
        return match.hasMatch() ? QUrl(match.captured(1)) : QUrl();
    }

    // Types a command and returns the line it answers with.
    QString command(const QString& line)
    {
        // Throws away output that is still unread, so that the next line is the answer to this
        // command and not a leftover of an earlier one.
        m_process.readAll();
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        testsupport::waitUntil([this] { return m_process.canReadLine(); });
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

private:
    QProcess m_process;
};

// Signs in on the sign-in page as a browser would; the session, or nothing when refused.
QString signIn(const QUrl& server, const QString& password)
{
    QNetworkAccessManager network;
    QNetworkRequest request(server.resolved(QUrl(QStringLiteral("/desktoplogin"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Both values are encoded because a space, "@" or "&" would not survive in a form body as it
    // is: "it's secret" is sent as "it%27s%20secret".
    const QByteArray form = "username=" + QUrl::toPercentEncoding(kEmail) + "&password=" + QUrl::toPercentEncoding(password);
    QNetworkReply* reply = network.post(request, form);
    testsupport::waitUntil([reply] { return reply->isFinished(); });
    QString session;
    // Success is judged by the session cookie alone. A refused sign-in sets none, and the string
    // stays empty.
    for (const QNetworkCookie& cookie : reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>())
        if (cookie.name() == "sessionid")
            session = QString::fromUtf8(cookie.value());
    delete reply;
    return session;
}

QStringList inboxNames(TestClient& client)
{
    QStringList names;
    for (const QJsonValue& item : client.get(QStringLiteral("me/inbox/")).object().value(QStringLiteral("objects")).toArray())
        names.append(item.toObject().value(QStringLiteral("name")).toString());
    return names;
}

} // namespace

// The first run fills the folder through both ways in, terminal commands and HTTP. The second run
// gets nothing but that folder and the session id, so whatever it still knows must have been
// stored there.
TEST(FakeServerProgramTest, TheOptionsAccountSignsInAndTheDataFolderKeepsDataAndSessionsAcrossRuns)
{
    testsupport::TempFolder folder;
    QString session;
    // Declared outside the block because the second run needs them. The block itself ends the
    // first run: its closing brace destroys `run`, which stops the process before `again` opens
    // the folder.
    qint64 madeByClient = 0;
    {
        ProgramRun run(folder.path());
        const QUrl server = run.waitForAddress();
        ASSERT_TRUE(server.isValid());
        EXPECT_TRUE(signIn(server, QStringLiteral("wrong")).isEmpty());
        session = signIn(server, QStringLiteral("it's secret"));
        ASSERT_FALSE(session.isEmpty());

        // No client holds a change channel open in this test, hence the count of 0 in the answers.
        EXPECT_EQ(run.command(QStringLiteral("add-item Call Bob")), QStringLiteral("Item 1001 made, sent to 0 change channel(s)"));
        EXPECT_EQ(run.command(QStringLiteral("rename-item 1001 Call Bob today")),
                  QStringLiteral("Item 1001 renamed, sent to 0 change channel(s)"));
        // Renaming an unknown id is answered with a message and makes no item.
        EXPECT_EQ(run.command(QStringLiteral("rename-item 77 Nobody")), QStringLiteral("No item 77"));
        TestClient client(server.resolved(QUrl(QStringLiteral("/api/v1/"))));
        client.setSession(session);
        EXPECT_EQ(inboxNames(client), QStringList{QStringLiteral("Call Bob today")});
        const ClientReply made = client.post(QStringLiteral("item/"), {{"name", "Pay rent"}, {"state", 0}, {"idd", 5}});
        ASSERT_EQ(made.status, 201);
        // The newest item is deleted on purpose. A next run that took its ids from the items left
        // over would hand out this number again, which the comparison after the restart rules out.
        madeByClient = made.object().value(QStringLiteral("id")).toInteger();
        ASSERT_EQ(client.remove(QStringLiteral("item/%1/").arg(madeByClient)).status, 204);
    }

    ProgramRun again(folder.path());
    // The port is chosen anew in each run, so the old address cannot be reused.
    const QUrl server = again.waitForAddress();
    TestClient client(server.resolved(QUrl(QStringLiteral("/api/v1/"))));
    // There is no second sign-in: the session id from the first run has to be accepted as it is.
    client.setSession(session);
    EXPECT_EQ(inboxNames(client), QStringList{QStringLiteral("Call Bob today")});
    // The id of the deleted item is not given out again.
    const ClientReply next = client.post(QStringLiteral("item/"), {{"name", "Water plants"}, {"state", 0}, {"idd", 6}});
    ASSERT_EQ(next.status, 201);
    EXPECT_GT(next.object().value(QStringLiteral("id")).toInteger(), madeByClient);

    QFile log(folder.file(QStringLiteral("requests.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    // Only the first run saw a wrong password, so this line also shows that a restart keeps the
    // earlier log. It names no account, while a request with a session ends in "as" and the email.
    EXPECT_TRUE(lines.contains(QStringLiteral(" POST /desktoplogin -> 403\n"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(" GET /api/v1/me/inbox/ -> 200 as tester@example.com\n"))) << lines.toStdString();
}

TEST(FakeServerProgramTest, WithoutAPasswordOrAPortItExplainsItsUse)
{
    testsupport::TempFolder folder;
    // In turn: no password, a password but no port, and a port that is not a number.
    for (const QStringList& arguments : {QStringList{QStringLiteral("8000"), folder.path()},
                                         QStringList{QStringLiteral("--password"), QStringLiteral("x"), folder.path()},
                                         QStringList{QStringLiteral("--password"), QStringLiteral("x"),
                                                     QStringLiteral("port"), folder.path()}}) {
        QProcess process;
        process.start(QStringLiteral(QUEXEL_FAKE_SERVER_PROGRAM), arguments);
        // A program that accepted the arguments would go on serving, run into this timeout and
        // fail here.
        ASSERT_TRUE(process.waitForFinished(10000));
        // Wrong use has its own exit code, 2, and the explanation goes to standard error.
        EXPECT_EQ(process.exitCode(), 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(process.readAllStandardError().contains("Usage:"));
    }
}

} // namespace fakeserver::test
