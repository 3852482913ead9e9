#pragma once

#include "ConverterFixture.h"

#include "model/InstantSyncStatus.h"
#include "platform/UserDefaults.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "support/ManualClock.h"

#include <QJsonArray>

// A store with its converter (ConverterFixture), a fake sync server on loopback and a REST client
// pointed at it, signed in as ann@example.com and online.
class TemplateServerFixture : public ConverterFixture
{
protected:
    static inline const QString kEmail = QStringLiteral("ann@example.com");

    void SetUp() override
    {
        ConverterFixture::SetUp();
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        for (const QString& key : {QXRestManager::kCurrentSessionIDKey, QXRestManager::kWorkOfflineOnlyKey})
            defaults.removeValue(key);
        ASSERT_TRUE(server.start());
        server.clock().setRunning(false);
        server.clock().setNow(1520000000);
        defaults.setValue(QStringLiteral("sync_server_url"), server.baseUrl().toString());
        session = server.createSession(kEmail);

        rest = std::make_unique<QXRestManager>(clock);
        account = std::make_unique<AccountManager>(rest.get());
        rest->setAccountManager(account.get());
        account->setMoc(context);
        account->setUserWithEmail(kEmail);
        rest->configureWithDataModel(document.get());
        // Other test programs point the shared setting at their own servers meanwhile.
        rest->manager().setBaseUrl(server.apiBaseUrl());
        rest->setSessionCookie(session);
        rest->saveCurrentCookie();
        rest->setIsOnline(true);
    }

    void TearDown() override
    {
        rest.reset();
        account.reset();
        UserDefaults::standardUserDefaults().removeValue(QXRestManager::kCurrentSessionIDKey);
        ConverterFixture::TearDown();
    }

    // The requests of the log whose path ends with the given text.
    QList<fakeserver::RecordedRequest> requestsTo(const QString& pathEnd) const
    {
        QList<fakeserver::RecordedRequest> found;
        for (const fakeserver::RecordedRequest& record : server.requestLog().all()) {
            if (record.request.path.endsWith(pathEnd))
                found.append(record);
        }
        return found;
    }

    ManualClock clock;
    fakeserver::FakeSyncServer server;
    QString session;
    std::unique_ptr<QXRestManager> rest;
    std::unique_ptr<AccountManager> account;
};
