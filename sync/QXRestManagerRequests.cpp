// The REST client's project loop, its forwarders of single objects, its own small requests (share
// link, usage ping, push token) and the tag requests of the tag manager.
#include "sync/QXRestManager.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "model/Utils.h"
#include "platform/CrashReporter.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandle.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/ProjectUpdaterLoop.h"
#include "sync/PushToken.h"
#include "sync/QueryEncoding.h"
#include "sync/QXRemindersManager.h"
#include "sync/RestTagRequests.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>

// Forwards project and single-object sync calls to the updater loops and posts the client's own
// small requests through the shared session. The project forwarders depend on this setup method
// having run, because it creates the loop they call; without it they do nothing, return false or
// report failure. Tag changes funnel through one method that resolves the object's URI, marks it
// in its loop's set of objects being sent, posts, and unmarks it when the reply arrives. That
// shared set keeps tag requests and ordinary sends of the same object apart.
void QXRestManager::configureProjectSync()
{
    // Kept only to compare addresses: the assignment below destroys the old loop, so this pointer
    // must not be dereferenced afterwards.
    const ProjectLoopControl* previous = m_projectUpdaterLoop.get();
    m_projectUpdaterLoop = std::make_unique<ProjectUpdaterLoop>(*this);
    // Instant sync starts and stops this loop, unless another one was plugged in.
    if (!m_projectLoop || m_projectLoop == previous)
        setProjectLoop(m_projectUpdaterLoop.get());
    m_tagRequests = std::make_unique<RestTagRequests>(*this);
}

QXRemindersManager& QXRestManager::remindersManager()
{
    // Created on first use; later calls return the same instance, which this client owns.
    if (!m_remindersManager)
        m_remindersManager = std::make_unique<QXRemindersManager>(*this);
    return *m_remindersManager;
}

// ---- Forwarders ----

void QXRestManager::fireGETModifiedProjects()
{
    if (m_projectUpdaterLoop)
        m_projectUpdaterLoop->fireFetch();
}

void QXRestManager::fireSendModifiedProjects()
{
    if (m_projectUpdaterLoop)
        m_projectUpdaterLoop->fireSend();
}

bool QXRestManager::sendItemToServer(TODOItem* item)
{
    // The result is dropped, so the true returned below does not mean that a request was started.
    // The edited mark set by the longer overload is what keeps a refused send alive.
    sendItemToServer(item, {}, {});
    return true;
}

bool QXRestManager::sendItemToServer(TODOItem* item, std::function<void(TODOItem*)> success, SyncFailure failure)
{
    if (!item || !m_itemLoop)
        return false;
    // Marked first, so that a send refused now is picked up by a later send tick.
    item->setEdited_since(1);
    return m_itemLoop->sendToServer(item, std::move(success), std::move(failure));
}

// Unlike the direct send, nothing is marked as edited here. Without an item loop the call returns
// false and drops the change and both callbacks uncalled.
bool QXRestManager::sendItemToServerWhenFree(TODOItem* item, std::function<void(TODOItem*)> change,
                                             std::function<void(TODOItem*)> success, SyncFailure failure)
{
    return m_itemLoop
        && m_itemLoop->sender().sendWhenFree(item, std::move(change), std::move(success), std::move(failure));
}

bool QXRestManager::sendProjectToServer(TODOList* project)
{
    if (project && m_projectUpdaterLoop) {
        // Marked before the send, whose result is ignored, so a refused project still carries its
        // edited mark.
        project->setEdited_since(1);
        m_projectUpdaterLoop->sendToServer(project);
    }
    return true;
}

// Does not set the edited mark, unlike the overload without callbacks; a caller that needs it must
// set it first. The result here is the loop's own answer.
bool QXRestManager::sendProjectToServer(TODOList* project, std::function<void(TODOList*)> success, SyncFailure failure)
{
    return m_projectUpdaterLoop && m_projectUpdaterLoop->sendToServer(project, std::move(success), std::move(failure));
}

void QXRestManager::blockSyncForProject(TODOList* project)
{
    if (m_projectUpdaterLoop)
        m_projectUpdaterLoop->blockSync(project);
}

void QXRestManager::unblockSyncForProject(TODOList* project)
{
    if (m_projectUpdaterLoop)
        m_projectUpdaterLoop->unblockSync(project);
}

// Without a loop the failure callback runs before this method returns, with no error object, so
// callers must cope with both an immediate call and an empty error.
void QXRestManager::getProjects(std::function<void(const QList<TODOList*>&)> success, SyncFailure failure)
{
    if (m_projectUpdaterLoop)
        m_projectUpdaterLoop->getProjects(std::move(success), std::move(failure));
    else if (failure)
        failure(std::nullopt);
}

bool QXRestManager::instantiateTemplate(qint64 templateID, const std::optional<QDateTime>& startingDate,
                                        std::function<void(TODOList*)> success, SyncFailure failure)
{
    // A false caused by the absent loop comes without any callback, in contrast to getProjects.
    return m_projectUpdaterLoop
        && m_projectUpdaterLoop->instantiateTemplate(templateID, startingDate, std::move(success), std::move(failure));
}

