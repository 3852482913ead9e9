// The account-page browser: pages of the sync server in the sign-in sheet's profile (with its
// session), the page kept when asked for again, and what account pages tell the program.
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WebViewScript.h"
#include "tests/ui_signin/MemoryKeychain.h"

#include "model/MyDocument.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "shell/WebBrowserWindowController.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "ui/signin/SyncViewController.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A web server on loopback: every page is a form with one field; each request's path and cookies
// are kept.
class PageServer : public QAbstractHttpServer
{
public:
    // The server takes whatever port the system gives it. Port 0 means that listening failed, and
    // start() then returns false.
    bool start() { return (m_port = listen(QHostAddress::LocalHost)) != 0; }
    // This holds only after start(), because the port is 0 before it. An empty path gives the bare
    // server address, which SetUp stores as the program's sync server.
    QUrl address(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    // Every request adds one entry to both lists, so the same index in paths and cookies belongs
    // to the same request. A request without cookies adds an empty string.
    QStringList paths;
    QStringList cookies;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        paths.append(request.url().path());
        cookies.append(QString::fromLatin1(request.value("Cookie")));
        makeResponder(request, socket)
            .write(QByteArrayLiteral("<html><body><form><input id=\"field\" name=\"field\"></form></body></html>"),
                   "text/html", QHttpServerResponder::StatusCode::Ok);
        return true;
    }
    // Nothing needs an answer here, since handleRequest returns true for every request.
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    quint16 m_port = 0;
};

class AccountPageBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services outlive a single test, so they are put back to their defaults before each
        // one.
        MyDocument::services() = MyDocument::Services();
        ASSERT_TRUE(server.start());
        // The port can differ from test to test, so the address can be stored only after the
        // server has started.
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), server.address(QString()).toString());
        account.setMoc(nullptr);
        rest.setAccountManager(&account);
        rest.setSessionCookie(QStringLiteral("the-session"));
        sheet = std::make_unique<SyncViewController>(rest, account, keychain, sessions);
        // The browser is built on the sheet's web profile, so the sheet has to exist first.
        browser = std::make_unique<WebBrowserWindowController>(sheet->webProfile(), alerts);
        // The first callback is for avatar pages and the second for collaborator pages. Each adds
        // its word to told, so a test can check both which one ran and how often.
        browser->setAccountData({[this] { told.append(QStringLiteral("avatar")); },
                                 [this] { told.append(QStringLiteral("collaborators")); }});
    }
    void TearDown() override
    {
        // The browser goes before the sheet because a web profile must outlive the pages that use
        // it.
        browser.reset();
        sheet.reset();
    }

    // Waits for both the path and the end of loading, since the address can change while the page
    // is still coming in. A page that already shows this path satisfies the wait at once, so this
    // cannot prove a reload. Returns false after 20 seconds.
    bool showPage(const QString& path)
    {
        browser->startLoadingURL(server.address(path));
        return testsupport::waitUntil(
            [&] { return browser->webView()->url().path() == path && !browser->webView()->isLoading(); },
            std::chrono::seconds(20));
    }
    QVariant evaluate(const QString& script) { return testsupport::evaluate(*browser->webView(), script); }

    PageServer server;
    // The order of these members matters: account and sessions are built from rest, and sessions
    // also from keychain, so those two must be declared before them.
    QXRestManager rest{Clock::system()};
    AccountManager account{&rest};
    MemoryKeychain keychain;
    SessionKeeper sessions{rest, keychain};
    ScriptedAlertPresenter alerts;
    std::unique_ptr<SyncViewController> sheet;
    std::unique_ptr<WebBrowserWindowController> browser;
    QStringList told;
};

