/*
 * Gives each test a fresh server on a fixed time and a signed-in client, so ids, versions and
 * timestamps come out the same in every run. Tests reach the store and clock through `server` and
 * the HTTP side through `client`.
 */
#pragma once

#include "TestClient.h"

#include "tests/fakeserver/FakeSyncServer.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <memory>

namespace fakeserver::test {

// A started fake server with a stopped clock, a session for ann@example.com and a client that uses it.
class ServerFixture : public ::testing::Test
{
protected:
    static constexpr double kStart = 1520000000.0;

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so tests can use `client` without
        // a check.
        ASSERT_TRUE(server.start());
        server.clock().setRunning(false);
        server.clock().setNow(kStart);
        session = server.createSession(QStringLiteral("ann@example.com"));
        client = std::make_unique<TestClient>(server.apiBaseUrl());
        client->setSession(session);
    }

    static QJsonObject projectItem(qint64 projectId, const QString& name, double timestamp)
    {
        return QJsonObject{{QStringLiteral("name"), name},
                           {QStringLiteral("state"), 0},
                           {QStringLiteral("projects"), QJsonArray{FakeSyncServer::projectUri(projectId)}},
                           {QStringLiteral("timestamp"), timestamp}};
    }

    // Declared before the client, so it is destroyed after it.
    FakeSyncServer server;
    QString session;
    std::unique_ptr<TestClient> client;
};

} // namespace fakeserver::test