// ---- Requests of its own ----

namespace {

// The sync server's web address without a trailing "/".
QString serverWebAddress()
{
    // Query and fragment go first because callers append a path to the result. A loop rather than
    // a single chop handles repeated slashes: "host/app//" becomes "host/app".
    QString address = Utils::syncServerURL().toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace

void QXRestManager::getURLToShareProjectWithID(qint64 projectID, std::function<void(const QString&)> success,
                                               SyncFailure failure)
{
    m_session->GET(
        QStringLiteral("project/%1/readonly/").arg(projectID), {},
        [projectID, success, failure](const QJsonDocument& reply) {
            // The token is accepted as a JSON string or a number, so 42 becomes "42". A missing
            // field, null or any other type gives an empty string.
            const QJsonValue fastproject = reply.object().value(QStringLiteral("fastproject"));
            const QString token = fastproject.isString() ? fastproject.toString()
                : fastproject.isDouble()                 ? QString::number(fastproject.toInteger())
                                                         : QString();
            // A reply that arrives without a usable token counts as a failure, reported with no
            // error object because the request itself succeeded.
            if (token.isEmpty()) {
                if (failure)
                    failure(std::nullopt);
                return;
            }
            if (success)
                success(QStringLiteral("%1/qxwebng/read_only/#?format=json&projectIdd=%2&fastproject=%3")
                            .arg(serverWebAddress())
                            .arg(projectID)
                            .arg(token));
        },
        [failure](const SyncError& error) {
            if (failure)
                failure(error);
        });
}

void QXRestManager::track(const QString& address)
{
    // Nothing is sent without a signed-in e-mail or with a null address. An empty but non-null
    // address still passes.
    const QString email = signedInEmail();
    if (address.isNull() || email.isEmpty())
        return;
    // Outside the REST API: no client headers. An e-mail or address holding "&", "+" or "#" cannot
    // change the request.
    QUrl url(serverWebAddress() + QStringLiteral("/qx_tracking/"));
    // The pairs are already percent-encoded, hence strict parsing. For example "a+b@c&d" arrives
    // here as "a%2Bb@c%26d", and the escapes must survive so that "&" does not start a new pair.
    url.setQuery(QueryEncoding::encodePairs({{QStringLiteral("email"), email},
                                             {QStringLiteral("qx_platform"), Utils::appType()},
                                             {QStringLiteral("qx_version"), clientParameters().version},
                                             {QStringLiteral("address"), address}}),
                 QUrl::StrictMode);
    // One network manager serves all calls. It is a child of the client that created it, so the
    // guarded pointer turns null when that client is destroyed and the next call makes a new one.
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(this);
    QNetworkReply* reply = network->get(QNetworkRequest(url));
    // The outcome is ignored, but the reply still has to be freed once it finishes, whether it
    // succeeded or not.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void QXRestManager::uploadPushToken(const QString& token)
{
    // Stored before the attempt and cleared only on success, so the token remains available when
    // there is no valid session or the upload fails.
    m_pushToken = token;
    uploadPushToken(token, [this](const PushToken&) { m_pushToken.clear(); }, {});
}

void QXRestManager::uploadPushToken(const QString& token, std::function<void(const PushToken&)> success,
                                    SyncFailure failure)
{
    if (!isValidSessionID()) {
        if (failure)
            failure(std::nullopt);
        return;
    }
    // Captured by value below, so the success callback receives the very record that was posted.
    const PushToken record = PushToken::forToken(token);
    // The token itself is never written to the breadcrumbs.
    m_session->POST(
        QStringLiteral("push_token/"), QJsonDocument(record.toJSON()),
        [record, success](const QJsonDocument&) {
            QX_BREADCRUMB(QStringLiteral("Token upload was succesful."));
            if (success)
                success(record);
        },
        [failure](const SyncError& error) {
            QX_BREADCRUMB(QStringLiteral("Token upload failed. error = %1").arg(error.description));
            if (failure)
                failure(error);
        });
}

QString QXRestManager::applicationCachesDirectoryString()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Quexel");
    // Creates missing parent folders too and accepts an existing folder. The result is not
    // checked, so the path is returned even if creation failed.
    QDir().mkpath(folder);
    return folder;
}

// ---- Tag requests ----

namespace {

// The resource URI a tag request names. A project the server does not know yet (negative local id)
// has none, so its changes wait in the queue instead of naming a resource that does not exist.
QString tagObjectURI(ManagedObject* object)
{
    // The entity name decides which downcast is valid. The object must not be null here;
    // postTagChange checks that first.
    if (object->entity().name() == TODOList::entityName()) {
        const auto* project = static_cast<TODOList*>(object);
        return project->isValidUniID() ? project->getURI() : QString();
    }
    if (object->entity().name() == TODOItem::entityName())
        return static_cast<TODOItem*>(object)->getURI();
    // Any other entity gets an empty URI, which makes postTagChange refuse it.
    return {};
}

} // namespace

// False means that nothing was posted and neither callback will run. True means only that the
// request was started; its outcome comes through the callbacks.
bool QXRestManager::postTagChange(ManagedObject* object, const QJsonObject& body, std::function<void()> success,
                                  SyncFailure failure)
{
    if (!m_isOnline || !object)
        return false;
    const QString uri = tagObjectURI(object);
    if (uri.isEmpty())
        return false;
    // While the request runs the object counts as being sent: its loop neither sends it nor merges into it.
    std::function<void()> release;
    if (object->entity().name() == TODOItem::entityName()) {
        auto* item = static_cast<TODOItem*>(object);
        // An object already being sent is refused. The set holds an object once, so a second
        // request would lose its mark as soon as the first one finished.
        if (!m_itemLoop || m_itemLoop->objectsBeingSent().contains(item))
            return false;
        m_itemLoop->objectsBeingSent().insert(item);
        // The loop is looked up again at reply time, since it may have been replaced or removed
        // while the request ran.
        release = [this, item = ObjectHandle<TODOItem>(item)] {
            if (m_itemLoop)
                m_itemLoop->objectsBeingSent().remove(item);
        };
    } else {
        // Only a project can get here, because tagObjectURI gave every entity other than items and
        // projects an empty URI.
        auto* project = static_cast<TODOList*>(object);
        if (!m_projectUpdaterLoop || m_projectUpdaterLoop->objectsBeingSent().contains(project))
            return false;
        m_projectUpdaterLoop->objectsBeingSent().insert(project);
        release = [this, project = ObjectHandle<TODOList>(project)] {
            if (m_projectUpdaterLoop)
                m_projectUpdaterLoop->objectsBeingSent().remove(project);
        };
    }
    QJsonObject request = body;
    // Completes the body: {"action": "add", "name": "home"} gains an "object" entry with the URI.
    request.insert(QStringLiteral("object"), uri);
    // Turns null when the context is destroyed. A late reply then touches neither the object nor
    // the callbacks.
    QPointer<ObjectContext> context = object->context();
    m_session->POST(
        QStringLiteral("tag/"), QJsonDocument(request),
        [context, release, success](const QJsonDocument&) {
            if (!context)
                return;
            // Unmarked before the callback runs, so the callback can start another tag request for
            // the same object without being refused.
            release();
            if (success)
                success();
        },
        [context, release, failure](const SyncError& error) {
            if (!context)
                return;
            release();
            if (failure)
                failure(error);
        });
    return true;
}

bool QXRestManager::_tagName(const QString& name, ManagedObject* object, const QString& action,
                             std::function<void()> success, SyncFailure failure)
{
    // Only the case is changed here: "Home" is sent as "home", while surrounding blanks stay.
    const QJsonObject body{{QStringLiteral("action"), action}, {QStringLiteral("name"), name.toLower()}};
    return postTagChange(object, body, std::move(success), std::move(failure));
}

bool QXRestManager::setTagNames(const QStringList& names, ManagedObject* object, std::function<void()> success,
                                SyncFailure failure)
{
    // Blanks are trimmed and case is lowered, so " Home" and "WORK " become "home" and "work".
    // Order and duplicates are kept, and an empty list is sent as an empty array.
    QJsonArray cleaned;
    for (const QString& name : names)
        cleaned.append(name.trimmed().toLower());
    const QJsonObject body{{QStringLiteral("action"), QStringLiteral("set")}, {QStringLiteral("names"), cleaned}};
    return postTagChange(object, body, std::move(success), std::move(failure));
}

bool QXRestManager::addTagName(const QString& name, TODOItem* item, std::function<void()> success, SyncFailure failure)
{
    return _tagName(name, item, QStringLiteral("add"), std::move(success), std::move(failure));
}

bool QXRestManager::removeTagName(const QString& name, TODOItem* item, std::function<void()> success,
                                  SyncFailure failure)
{
    return _tagName(name, item, QStringLiteral("remove"), std::move(success), std::move(failure));
}

bool QXRestManager::addTagName(const QString& name, TODOList* project, std::function<void()> success,
                               SyncFailure failure)
{
    // Refused with false while the project has only a local id, since it then has no URI.
    return _tagName(name, project, QStringLiteral("add"), std::move(success), std::move(failure));
}

bool QXRestManager::removeTagName(const QString& name, TODOList* project, std::function<void()> success,
                                  SyncFailure failure)
{
    return _tagName(name, project, QStringLiteral("remove"), std::move(success), std::move(failure));
}

bool QXRestManager::setTagNames(const QStringList& names, TODOItem* item, std::function<void()> success,
                                SyncFailure failure)
{
    // The cast selects the general overload. Without it the call would resolve to this same method
    // and recurse endlessly.
    return setTagNames(names, static_cast<ManagedObject*>(item), std::move(success), std::move(failure));
}

bool QXRestManager::setTagNames(const QStringList& names, TODOList* project, std::function<void()> success,
                                SyncFailure failure)
{
    // Cast for the same reason as in the item overload above.
    return setTagNames(names, static_cast<ManagedObject*>(project), std::move(success), std::move(failure));
}
