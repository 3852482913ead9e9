#pragma once

#include "DrivenTime.h"

#include "collaboration/MainWindowSelection.h"
#include "model/CurrentUser.h"
#include "model/InstantSyncStatus.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/DesktopNotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"
#include "support/FakeNotificationService.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"
#include "support/TextPrinting.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "tests/fakeserver/FakeSyncServer.h"

#include <gtest/gtest.h>

#include <memory>

// Stands in for the main window: records what the notification manager asks of it.
class RecordingMainWindow : public MainWindowSelection
{
public:
    bool selectItem(TODOItem* item) override
    {
        calls.append(QStringLiteral("show %1").arg(item->name()));
        return true;
    }
    void selectItemWithServerID(qint64 serverID) override { calls.append(QStringLiteral("item %1").arg(serverID)); }
    void selectProjectWithID(qint64 projectID) override { calls.append(QStringLiteral("project %1").arg(projectID)); }
    void showAttentionNeeded() override { calls.append(QStringLiteral("attention needed")); }
    void downloadHelpList() override { calls.append(QStringLiteral("help project")); }
    bool shouldDownloadHelpList() const override { return !tourShowing; }
    void acceptSharingRequestWithIdentifier(qint64 identifier) override
    {
        calls.append(QStringLiteral("accept %1").arg(identifier));
    }
    TODOItem* shownItem() const override { return shown; }

    QStringList calls;
    bool tourShowing = false;
    TODOItem* shown = nullptr;
};

// A store, a fake sync server on loopback with a session for ann@example.com (whose record the
// account has loaded), a REST client pointed at it and online, a driven clock and scheduler, and a
// private bus with a fake notification service and the desktop notification centre on it.
class CollaborationFixture : public ::testing::Test
{
protected:
    static constexpr double kServerStart = 1520000000.0;
    static inline const QString kMe = QStringLiteral("ann@example.com");
    static inline const QString kBob = QStringLiteral("bob@example.com");

    void SetUp() override
    {
        MyDocument::services() = MyDocument::Services();
        ASSERT_TRUE(server.start());
        server.clock().setRunning(false);
        server.clock().setNow(kServerStart);
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), server.baseUrl().toString());
        session = server.createSession(kMe);
        server.setUser({{"email", kBob}, {"full_name", "Bob Smith"}});

        document = std::make_unique<MyDocument>(folder.file(QStringLiteral("store.sqlite")));
        ASSERT_TRUE(document->isOpen()) << document->openError().toStdString();
        context = document->managedObjectContext();
        rest = std::make_unique<QXRestManager>(time);
        rest->setScheduler(time);
        account = std::make_unique<AccountManager>(rest.get());
        rest->setAccountManager(account.get());
        account->setMoc(context);
        account->setUserWithEmail(kMe);
        rest->configureWithDataModel(document.get());
        rest->setSessionCookie(session);
        rest->serverClock().replyReceived(server.clock().now());
        rest->setIsOnline(true);
        bool loaded = false;
        account->reloadMe([&](const User&) { loaded = true; }, [&](const std::optional<SyncError>&) { loaded = true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return loaded; }));

        defaults = std::make_unique<UserDefaults>(folder.file(QStringLiteral("defaults.ini")));
        ASSERT_TRUE(bus.isRunning()) << "no private message bus (dbus-daemon)";
        service = std::make_unique<testsupport::FakeNotificationService>(bus.address());
        ASSERT_TRUE(service->isReady());
        center = makeCenter();
    }

    void TearDown() override
    {
        center.reset();
        service.reset();
        rest.reset();
        account.reset();
        document.reset();
        MyDocument::services() = MyDocument::Services();
    }

    // A centre on the private bus; a second one sees what the first one left, as after a restart.
    std::unique_ptr<DesktopNotificationCenter> makeCenter()
    {
        return std::make_unique<DesktopNotificationCenter>(bus.connect(QStringLiteral("client-%1").arg(++connections)),
                                                           *defaults, QStringLiteral("Quexel"));
    }

    // The store closes and another, with nothing in it yet, opens in its place, as at the program's
    // next start in the same process: the requests of the first are cancelled and never answer.
    void openAnotherStore()
    {
        rest->stopAllLoops();
        rest->cancelPendingRequests();
        rest->configureWithDataModel(nullptr);
        document.reset();
        document = std::make_unique<MyDocument>(folder.file(QStringLiteral("another.sqlite")));
        ASSERT_TRUE(document->isOpen()) << document->openError().toStdString();
        context = document->managedObjectContext();
        rest->configureWithDataModel(document.get());
        rest->reopenSession();
        account->setMoc(context);
        account->setUserWithEmail(kMe);
        rest->setIsOnline(true);
        bool loaded = false;
        account->reloadMe([&](const User&) { loaded = true; }, [&](const std::optional<SyncError>&) { loaded = true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return loaded; }));
    }

    qint64 myID() const { return server.user(kMe).value(QStringLiteral("id")).toInteger(); }

    // A project the server knows, in the store as a merge puts it.
    TODOList* storedProject(const QString& name = QStringLiteral("Home"), qint64 id = 2001)
    {
        TODOList* project = nullptr;
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            project = document->newProjectToCopy();
            project->setId_(id);
            project->setName(name);
            project->setState(0);
        });
        return project;
    }

    // An item the server knows, saved in the store (no longer new), owned by the signed-in user.
    TODOItem* storedItem(TODOList* project, const QString& name, qint64 serverID)
    {
        TODOItem* item = nullptr;
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            item = document->newItemToCopy();
            item->setName(name);
            item->setServerID(serverID);
            item->setState(0);
            item->setOwnerUsername(kMe);
            item->setTimestamp(qint64(kServerStart));
            if (project)
                item->setList(project);
        });
        EXPECT_TRUE(context->save());
        return item;
    }

    testsupport::TempFolder folder;
    fakeserver::FakeSyncServer server;
    QString session;
    DrivenTime time;
    std::unique_ptr<MyDocument> document;
    ObjectContext* context = nullptr;
    std::unique_ptr<QXRestManager> rest;
    std::unique_ptr<AccountManager> account;
    std::unique_ptr<UserDefaults> defaults;
    testsupport::PrivateSessionBus bus;
    std::unique_ptr<testsupport::FakeNotificationService> service;
    std::unique_ptr<DesktopNotificationCenter> center;
    RecordingMainWindow mainWindow;
    int connections = 0;
};
