#pragma once

// The sign-in sheet's fixture: a fake sync server with its sign-in pages on loopback, a store, the
// REST client and account, a keychain in memory and a stand-in for the full sync.

#include "MemoryKeychain.h"

#include "model/MyDocument.h"
#include "platform/UserDefaults.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestSupport.h"
#include "support/WebViewScript.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "platform/Clock.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "ui/signin/SyncViewController.h"

#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace signintest {

inline const QString kEmail = QStringLiteral("ann@example.com");
// Quotes, a backslash and a closing tag: spliced into a script between quotes, it would break out.
inline const QString kPassword = QStringLiteral("it's \"mine\" \\ </script>");

// The full sync as the sheet sees it: counts the starts; the test reports the outcome.
class StandInFullSync : public FullSyncRunner
{
public:
    bool isSyncing() const override { return syncing; }
    bool uploadToServer(QObject*) override
    {
        if (syncing)
            return false;
        syncing = true;
        ++starts;
        return true;
    }
    void clearIsFirstSync() override { firstSyncCleared = true; }
    void setDelegate(SyncControllerDelegate* newDelegate) override { delegate = newDelegate; }

    bool syncing = false;
    int starts = 0;
    bool firstSyncCleared = false;
    SyncControllerDelegate* delegate = nullptr;
};

class SignInSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings of this process alone: tests of this program run side by side and each points
        // "sync_server_url" at its own fake server.
        static QTemporaryDir settingsHome;
        settingsHomeOfThisTest.emplace("XDG_CONFIG_HOME", settingsHome.path().toLocal8Bit());
        MyDocument::services() = MyDocument::Services();
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.removeValue(QXRestManager::kCurrentSessionIDKey);
        defaults.setValue(SyncViewController::kShowedLoggedInScreenKey, true);
        ASSERT_TRUE(server.start());
        defaults.setValue(QStringLiteral("sync_server_url"), server.baseUrl().toString());
        server.state().passwords.insert(kEmail, kPassword);

        document = std::make_unique<MyDocument>(folder.file(QStringLiteral("store.sqlite")));
        ASSERT_TRUE(document->isOpen());
        rest = std::make_unique<QXRestManager>(Clock::system());
        account = std::make_unique<AccountManager>(rest.get());
        rest->setAccountManager(account.get());
        account->setMoc(document->managedObjectContext());
        rest->configureWithDataModel(document.get());
        sessions = std::make_unique<SessionKeeper>(*rest, keychain);
    }

    // The sheet, made once the test has set up the account and the keychain.
    SyncViewController& makeSheet(FullSyncRunner* runner = nullptr)
    {
        sheet = std::make_unique<SyncViewController>(*rest, *account, keychain, *sessions);
        sheet->setFullSync(runner ? runner : &fullSync);
        SyncViewController::Owner owner;
        owner.syncSucceededWithMessage = [this](const QString& text) { told.append(QStringLiteral("succeeded:") + text); };
        owner.syncFailedWithError = [this](const QString& text) { told.append(QStringLiteral("failed:") + text); };
        owner.syncCancelledWithMessage = [this](const QString& text) { told.append(QStringLiteral("cancelled:") + text); };
        owner.loginSucceeded = [this] { told.append(QStringLiteral("loginSucceeded")); };
        owner.setStatusBarMessage = [this](const QString& text) { statuses.append(text); };
        owner.beginModalSync = [this] { ++sheetShown; };
        owner.showGrayOverlay = [this] { ++overlays; };
        sheet->setOwner(owner);
        sheet->setAlertPresenter([this](const Utils::Alert& alert) {
            alerts.append(alert.messageText + QLatin1Char('|') + alert.informativeText);
            return 1000;
        });
        return *sheet;
    }

    void TearDown() override
    {
        sheet.reset();
        sessions.reset();
        rest.reset();
        account.reset();
        document.reset();
        UserDefaults::standardUserDefaults().removeValue(QXRestManager::kCurrentSessionIDKey);
    }

    QVariant evaluate(const QString& script) { return testsupport::evaluate(*sheet->webView(), script); }

    bool waitForPage(const QString& path)
    {
        return testsupport::waitUntil(
            [&] { return sheet->webView()->url().path() == path && !sheet->webView()->isLoading(); },
            std::chrono::seconds(20));
    }

    // What the server saw and where the page stands, for failure messages.
    std::string trail() const
    {
        QStringList lines;
        for (const fakeserver::RecordedRequest& record : server.requestLog().all())
            lines.append(QStringLiteral("%1 %2 -> %3").arg(QString::fromLatin1(record.method()), record.path()).arg(record.status));
        if (sheet && sheet->webView())
            lines.append(QStringLiteral("page: ") + sheet->webView()->url().toString());
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    int signInPosts() const { return server.requestLog().count("POST", QStringLiteral("/desktoplogin")); }

    std::optional<ScopedEnvironmentVariable> settingsHomeOfThisTest;
    testsupport::TempFolder folder;
    fakeserver::FakeSyncServer server;
    MemoryKeychain keychain;
    std::unique_ptr<MyDocument> document;
    std::unique_ptr<QXRestManager> rest;
    std::unique_ptr<AccountManager> account;
    std::unique_ptr<SessionKeeper> sessions;
    StandInFullSync fullSync;
    std::unique_ptr<SyncViewController> sheet;
    QStringList told;
    QStringList statuses;
    QStringList alerts;
    int sheetShown = 0;
    int overlays = 0;
};

} // namespace signintest
