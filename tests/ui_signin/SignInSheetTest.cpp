// The sign-in sheet in Qt WebEngine against the fake server's sign-in pages: filling and submitting,
// reading the credentials back, the session shared with the REST client and kept in the keychain,
// the full sync it starts, and sign-out.

#include "SignInFixture.h"

#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace signintest {

// Runs the automatic path from end to end. The account's e-mail and the keychain's password are
// enough to sign in on the server's page, and the session that results starts the full sync. The
// test then plays the end of that sync by hand through the delegate and follows what the sheet
// does with it.
TEST_F(SignInSheetTest, StoredPasswordFillsAndSubmitsThePageAndStartsTheFullSyncUnseen)
{
    account->setUserWithEmail(kEmail);
    keychain.entries.insert(kEmail, kPassword);
    // Only starts the sign-in. Pages, scripts and keychain answers arrive through the event loop,
    // so the results below are waited for.
    makeSheet().sync();
    ASSERT_TRUE(testsupport::waitUntil([&] { return fullSync.starts == 1; }, std::chrono::seconds(30))) << trail();
    EXPECT_EQ(sheetShown, 0);
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(signInPosts(), 1);
    // Compares the whole list, so an extra, missing or reordered status text fails too.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Connecting to server..."),
                                     QStringLiteral("Please wait. Syncing may take some time...")}));

    // The first request names the client and the account; the e-mail keeps its "@".
    const auto first = server.requestLog().matching("GET", QStringLiteral("/isloggedindesktop")).first().request;
    // Looks at the query as it is sent, where an "@" turned into %40 would show. It also pins the
    // order: qx_user, then username, with nothing after them.
    EXPECT_TRUE(first.query.query(QUrl::FullyEncoded).endsWith(QStringLiteral("&qx_user=") + kEmail + QStringLiteral("&username=") + kEmail))
        << first.query.query(QUrl::FullyEncoded).toStdString();
    EXPECT_EQ(first.queryValue(QStringLiteral("qx_user")), kEmail);
    EXPECT_EQ(first.queryValue(QStringLiteral("username")), kEmail);
    EXPECT_EQ(first.queryValue(QStringLiteral("qx_platform")), Utils::appType());
    EXPECT_FALSE(first.queryValue(QStringLiteral("qx_os")).isEmpty());

    // The page's session is the REST client's, and it is kept in the keychain beside the password.
    const QString session = rest->currentSessionID();
    // A session the server does not know gives an empty string here, which fails the comparison
    // instead of reading an empty optional.
    EXPECT_EQ(server.state().sessions.emailForSession(session).value_or(QString()), kEmail);
    // The session is kept under a key of its own made from the e-mail, so it does not overwrite
    // the password stored under the plain e-mail. It may be written after the full sync has
    // started, hence the wait.
    ASSERT_TRUE(testsupport::waitUntil([&] { return keychain.entries.contains(SessionKeeper::sessionAccount(kEmail)); }));
    EXPECT_EQ(keychain.entries.value(SessionKeeper::sessionAccount(kEmail)), session);
    EXPECT_EQ(keychain.entries.value(kEmail), kPassword);
    EXPECT_FALSE(sessions->sessionLastsForRunOnly());
    EXPECT_TRUE(told.isEmpty());

    // The full sync's success reaches the owner later, never from inside the report. On a machine
    // that has never shown the sheet, the server's signed-in page follows in the sheet, and no
    // further full sync starts.
    UserDefaults::standardUserDefaults().setValue(SyncViewController::kShowedLoggedInScreenKey, false);
    fullSync.syncing = false;
    fullSync.delegate->syncSucceededWithMessage(QString());
    // Checked before the event loop runs again: an owner called straight from the delegate call
    // would already have left its entry here.
    EXPECT_TRUE(told.isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !told.isEmpty(); }));
    // An entry is the outcome, a colon and the message. The empty message passed above leaves
    // "succeeded:" with nothing after the colon.
    EXPECT_EQ(told, QStringList{QStringLiteral("succeeded:")});
    ASSERT_TRUE(waitForPage(QStringLiteral("/isloggedindesktopnodismiss")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheetShown == 1; }));
    EXPECT_EQ(fullSync.starts, 1);
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolValue(SyncViewController::kShowedLoggedInScreenKey));
}

