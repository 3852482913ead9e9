/*
 * Takes each request through logging, failure injection, route checks and handlers, and writes the
 * answer. handleRequest copies the request into the log and keeps the sequence number it gets
 * back, with which respond and drop later note the outcome in the same record. serve walks the
 * routes in the order they were added, and a handler passes a request on by returning nothing. The
 * handlers built on m_state share it, so what one of them changes shows in the replies of the
 * others.
 */
#include "tests/fakeserver/FakeSyncServer.h"

#include "tests/fakeserver/AccountHandler.h"
#include "tests/fakeserver/AvatarHandler.h"
#include "tests/fakeserver/AvatarPagesHandler.h"
#include "tests/fakeserver/CollaborationHandler.h"
#include "tests/fakeserver/CommentHandler.h"
#include "tests/fakeserver/HelpListHandler.h"
#include "tests/fakeserver/FullSyncEndpoint.h"
#include "tests/fakeserver/FileStoreHandler.h"
#include "tests/fakeserver/ItemHandler.h"
#include "tests/fakeserver/MediaHandler.h"
#include "tests/fakeserver/ProjectHandler.h"
#include "tests/fakeserver/ProjectShareHandler.h"
#include "tests/fakeserver/PushTokenHandler.h"
#include "tests/fakeserver/ReminderHandler.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "tests/fakeserver/RestConfigHandler.h"
#include "tests/fakeserver/SharingRequestHandler.h"
#include "tests/fakeserver/TemplateHandler.h"
#include "tests/fakeserver/TagActionHandler.h"
#include "tests/fakeserver/UsagePingHandler.h"
#include "tests/fakeserver/SignInPagesHandler.h"

#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QTimer>

