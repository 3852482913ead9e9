#pragma once

#include "tests/fakeserver/FailureInjector.h"
#include "tests/fakeserver/FakeServerState.h"
#include "tests/fakeserver/RequestLog.h"
#include "tests/fakeserver/ResourceHandler.h"

#include <QAbstractHttpServer>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <vector>

class QTcpSocket;

namespace fakeserver {

class FullSyncEndpoint;
class RealtimeChannel;

// A stand-in for the sync server that tests run on 127.0.0.1 at a free port. It speaks the REST API
// under "/api/v1/" ("rest_config/", "me", "item/", "me/inbox/", "project/", "project/<id>/items/")
// with JSON bodies and list replies, keeps its own items and projects, records every request and lets
// a test inject failures.
//
// Each request goes through these steps: it is logged; armed server changes run and an armed failure
// (FailureInjector) may answer, delay or drop it; a route that asks for them checks the session cookie
// "sessionid" (401 without a valid one) and the client headers qx_platform, qx_version, qx_os,
// qx_user, uid and tz_offset (400 when one is missing or empty); then the route's handlers answer.
// Paths that no handler knows get 404. Everything runs on the thread's event loop.
class FakeSyncServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    struct RouteChecks
    {
        bool session = true;
        bool clientHeaders = true;
    };

    explicit FakeSyncServer(QObject* parent = nullptr);
    ~FakeSyncServer() override;

    // Listens on 127.0.0.1 at the port (a free one when 0); false when that fails.
    bool start(quint16 port = 0);
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;    // "http://127.0.0.1:<port>"
    QUrl apiBaseUrl() const; // "http://127.0.0.1:<port>/api/v1/"

    // Sessions and accounts.
    QString createSession(const QString& email) { return m_state.sessions.createSession(email); }
    void endSession(const QString& sessionId) { m_state.sessions.endSession(sessionId); }
    QJsonObject user(const QString& email) const { return m_state.sessions.user(email); }
    QJsonObject setUser(const QJsonObject& user) { return m_state.sessions.setUser(user); }

    // The server's objects, to seed, read and change as another device would.
    ResourceCollection& items() { return m_state.items; }
    ResourceCollection& projects() { return m_state.projects; }
    // Invitations, comments (read receipts included) and who works with whom.
    ResourceCollection& sharingRequests() { return m_state.sharingRequests; }
    ResourceCollection& comments() { return m_state.comments; }
    FakeCollaboration& collaboration() { return m_state.collaboration; }
    // Another person comments on an item, as a POST of "comment/" by them would.
    QJsonObject addComment(const QString& authorEmail, qint64 itemId, const QString& text);
    // "/api/v1/project/<id>/", the form in which an item names its project under "projects".
    static QString projectUri(qint64 projectId);

    // Configuration and behaviour.
    ServerClock& clock() { return m_state.clock; }
    FakeRestConfig& restConfig() { return m_state.restConfig; }
    void setStaleVersionPolicy(StaleVersionPolicy policy) { m_state.staleVersionPolicy = policy; }
    // Largest page of a list reply, whatever limit the client asks for; 0 lifts the cap.
    void setMaxPageSize(int size) { m_state.maxPageSize = size; }
    // Off: requests without the client headers are served anyway (they are still logged as missing).
    void setRequireClientHeaders(bool required) { m_requireClientHeaders = required; }

    // Failure injection.
    FailureInjector& failures() { return m_failures; }
    // Another device changes the object (ResourceCollection::edit) just before the next PUT to
    // "/api/v1/<collection>/..." arrives, so that a client that read the object before sends a
    // stale "version_id".
    void injectVersionRace(ResourceCollection& collection, qint64 id, const QJsonObject& changes = {});

    // The change channel "/realtime/changes/" and the full-sync endpoint "/sync/fullSyncV4".
    RealtimeChannel& realtime() { return *m_realtime; }
    FullSyncEndpoint& fullSync() { return *m_fullSync; }

    // The request log.
    const RequestLog& requestLog() const { return m_log; }
    RequestLog& requestLog() { return m_log; }

    // Extension: resource families add their handlers under a path prefix ("/api/v1/",
    // "/realtime/changes/", "/sync/"). The REST API routes are added by the constructor.
    FakeServerState& state() { return m_state; }
    void addHandler(const QString& prefix, std::unique_ptr<ResourceHandler> handler, RouteChecks checks);

    static const QStringList& clientHeaderNames();

Q_SIGNALS:
    // A reply was written to the request (the record holds its status).
    void requestAnswered(const fakeserver::RecordedRequest& record);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Route
    {
        QString prefix;
        RouteChecks checks;
        std::unique_ptr<ResourceHandler> handler;
    };

    FakeRequest readRequest(const QHttpServerRequest& request) const;
    FakeReply serve(const FakeRequest& request);
    void respond(int sequence, const QPointer<QTcpSocket>& socket, const FakeReply& reply);
    void drop(int sequence, const QPointer<QTcpSocket>& socket, Injection injection);

    FakeServerState m_state;
    FailureInjector m_failures;
    RequestLog m_log;
    std::vector<Route> m_routes;
    bool m_requireClientHeaders = true;
    quint16 m_port = 0;
    std::unique_ptr<RealtimeChannel> m_realtime;
    std::unique_ptr<FullSyncEndpoint> m_fullSync;
};

} // namespace fakeserver