// With no known e-mail and nothing stored, the sheet has nothing to submit and must show itself.
// Whatever the user types on the page is then the only source of the account, the keychain entry
// and the session.
TEST_F(SignInSheetTest, UserSignsInOnThePageWithTheThirdPairOfFields)
{
    const QString email = QStringLiteral("bob+work@example.com");
    server.state().passwords.insert(email, QStringLiteral("s3cret"));
    makeSheet().sync();
    ASSERT_TRUE(waitForPage(QStringLiteral("/desktoplogin")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheetShown == 1; }));
    EXPECT_EQ(signInPosts(), 0);
    // Signed out: the address names no user.
    const auto first = server.requestLog().matching("GET", QStringLiteral("/isloggedindesktop")).first().request;
    EXPECT_FALSE(first.query.hasQueryItem(QStringLiteral("qx_user")));
    EXPECT_FALSE(first.query.hasQueryItem(QStringLiteral("username")));

    // Plays the user: only the fields ending in 3 are filled before the page's own button is
    // clicked, so the credentials have to be read from that pair.
    evaluate(QStringLiteral("document.getElementById('id_username3').value = 'bob+work@example.com';"
                            "document.getElementById('id_password3').value = 's3cret';"
                            "document.getElementById('submit').click();"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return fullSync.starts == 1; }, std::chrono::seconds(30))) << trail();
    EXPECT_EQ(sheet->getCurrentUsername(), email);
    ASSERT_TRUE(testsupport::waitUntil([&] { return keychain.entries.contains(SessionKeeper::sessionAccount(email)); }));
    EXPECT_EQ(keychain.entries.value(email), QStringLiteral("s3cret"));
    EXPECT_EQ(server.state().sessions.emailForSession(rest->currentSessionID()).value_or(QString()), email);
    // Only the sign-in pages are asked for: no page icon, then or later.
    testsupport::spinEventLoop(std::chrono::milliseconds(500));
    EXPECT_EQ(server.requestLog().count("GET", QStringLiteral("/favicon.ico")), 0) << trail();
}

TEST_F(SignInSheetTest, ASheetThatGoesWhileItFillsThePageShowsNothing)
{
    account->setUserWithEmail(kEmail);
    keychain.entries.insert(kEmail, kPassword);
    makeSheet().sync();
    // The sheet goes right after the sign-in page has loaded, while its fill script still runs:
    // the going page answers that script with an empty value, which is no failed fill.
    auto* engineView = qobject_cast<QWebEngineView*>(sheet->webView()->widget());
    // Stops here on null, as the next statement takes the page from this pointer.
    ASSERT_NE(engineView, nullptr);
    // The sheet is the context object, so Qt drops this connection when the sheet is deleted.
    QObject::connect(engineView->page(), &QWebEnginePage::loadingChanged, sheet.get(),
                     [this](const QWebEngineLoadingInfo& info) {
                         // The path check lets the pages loaded before the sign-in form pass. The
                         // deletion waits for the next turn of the event loop, because deleting
                         // the sheet at once would destroy the page while it is still emitting
                         // this signal.
                         if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
                             && info.url().path() == QStringLiteral("/desktoplogin"))
                             QTimer::singleShot(0, [this] { sheet.reset(); });
                     });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet; }, std::chrono::seconds(20))) << trail();
    // Something that must not happen cannot be waited for, so the event loop runs a while to let a
    // late script answer do its harm before the checks.
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(sheetShown, 0);
    EXPECT_EQ(fullSync.starts, 0);
}

TEST_F(SignInSheetTest, KnownEmailWithoutPasswordShowsTheSheetWithTheEmailFilledIn)
{
    account->setUserWithEmail(kEmail);
    makeSheet().sync();
    ASSERT_TRUE(waitForPage(QStringLiteral("/desktoplogin")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheetShown == 1; }));
    // One POST goes out even without a password. It does not sign in, so the view stays on the
    // form and no full sync starts.
    ASSERT_TRUE(testsupport::waitUntil([&] { return signInPosts() == 1; }));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('id_username1').value")).toString(), kEmail);
    EXPECT_EQ(fullSync.starts, 0);
    EXPECT_EQ(sheet->webView()->url().path(), QStringLiteral("/desktoplogin"));
}