namespace fakeserver {

namespace {

const QString kApiPrefix = QStringLiteral("/api/v1/");

} // namespace

// The order of the routes is part of the behaviour: serve takes the checks from the first route
// whose prefix matches and then asks the handlers one after the other.
FakeSyncServer::FakeSyncServer(QObject* parent) : QAbstractHttpServer(parent)
{
    // Templates before every other API route: theirs asks for the session only, since an upload
    // carries no client headers.
    addHandler(kApiPrefix + QStringLiteral("template/"), std::make_unique<TemplateHandler>(m_state), {true, false});
    // Resources below "item/<id>/" and "project/<id>/" come before the handlers of those families.
    addHandler(kApiPrefix, std::make_unique<ReminderHandler>(m_state), {});
    // Empty braces keep both defaults, session and client headers. For API paths outside
    // "template/" the reminder route above matches first, so its checks decide and those of the
    // later API routes are not looked at.
    addHandler(kApiPrefix, std::make_unique<ProjectShareHandler>(m_state), {});
    addHandler(kApiPrefix, std::make_unique<TagActionHandler>(m_state), {});
    addHandler(kApiPrefix, std::make_unique<CollaborationHandler>(m_state), {});
    addHandler(kApiPrefix, std::make_unique<CommentHandler>(m_state), {});
    addHandler(kApiPrefix, std::make_unique<SharingRequestHandler>(m_state), {});
    // The picture pages before the pictures: a browser asks for them, without the client's headers.
    for (const QString& page : {AvatarPagesHandler::kChangePath, AvatarPagesHandler::kDeletePath})
        addHandler(page, std::make_unique<AvatarPagesHandler>(), {false, false});
    // Pictures need no session but do need the client headers.
    addHandler(AvatarHandler::kPath, std::make_unique<AvatarHandler>(m_state), {false, true});
    addHandler(MediaHandler::kPath, std::make_unique<MediaHandler>(m_state), {false, false});
    addHandler(kApiPrefix, std::make_unique<PushTokenHandler>(), {});
    addHandler(UsagePingHandler::kPath, std::make_unique<UsagePingHandler>(), {false, false});
    // The account handler comes after the item handler, which owns "me/inbox/".
    addHandler(kApiPrefix, std::make_unique<RestConfigHandler>(m_state), {});
    addHandler(kApiPrefix, std::make_unique<ItemHandler>(m_state), {});
    addHandler(kApiPrefix, std::make_unique<ProjectHandler>(m_state), {});
    addHandler(kApiPrefix, std::make_unique<AccountHandler>(m_state), {});
    addHandler(HelpListHandler::kPath, std::make_unique<HelpListHandler>(m_state), {false, false});
    // Built here in the body, when the members of the server they refer to already exist.
    m_realtime = std::make_unique<RealtimeChannel>(*this, m_state);
    m_fullSync = std::make_unique<FullSyncEndpoint>(*this);
    // The last handler under this prefix, so a "file/" path gets here only when the earlier API
    // handlers pass it on.
    addHandler(kApiPrefix, std::make_unique<FileStoreHandler>(m_state), {});
    for (const QString& page : {SignInPagesHandler::kSignedInPath, SignInPagesHandler::kSignInPath})
        addHandler(page, std::make_unique<SignInPagesHandler>(m_state), {false, false});
}

// Defined here because the header only declares RealtimeChannel and FullSyncEndpoint, and their
// unique_ptr members need the full types to delete them. Members go in reverse order: both
// endpoints first, then the routes, and m_state last, so the handlers never outlive the state they
// refer to.
FakeSyncServer::~FakeSyncServer() = default;

bool FakeSyncServer::start(quint16 port)
{
    // The result is the port really bound, which matters when 0 was passed and the system chose
    // one. A result of 0 means that listening failed.
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

QUrl FakeSyncServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl FakeSyncServer::apiBaseUrl() const
{
    // The prefix ends in a slash, so a relative "item/12/" resolved against the result lands below
    // "/api/v1/".
    return baseUrl().resolved(QUrl(kApiPrefix));
}

QString FakeSyncServer::projectUri(qint64 projectId)
{
    return QStringLiteral("/api/v1/project/%1/").arg(projectId);
}

QJsonObject FakeSyncServer::addComment(const QString& authorEmail, qint64 itemId, const QString& text)
{
    return CommentHandler::addComment(m_state, authorEmail,
                                      {{QStringLiteral("text"), text}, {QStringLiteral("item"), m_state.items.uriFor(itemId)}});
}

const QStringList& FakeSyncServer::clientHeaderNames()
{
    // Both the log in handleRequest and the check in serve use this list, so they agree on what
    // counts as missing.
    static const QStringList names{QStringLiteral("qx_platform"), QStringLiteral("qx_version"),
                                   QStringLiteral("qx_os"),       QStringLiteral("qx_user"),
                                   QStringLiteral("uid"),         QStringLiteral("tz_offset")};
    return names;
}

void FakeSyncServer::injectVersionRace(ResourceCollection& collection, qint64 id, const QJsonObject& changes)
{
    m_failures.changeBeforeNext("PUT", kApiPrefix + collection.schema().name + QStringLiteral("/*"),
                                [&collection, id, changes] { collection.edit(id, changes); });
}

// Appends at the end. A handler added later under a prefix that is already covered is asked after
// the existing ones, and its own checks do not count.
void FakeSyncServer::addHandler(const QString& prefix, std::unique_ptr<ResourceHandler> handler, RouteChecks checks)
{
    m_routes.push_back(Route{prefix, checks, std::move(handler)});
}

FakeRequest FakeSyncServer::readRequest(const QHttpServerRequest& request) const
{
    FakeRequest fake;
    const QMetaEnum methods = QMetaEnum::fromType<QHttpServerRequest::Method>();
    // Turns the enumerator name, such as "Get", into the "GET" that handlers and failure rules
    // compare with.
    fake.method = QByteArray(methods.valueToKey(int(request.method()))).toUpper();
    fake.path = request.url().path();
    fake.rawPath = request.url().path(QUrl::FullyEncoded);
    fake.query = request.query();
    fake.headers = request.headers();
    fake.body = request.body();
    // The session is resolved on arrival. A delayed request keeps this user even when the session
    // ends before it is served.
    fake.sessionEmail = m_state.sessions.emailForSession(fake.cookie(QStringLiteral("sessionid"))).value_or(QString());
    return fake;
}

// Returns true in every case, also when the answer comes later from a timer or not at all, because
// the request counts as handled.
bool FakeSyncServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    RecordedRequest record;
    record.request = readRequest(request);
    for (const QString& name : clientHeaderNames()) {
        // A header sent with an empty value counts as missing, as it does in serve.
        const QByteArray value = record.request.header(name.toLatin1());
        if (value.isEmpty())
            record.missingClientHeaders.append(name);
        else
            record.clientHeaders.insert(name, QString::fromUtf8(value));
    }
    const FakeRequest fake = record.request;
    const int sequence = m_log.append(record);
    // Becomes null when the socket is deleted, which can happen before a delayed reply is due;
    // respond and drop test for that.
    const QPointer<QTcpSocket> connection(socket);

    FailureInjector::Plan plan = m_failures.take(fake.method, fake.path);
    // Armed changes run even when a rule then answers or drops the request, and before serve, so
    // the handlers work on the changed state.
    for (const auto& change : plan.serverChanges)
        change();
    if (!plan.rule) {
        respond(sequence, connection, serve(fake));
        return true;
    }
    // Refers into the local plan, which is gone when a timer fires. The timer lambdas therefore
    // capture the values they need and not the rule.
    const FailureInjector::Rule& rule = *plan.rule;
    switch (rule.kind) {
    case FailureInjector::Kind::Reply:
        m_log.setInjection(sequence, Injection::Reply);
        respond(sequence, connection, FakeReply::json(rule.status, rule.body));
        break;
    // The handler runs only when the time is up, so a delayed PUT changes nothing until then and
    // meets whatever state other requests have left meanwhile.
    case FailureInjector::Kind::Delay:
        m_log.setInjection(sequence, Injection::Delay);
        QTimer::singleShot(rule.delay, this,
                           [this, sequence, connection, fake] { respond(sequence, connection, serve(fake)); });
        break;
    // Here serve runs at once, while the capture is initialised, and only the writing waits. Other
    // requests see the change before this client gets its answer. The log marks both kinds as
    // Delay.
    case FailureInjector::Kind::DelayReply:
        m_log.setInjection(sequence, Injection::Delay);
        QTimer::singleShot(rule.delay, this,
                           [this, sequence, connection, reply = serve(fake)] { respond(sequence, connection, reply); });
        break;
    // The handler does not run, so the request itself leaves the state untouched.
    case FailureInjector::Kind::Drop:
        drop(sequence, connection, Injection::Drop);
        break;
    // The request takes effect but its reply is thrown away, so the client cannot tell this from a
    // plain Drop.
    case FailureInjector::Kind::DropAfterApply:
        serve(fake);
        drop(sequence, connection, Injection::DropAfterApply);
        break;
    // The client gets the answer of the rule although the handler has done its work, for example a
    // 504 for a POST that was stored.
    case FailureInjector::Kind::ReplyAfterApply:
        serve(fake);
        m_log.setInjection(sequence, Injection::ReplyAfterApply);
        respond(sequence, connection, FakeReply::json(rule.status, rule.body));
        break;
    }
    return true;
}

void FakeSyncServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Not reached: handleRequest answers every request.
    Q_UNUSED(request);
    socket->write(FakeReply::error(404, QStringLiteral("not found")).toHttp());
}

