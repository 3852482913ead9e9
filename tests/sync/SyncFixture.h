#pragma once

#include "support/ManualClock.h"

#include "model/CurrentUser.h"
#include "model/InstantSyncStatus.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"
#include "sync/AccountManager.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "tests/fakeserver/FakeSyncServer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

// A store document, a fake sync server on loopback with a session for ann@example.com, and a REST
// client pointed at it: signed in, online, with a server clock and polling dates, loops stopped.
class SyncFixture : public ::testing::Test
{
protected:
    static constexpr double kStart = 1520000000.0;
    static constexpr qint64 kProjectID = 2001;
    static inline const QString kEmail = QStringLiteral("ann@example.com");

    void SetUp() override
    {
        MyDocument::services() = MyDocument::Services();
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        for (const QString& key : {QXRestManager::kCurrentSessionIDKey, QXRestManager::kWorkOfflineOnlyKey,
                                   QXRestManager::kItemPollingIntervalKey, QXRestManager::kProjectPollingIntervalKey})
            defaults.removeValue(key);
        ASSERT_TRUE(server.start());
        server.clock().setRunning(false);
        server.clock().setNow(kStart);
        defaults.setValue(QStringLiteral("sync_server_url"), server.baseUrl().toString());
        session = server.createSession(kEmail);
        ASSERT_NO_FATAL_FAILURE(openStoreAndClient(folder.file(QStringLiteral("store.sqlite"))));
    }

    // The store at the path and a REST client on it for kEmail, as the program opens them at its
    // start; anything open before is closed first by the caller.
    void openStoreAndClient(const QString& path)
    {
        document = std::make_unique<MyDocument>(path);
        ASSERT_TRUE(document->isOpen()) << document->openError().toStdString();
        context = document->managedObjectContext();

        rest = std::make_unique<QXRestManager>(clock);
        account = std::make_unique<AccountManager>(rest.get());
        rest->setAccountManager(account.get());
        account->setMoc(context);
        account->setUserWithEmail(kEmail);
        rest->configureWithDataModel(document.get());
        loop = rest->itemLoop();
    }

    void TearDown() override
    {
        if (loop)
            loop->stopLoop();
        rest.reset();
        account.reset();
        document.reset();
        MyDocument::services() = MyDocument::Services();
        UserDefaults::standardUserDefaults().removeValue(QXRestManager::kCurrentSessionIDKey);
    }

    // The user's upload quota in the server's profile of the user, and the client's copy of it.
    void setQuota(qint64 maxSize, qint64 total, qint64 used)
    {
        QJsonObject user = server.user(kEmail);
        user.insert(QStringLiteral("user_profile"),
                    QJsonObject{{"max_upload_size", maxSize}, {"total_upload_size", total}, {"used_upload_size", used}});
        server.setUser(user);
        bool done = false;
        account->reloadMe([&](const User&) { done = true; }, [&](const std::optional<SyncError>&) { done = true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    }

    // Signed in with a registered session, online, the server clock known and every polling date a
    // minute before the server's present.
    void goOnline()
    {
        rest->setSessionCookie(session);
        rest->saveCurrentCookie();
        rest->serverClock().replyReceived(server.clock().now());
        rest->setIsOnline(true);
        InstantSyncStatus* status = rest->getInstantSyncStatus();
        const QDateTime since = QDateTime::fromSecsSinceEpoch(qint64(server.clock().now()) - 60, Qt::UTC);
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            status->setLastItemPollingDate(since);
            status->setLastInboxItemPollingDate(since);
            status->setLastProjectPollingDate(since);
            status->setLastServerPollingDate(since);
        });
    }

    // The project on both sides: seeded on the server, and the same project in the store.
    TODOList* addProject(const QString& name = QStringLiteral("Home"))
    {
        const QJsonObject seeded = server.projects().seed({{"name", name}});
        TODOList* project = nullptr;
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            project = document->newProjectToCopy();
            project->setId_(seeded.value(QStringLiteral("idd")).toInteger());
            project->setName(name);
            project->setState(0);
        });
        return project;
    }

    // A local item as the user makes it: new, marked edited.
    TODOItem* newLocalItem(TODOList* project, const QString& name)
    {
        TODOItem* item = document->newItemForProject(project, name);
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            item->setEdited_since(1);
            item->setTimestamp(qint64(server.clock().now()));
        });
        return item;
    }

    static QJsonObject serverItem(qint64 projectID, const QString& name)
    {
        return QJsonObject{{"name", name},
                           {"state", 0},
                           {"quadrant", 1},
                           {"idd", 7},
                           {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(projectID)}}};
    }

    // A server item merged into the store as a poll would.
    TODOItem* pullItem(qint64 serverID)
    {
        TODOItem* merged = nullptr;
        bool done = false;
        rest->getItemWithServerID(serverID, [&](TODOItem* item) { merged = item; done = true; },
                                  [&](const std::optional<SyncError>&) { done = true; });
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }));
        return merged;
    }

    QList<TODOItem*> localItems() const
    {
        return context->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName()));
    }

    // Every sync test ends here: the store and the server hold the same items, nothing unsent.
    void expectStoreEqualsServer()
    {
        const QList<QJsonObject> serverItems = server.items().objects();
        QList<TODOItem*> synced;
        for (TODOItem* item : localItems())
            if (item->state() != 3 || item->isValidUniID())
                synced.append(item);
        EXPECT_EQ(synced.size(), serverItems.size());
        for (const QJsonObject& object : serverItems) {
            const qint64 id = object.value(QStringLiteral("id")).toInteger();
            TODOItem* local = TODOItem::findWithID(id, context);
            ASSERT_NE(local, nullptr) << "server item " << id << " is missing from the store";
            EXPECT_EQ(local->name(), object.value(QStringLiteral("name")).toString()) << id;
            EXPECT_EQ(local->state(), object.value(QStringLiteral("state")).toInt()) << id;
            EXPECT_EQ(local->quadrant(), object.value(QStringLiteral("quadrant")).toInt()) << id;
            EXPECT_EQ(local->versionID(), object.value(QStringLiteral("version_id")).toInteger()) << id;
            EXPECT_EQ(local->edited_since(), 0) << id;
            const QJsonArray projects = object.value(QStringLiteral("projects")).toArray();
            if (projects.isEmpty())
                EXPECT_EQ(local->list(), nullptr) << id;
            else
                EXPECT_EQ(local->getProjectID().toLongLong(), Utils::idFromURI(projects.first().toString()).value_or(-1))
                    << id;
        }
    }

    testsupport::TempFolder folder;
    fakeserver::FakeSyncServer server;
    QString session;
    ManualClock clock;
    std::unique_ptr<MyDocument> document;
    ObjectContext* context = nullptr;
    std::unique_ptr<QXRestManager> rest;
    std::unique_ptr<AccountManager> account;
    ItemUpdaterLoop* loop = nullptr;
};