TEST_F(AccountPageBrowserTest, PagesOpenWithTheSignInSessionAndAPageAskedForAgainStays)
{
    EXPECT_EQ(browser->webView()->profile(), sheet->profile()) << "the sign-in sheet's own profile";
    EXPECT_TRUE(sheet->profile()->isOffTheRecord());

    browser->show();
    ASSERT_TRUE(showPage(QStringLiteral("/accounts/user/")));
    EXPECT_TRUE(server.cookies.last().contains(QStringLiteral("sessionid=the-session"))) << server.cookies.last().toStdString();

    // The typed text exists only in the loaded page, so a reload would lose it. That gives a
    // second proof beside the request count.
    evaluate(QStringLiteral("document.getElementById('field').value = 'typed';"));
    const qsizetype requests = server.paths.size();
    browser->startLoadingURL(server.address(QStringLiteral("/accounts/user/")));
    // There is no event to wait for when nothing should happen, so a wrong reload gets 200 ms to
    // reach the server.
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(server.paths.size(), requests) << "no reload";
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('field').value")).toString(), QStringLiteral("typed"));

    // Another path does load a new page, and its field is empty again.
    ASSERT_TRUE(showPage(QStringLiteral("/accounts/business/")));
    EXPECT_TRUE(evaluate(QStringLiteral("document.getElementById('field').value")).toString().isEmpty());
}

TEST_F(AccountPageBrowserTest, AccountPagesTellTheProgramWhenTheyLoadAndOnceMoreWhenTheWindowCloses)
{
    // A null told means that neither callback may run. The query after /avatar/change/ and the
    // missing last slash of /avatar/delete must not prevent a match, while /avatar/changed/ must
    // tell nothing although it starts with the same letters.
    const struct
    {
        const char* address;
        const char* told;
    } cases[] = {
        {"https://sync.example/avatar/change/?embedded", "avatar"},
        {"https://sync.example/avatar/delete", "avatar"},
        {"https://sync.example/avatar/changed/", nullptr},
        {"https://sync.example/manage/account/", "collaborators"},
        {"https://sync.example/manage/accounts/team/", "collaborators"},
        {"https://sync.example/manage/edit_collaborators/", "collaborators"},
        {"https://sync.example/accounts/password/reset/", nullptr},
    };
    for (const auto& c : cases) {
        told.clear();
        browser->updateWithURL(QUrl(QString::fromLatin1(c.address)));
        // The whole list is compared, so a callback that ran twice for one address would fail too.
        EXPECT_EQ(told, c.told ? QStringList{QString::fromLatin1(c.told)} : QStringList()) << c.address;
    }

    told.clear();
    browser->show();
    ASSERT_TRUE(showPage(QStringLiteral("/manage/edit_collaborators/")));
    // The page may stop loading a moment before the program hears that it finished.
    EXPECT_TRUE(testsupport::waitUntil([&] { return told == QStringList{QStringLiteral("collaborators")}; }))
        << told.join(QLatin1Char('|')).toStdString();
    QTest::keyClick(browser.get(), Qt::Key_Escape);
    EXPECT_FALSE(browser->isVisible());
    // The first entry came from the page load and the second comes from closing the window, which
    // may arrive a little later.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return told == QStringList{QStringLiteral("collaborators"), QStringLiteral("collaborators")};
    })) << told.join(QLatin1Char('|')).toStdString();
}

TEST_F(AccountPageBrowserTest, APageThatCannotLeaveForTheBrowserKeepsTheWindowOpenAndSaysWhy)
{
    QList<QUrl> opened;
    bool opens = false;
    // The opener captures opens by reference, so changing the variable later changes its answer
    // without setting a new opener.
    browser->setOpener([&](const QUrl& url) {
        opened.append(url);
        return opens;
    });
    browser->show();
    ASSERT_TRUE(showPage(QStringLiteral("/manage/account/")));
    auto* openInBrowser = browser->findChild<QPushButton*>(QStringLiteral("openInBrowserButton"));
    ASSERT_NE(openInBrowser, nullptr);
    QTest::mouseClick(openInBrowser, Qt::LeftButton);
    EXPECT_TRUE(browser->isVisible());
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().informativeText,
              QStringLiteral("We couldn't open the url. Please make sure you're signed in, and with internet connectivity."));

    // From here the opener reports success, and the same button now closes the window.
    opens = true;
    QTest::mouseClick(openInBrowser, Qt::LeftButton);
    EXPECT_FALSE(browser->isVisible());
    EXPECT_EQ(opened.last(), server.address(QStringLiteral("/manage/account/")));

    // Only the side below the minimum grows: the width goes from 400 to 600, while the height of
    // 900 is already above 500 and stays.
    browser->resize(400, 900);
    browser->setMinimumWidthAndHeight(600, 500);
    EXPECT_EQ(browser->size(), QSize(600, 900));
}

} // namespace
