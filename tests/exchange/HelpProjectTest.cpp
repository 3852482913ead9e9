/*
 * The help project is downloaded from the fixture's fake server, merged into a real store and then
 * checked there, along with the request that fetched it. The test class is itself the controller's
 * host, so each callback becomes an entry in the shared events, alerts and selected fields. One
 * route calls the controller directly and waits for its block; the other runs the whole command,
 * which is observed only through those callbacks. The server's reply has to be set before either
 * route starts, and events has to be cleared before a second command, because the waits look at
 * its size.
 */
#include "TemplateServerFixture.h"

#include "exchange/HelpListController.h"
#include "model/Utils.h"
#include "platform/CrashReporter.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

class HelpProjectTest : public TemplateServerFixture, public HelpListController::Host
{
protected:
    void rearrangeProjects() override { events.append(QStringLiteral("rearrange")); }
    void selectProject(TODOList* project) override
    {
        events.append(QStringLiteral("select"));
        selected = project;
    }
    // The three texts are joined with "|" so that one string comparison covers title, explanation
    // and button together.
    void showAlert(const QString& message, const QString& informativeText, const QString& button) override
    {
        events.append(QStringLiteral("alert"));
        alerts.append(message + QLatin1Char('|') + informativeText + QLatin1Char('|') + button);
    }

    // The help project as the server sends it, led by an unknown varint field 1 so that the text
    // begins with "0".
    QByteArray helpEnvelopeHex() const
    {
        // "Inbox item" lies outside the project's own items. The merge test relies on this to show
        // that only the project and its items reach the store.
        const Alllists help = envelope(
            {projectMessage(2500, "Welcome", {itemMessage(9001, "Drag me"), itemMessage(9002, "Star me")})},
            {itemMessage(9003, "Inbox item")});
        // In protobuf the key byte 08 means field 1 with wire type 0, and 01 is its value. A
        // parser skips fields it does not know, so the envelope behind it still reads normally.
        return "0801" + help.data().toHex();
    }

    // An empty address falls back to the fake server, so only a test of an unreachable host needs
    // to pass one. The network access comes from the fixture's REST manager, which is why the
    // login cookie travels with the request.
    std::unique_ptr<HelpListController> controller(const QUrl& serverURL = {})
    {
        auto made = std::make_unique<HelpListController>();
        made->setServerURL(serverURL.isEmpty() ? server.baseUrl() : serverURL);
        made->setNetworkAccess(rest->manager().networkAccess());
        made->setConverter(&converter);
        return made;
    }

    // The main window's command on a new controller, which deletes itself.
    void runCommand(const QUrl& serverURL = {}) { controller(serverURL).release()->runCommand(*this, 0); }

    // Turns the asynchronous download into a plain call by waiting until the block has run. A null
    // project is a valid outcome, so a separate flag marks the end instead of the result. The
    // checks are EXPECT and not ASSERT because ASSERT returns without a value, which a function
    // returning a pointer cannot do.
    TODOList* download(HelpListController& helpList)
    {
        bool done = false;
        TODOList* result = nullptr;
        EXPECT_TRUE(helpList.downloadHelpListAndRunBlock([&](TODOList* p) { result = p; done = true; }));
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }));
        return result;
    }

    QStringList events;
    QStringList alerts;
    TODOList* selected = nullptr;
};

TEST_F(HelpProjectTest, HexReplyMergesAsANewProjectOfTheUsersOwn)
{
    // The reply starts with a blank in both rounds and ends with a line break in the second, so
    // white space around the hex text must not spoil the decoding.
    for (const QByteArray& around : {QByteArray(), QByteArray("\r\n")}) {
        server.state().helpList = " " + helpEnvelopeHex() + around;
        auto helpList = controller();
        TODOList* help = download(*helpList);
        ASSERT_NE(help, nullptr);
        EXPECT_FALSE(helpList->isDownloading());
        EXPECT_EQ(help->name(), QStringLiteral("Welcome"));
        // The server sent the ids 2500, 9001 and 9002, but the stored copies have 0. A kept id
        // would tie the user's copy to the server's own project, and the second download could no
        // longer become a project of its own.
        EXPECT_EQ(help->id_(), 0);
        EXPECT_EQ(help->edited_since(), 1);
        ASSERT_EQ(help->contains().size(), 2);
        for (TODOItem* i : help->contains())
            EXPECT_EQ(i->serverID(), 0);
    }
    EXPECT_EQ(all<TODOList>().size(), 2); // two downloads, two help projects
    for (TODOItem* i : all<TODOItem>())
        EXPECT_NE(i->name(), QStringLiteral("Inbox item"));

    // Both rounds posted to this path; the first request stands for the two.
    const fakeserver::RecordedRequest request = server.requestLog().matching("POST", "/sync/returnMacHelpList").first();
    const QString version = QStringLiteral("%1 %2").arg(Utils::appType(), QCoreApplication::applicationVersion());
    // The body is compared byte for byte, so the space between application type and version has to
    // arrive unescaped.
    EXPECT_EQ(request.request.body, QStringLiteral("uid=%1&version=%2&type=%3&event=helplist")
                                        .arg(Utils::getDeviceUID(), version, Utils::appType())
                                        .toUtf8());
    EXPECT_EQ(request.request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.request.header("Content-Length"), QByteArray::number(request.request.body.size()));
    EXPECT_EQ(request.request.header("User-Agent"), Utils::appUserAgent().toUtf8());
    EXPECT_EQ(request.request.cookie(QStringLiteral("sessionid")), session);
    // As many headers are missing as there are client headers, so this request carries none of
    // them, unlike one that sends the full set.
    EXPECT_EQ(request.missingClientHeaders.size(), fakeserver::FakeSyncServer::clientHeaderNames().size());
}

