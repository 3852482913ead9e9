#pragma once

#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/FullSyncEndpoint.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/support/TestSupport.h"

#include "sync/QXRestManager.h"
#include "sync/SyncController.h"

#include "exchange/proto/AlllistsBuilder.h"
#include "exchange/proto/TodolistBuilder.h"
#include "exchange/proto/TodolistTodoitemsBuilder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QApplication>
#include <QMap>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace shelltest {

// The project an item of the fake server is in (its "projects" URI), 0 for the inbox.
inline qint64 projectOf(const QJsonObject& item)
{
    const QJsonArray projects = item.value(QStringLiteral("projects")).toArray();
    return projects.isEmpty() ? 0 : projects.first().toString().section(QLatin1Char('/'), -2, -2).toLongLong();
}

// The fake server's data set as the full sync answers it: its live projects with their items, and
// the items of no project as the inbox. What the server no longer holds is not in it, so the merge
// drops it from the store. A server with nothing for the account answers "<>", nothing to merge: the
// empty reply is its word for maintenance.
inline QByteArray fullSyncAnswer(fakeserver::FakeSyncServer& server)
{
    const auto itemMessage = [](const QJsonObject& item) {
        TodolistTodoitemsBuilder b;
        b->set_serverid(item.value(QStringLiteral("id")).toInteger());
        b->set_idd(item.value(QStringLiteral("idd")).toInteger());
        b->set_name(item.value(QStringLiteral("name")).toString().toStdString());
        b->set_quadrant(item.value(QStringLiteral("quadrant")).toInt());
        b->set_index(item.value(QStringLiteral("index")).toInt());
        b->set_state(item.value(QStringLiteral("state")).toInt());
        b->set_versionid(item.value(QStringLiteral("version_id")).toInteger());
        return b.build();
    };
    QMap<qint64, QList<TodolistTodoitems>> itemsByProject;
    QList<TodolistTodoitems> inbox;
    for (const QJsonObject& item : server.items().objects()) {
        if (const qint64 project = projectOf(item))
            itemsByProject[project].append(itemMessage(item));
        else
            inbox.append(itemMessage(item));
    }
    AlllistsBuilder envelope;
    for (const QJsonObject& project : server.projects().objects()) {
        const qint64 idd = project.value(QStringLiteral("idd")).toInteger();
        TodolistBuilder b;
        b->set_idd(idd);
        b->set_name(project.value(QStringLiteral("name")).toString().toStdString());
        b->set_state(project.value(QStringLiteral("state")).toInt());
        b->set_index(project.value(QStringLiteral("index")).toInt());
        b->set_versionid(project.value(QStringLiteral("version_id")).toInteger());
        for (const TodolistTodoitems& item : itemsByProject.value(idd))
            b.addTodoitems(item);
        envelope.addTodolist(b.build());
    }
    for (const TodolistTodoitems& item : inbox)
        envelope.addInbox(item);
    const QByteArray message = envelope.build().data();
    return message.isEmpty() ? QByteArrayLiteral("<>\n") : message.toBase64();
}

// A full sync forced with F5 on the focused widget, answered with the server's data set: whether it
// uploaded and the sync then ended with the connection on.
inline ::testing::AssertionResult forceFullSyncWithF5(fakeserver::FakeSyncServer& server, ScriptedAlertPresenter& alerts)
{
    using namespace std::chrono_literals;
    server.fullSync().replyNext(fullSyncAnswer(server));
    alerts.answers = {AlertPresenter::kThirdButton}; // "Force full sync, just now"
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    if (!testsupport::waitUntil([&] { return server.fullSync().uploads().size() == 1; }, 10s))
        return ::testing::AssertionFailure() << "no full sync uploaded: " << alerts.messages().join(QLatin1Char('|')).toStdString();
    if (!testsupport::waitUntil(
            [&] { return !SyncController::sharedInstance().isSyncing() && QXRestManager::sharedInstance().isOn(); }, 20s))
        return ::testing::AssertionFailure() << "the full sync did not end with the connection on";
    return ::testing::AssertionSuccess();
}

} // namespace shelltest