FakeReply FakeSyncServer::serve(const FakeRequest& request)
{
    // The checks run once, for the first matching route. The session comes before the headers, so
    // a request lacking both gets 401.
    bool checked = false;
    for (const Route& route : m_routes) {
        if (!request.path.startsWith(route.prefix))
            continue;
        if (!checked) {
            checked = true;
            if (route.checks.session && request.sessionEmail.isEmpty())
                return FakeReply::error(401, QStringLiteral("no valid session"));
            if (route.checks.clientHeaders && m_requireClientHeaders) {
                QStringList missing;
                for (const QString& name : clientHeaderNames()) {
                    if (request.header(name.toLatin1()).isEmpty())
                        missing.append(name);
                }
                if (!missing.isEmpty())
                    return FakeReply::error(400, QStringLiteral("missing client headers: %1")
                                                     .arg(missing.join(QStringLiteral(", "))));
            }
        }
        // Segments count from the end of the prefix: "/api/v1/item/12/" under "/api/v1/" gives
        // "item" and "12". Empty parts are skipped, so a trailing slash makes no difference.
        const QStringList segments = request.path.mid(route.prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Any reply ends the search, an error as well; only an empty optional lets the next route
        // try.
        if (std::optional<FakeReply> reply = route.handler->handle(request, segments))
            return *reply;
    }
    return FakeReply::error(404, QStringLiteral("not found: %1").arg(request.path));
}

void FakeSyncServer::respond(int sequence, const QPointer<QTcpSocket>& socket, const FakeReply& reply)
{
    // When the client has gone, nothing is written, the record gets no status and requestAnswered
    // is not emitted.
    if (reply.silent || !socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(reply.toHttp());
    if (const RecordedRequest* record = m_log.setStatus(sequence, reply.status))
        Q_EMIT requestAnswered(*record);
}

// Logs the injection even when the connection is already gone, and sets no status since no reply
// is written. The socket is also the context of the timer, so the call is dropped if the socket is
// deleted first.
void FakeSyncServer::drop(int sequence, const QPointer<QTcpSocket>& socket, Injection injection)
{
    m_log.setInjection(sequence, injection);
    if (!socket)
        return;
    // Closed on the next turn of the event loop, once the server has finished with the request.
    QTimer::singleShot(0, socket, [socket] { socket->abort(); });
}

} // namespace fakeserver