TEST_F(SignInSheetTest, PagesOfAnotherServerGetNoCredentialsAndStartNothing)
{
    // A second server on the same machine differs by its port, and the port is part of an origin,
    // so its pages count as foreign although their paths are the same.
    fakeserver::FakeSyncServer other;
    ASSERT_TRUE(other.start());
    other.state().passwords.insert(kEmail, QStringLiteral("other"));
    account->setUserWithEmail(kEmail);
    keychain.entries.insert(kEmail, kPassword);
    makeSheet().sync();
    ASSERT_TRUE(testsupport::waitUntil([&] { return fullSync.starts == 1; }, std::chrono::seconds(30))) << trail();
    // Ends the first sync, so that the unchanged count of starts at the end is not owed to one
    // still running.
    fullSync.syncing = false;
    const int keychainWrites = keychain.entries.size();

    // The same pages on another origin: nothing is filled in, read back or started.
    sheet->webView()->load(other.baseUrl().resolved(QUrl(QStringLiteral("/desktoplogin"))));
    // Waits for the new port as well as for the end of loading, since the view may still show the
    // first server's page just after the load call.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return sheet->webView()->url().port() == other.port() && !sheet->webView()->isLoading();
    }, std::chrono::seconds(20)));
    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('id_username1').value")).toString(), QString());
    // The other server does not know this address yet, so this attempt only shows that its form
    // posts.
    evaluate(QStringLiteral("document.getElementById('id_username2').value = 'mallory@example.com';"
                            "document.getElementById('id_password2').value = 'other';"
                            "window.login();"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return other.requestLog().count("POST", QStringLiteral("/desktoplogin")) == 1; }));
    // Now the address is known, and the second login ends on /isloggedindesktop, the same path the
    // sheet asks its own server for. Even there the sheet must keep its user, its keychain and its
    // count of starts.
    other.state().passwords.insert(QStringLiteral("mallory@example.com"), QStringLiteral("other"));
    evaluate(QStringLiteral("window.login();"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return sheet->webView()->url().path() == QStringLiteral("/isloggedindesktop") && !sheet->webView()->isLoading();
    }, std::chrono::seconds(20)));
    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_EQ(fullSync.starts, 1);
    EXPECT_EQ(sheet->getCurrentUsername(), kEmail);
    EXPECT_EQ(keychain.entries.size(), keychainWrites);
    EXPECT_FALSE(keychain.entries.contains(QStringLiteral("mallory@example.com")));
}

TEST_F(SignInSheetTest, FailedFullSyncSignsOutThenOffersTheSignInAgain)
{
    account->setUserWithEmail(kEmail);
    keychain.entries.insert(kEmail, kPassword);
    makeSheet().sync();
    ASSERT_TRUE(testsupport::waitUntil([&] { return fullSync.starts == 1; }, std::chrono::seconds(30))) << trail();
    ASSERT_TRUE(testsupport::waitUntil([&] { return keychain.entries.contains(SessionKeeper::sessionAccount(kEmail)); }));
    // Taken once the first sign-in is complete, so that exactly one more request can be expected
    // after the failure.
    const int pageRequests = server.requestLog().count("GET", QStringLiteral("/isloggedindesktop"));

    fullSync.syncing = false;
    fullSync.delegate->syncFailedWithMessage(QStringLiteral("Server error"));
    // These four checks follow without a wait: the sign-out happens inside the failure report,
    // while the keychain and the owner follow later.
    EXPECT_TRUE(fullSync.firstSyncCleared);
    EXPECT_TRUE(sheet->getCurrentUsername().isEmpty());
    EXPECT_TRUE(rest->currentSessionID().isEmpty());
    EXPECT_TRUE(statuses.contains(QStringLiteral("Signed Out")));
    // The password goes as well as the session. The session entry is then checked without a wait,
    // so it must be gone no later than the password.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !keychain.entries.contains(kEmail); }));
    EXPECT_FALSE(keychain.entries.contains(SessionKeeper::sessionAccount(kEmail)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return told == QStringList{QStringLiteral("failed:Server error")}; }));
    // The sign-in page is asked for again, now without a session: the server shows its form.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return server.requestLog().count("GET", QStringLiteral("/isloggedindesktop")) == pageRequests + 1; }));
    ASSERT_TRUE(waitForPage(QStringLiteral("/desktoplogin")));
}