TEST_F(HelpProjectTest, EveryFailureShowsTheAlertAndLeavesTheStoreAlone)
{
    const QByteArray noProject = AlllistsBuilder().build().data().toHex() + "0801"; // empty text is no project
    struct Case
    {
        const char* what;
        QByteArray reply;
        // Prepares a fault on the server for the next request. It stays empty where the reply
        // itself is the fault.
        std::function<void(fakeserver::FakeSyncServer&)> arm;
    };
    // The text "0fffffffffffffff" is proper hex, but its first byte 0f asks for wire type 7, which
    // protobuf does not define, so it fails in the parser and not in the hex decoding. The last
    // two cases carry a good reply, so only the transport can make them fail.
    const Case cases[] = {
        {"plain text", "Service temporarily unavailable", {}},
        {"HTML error page", "<html><body>Error 500</body></html>", {}},
        {"too short", "ab", {}},
        {"hex that does not parse", "0fffffffffffffff", {}},
        {"envelope without a project", noProject, {}},
        {"HTTP error", helpEnvelopeHex(),
         [](fakeserver::FakeSyncServer& s) { s.failures().failNext("POST", "/sync/returnMacHelpList", 500); }},
        {"dropped connection", helpEnvelopeHex(),
         [](fakeserver::FakeSyncServer& s) { s.failures().dropNext("POST", "/sync/returnMacHelpList", 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.state().helpList = c.reply;
        if (c.arm)
            c.arm(server);
        events.clear();
        alerts.clear();
        runCommand();
        // The wait ends as soon as one event is there, while the next check expects two. Both
        // callbacks therefore have to be recorded before the wait looks again.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !events.isEmpty(); }));
        // The project list is rearranged before the outcome is known to the user, on failure just
        // as on success.
        EXPECT_EQ(events, QStringList({"rearrange", "alert"}));
        EXPECT_EQ(alerts, QStringList{"Problem downloading project|We couldn't download the help project at this "
                                      "moment. Please make sure you are online and try again soon via the Help "
                                      "menu.|Ok"});
        EXPECT_TRUE(all<TODOList>().isEmpty());
        EXPECT_TRUE(all<TODOItem>().isEmpty());
    }

    // Bytes that are no envelope leave their reason in the breadcrumb log.
    const QStringList crumbs = CrashReporter::recentBreadcrumbs();
    EXPECT_TRUE(std::any_of(crumbs.begin(), crumbs.end(), [](const QString& crumb) {
        return crumb.contains(QStringLiteral("Protobuf data is no good: "));
    }));

    // No server at all.
    events.clear();
    // Nothing is expected to listen on port 1 of the local machine, so the connection itself fails
    // and no reply of any kind exists.
    runCommand(QUrl(QStringLiteral("http://127.0.0.1:1")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList({"rearrange", "alert"}));
}

TEST_F(HelpProjectTest, CommandSelectsTheProjectAfterTheListWasRearrangedAndABusyControllerRefuses)
{
    server.state().helpList = helpEnvelopeHex();
    runCommand();
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, QStringList({"rearrange", "select"}));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->name(), QStringLiteral("Welcome"));

    auto helpList = controller();
    ASSERT_TRUE(helpList->downloadHelpListAndRunBlock([](TODOList*) {}));
    bool refusedWithNothing = false;
    // The refused call still runs its block, with a null project and before it returns; the flag
    // is checked right away without a wait. A caller can thus rely on its block even when the
    // result is false.
    EXPECT_FALSE(helpList->downloadHelpListAndRunBlock([&](TODOList* p) { refusedWithNothing = !p; }));
    EXPECT_TRUE(refusedWithNothing);
    // The first download is still running here and has to end before the controller goes out of
    // scope.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !helpList->isDownloading(); }));
}

} // namespace