TEST_F(SignInSheetTest, AFullSyncTheStoreCouldNotSaveKeepsTheUserSignedIn)
{
    account->setUserWithEmail(kEmail);
    keychain.entries.insert(kEmail, kPassword);
    makeSheet().sync();
    ASSERT_TRUE(testsupport::waitUntil([&] { return fullSync.starts == 1; }, std::chrono::seconds(30))) << trail();
    ASSERT_TRUE(testsupport::waitUntil([&] { return keychain.entries.contains(SessionKeeper::sessionAccount(kEmail)); }));
    const int pageRequests = server.requestLog().count("GET", QStringLiteral("/isloggedindesktop"));

    // The store tells its own fault; the window is told the sync did not complete, not that the
    // session failed.
    fullSync.syncing = false;
    fullSync.delegate->syncNotSavedWithMessage(QStringLiteral("Sync failed"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return told == QStringList{QStringLiteral("cancelled:Sync failed")}; }));
    // A failed sync signs out inside its report, so by the time the owner has been told, a
    // sign-out would already show in these checks.
    EXPECT_EQ(sheet->getCurrentUsername(), kEmail);
    EXPECT_FALSE(rest->currentSessionID().isEmpty());
    EXPECT_TRUE(keychain.entries.contains(SessionKeeper::sessionAccount(kEmail)));
    EXPECT_FALSE(statuses.contains(QStringLiteral("Signed Out")));
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(server.requestLog().count("GET", QStringLiteral("/isloggedindesktop")), pageRequests);
}

TEST_F(SignInSheetTest, CancelEscapeUnreachableServerAndBusyInstantSync)
{
    makeSheet();
    // An empty told list means that the owner must hear nothing.
    struct Case
    {
        const char* name;
        std::function<void()> act;
        QStringList told;
    };
    const QList<Case> cases{
        {"the cancel control", [&] { sheet->cancelSync(); }, {QStringLiteral("cancelled:Cancelled sign in ")}},
        {"the Escape key", [&] { sheet->reject(); }, {}},
        {"a server that does not answer",
         [&] {
             // Nothing normally listens on port 1, so the connection is refused. This case stands
             // last because it leaves the address changed; the code after the loop sets it back.
             UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"),
                                                           QStringLiteral("http://127.0.0.1:1"));
             sheet->sync();
         },
         {QStringLiteral("cancelled:Cancelled")}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Drops the messages of the case before, as the cases share one sheet and one list.
        told.clear();
        test.act();
        testsupport::spinEventLoop(std::chrono::milliseconds(50));
        // Silence cannot be waited for, so the Escape case has only the short spin above. The
        // other cases wait for their first message.
        if (!test.told.isEmpty()) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return !told.isEmpty(); }, std::chrono::seconds(20)));
        }
        EXPECT_EQ(told, test.told);
        EXPECT_FALSE(sheet->isVisible());
    }

    // While instant sync sends objects (it runs only for a signed-in user), sign-in waits and says why.
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), server.baseUrl().toString());
    account->setUserWithEmail(kEmail);
    // One object being sent is enough to make instant sync busy.
    rest->setSyncingObjectsCount(1);
    const int requests = server.requestLog().all().size();
    sheet->sync();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !alerts.isEmpty(); }, std::chrono::seconds(20))) << "no alert came";
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    // An alert is noted as its title, a bar and its text.
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Instant Sync|Instant sync is running now. Try syncing afterwards.")});
    // The count covers requests of every kind, so the sheet must not even ask for its first page.
    EXPECT_EQ(server.requestLog().all().size(), requests);
}

TEST_F(SignInSheetTest, WithoutAKeychainTheSessionLastsForTheRunOnly)
{
    account->setUserWithEmail(kEmail);
    // Set before the sheet is made, so its first look for a password already meets the missing
    // keychain.
    keychain.available = false;
    makeSheet().sync();
    // No stored password: the user signs in on the page.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheetShown == 1; }, std::chrono::seconds(20)));
    evaluate(QStringLiteral("window.setPassword(%1); window.login();").arg(QStringLiteral("'it\\'s \"mine\" \\\\ </script>'")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return fullSync.starts == 1; }, std::chrono::seconds(30))) << trail();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sessions->sessionLastsForRunOnly(); }));
    EXPECT_EQ(server.state().sessions.emailForSession(rest->currentSessionID()).value_or(QString()), kEmail);
    EXPECT_TRUE(keychain.entries.isEmpty());
    rest->setIsOnline(true);
    // Checks only the end of the text, so the status before the note is left open.
    EXPECT_TRUE(rest->statusMessage().endsWith(QStringLiteral(" -- Signed in for this run only (no keychain)")))
        << rest->statusMessage().toStdString();
}

} // namespace signintest
