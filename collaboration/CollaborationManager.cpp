/*
 * Keeps the signed-in user's collaborators, project owners and sharing requests in memory, loads
 * them from the server on request, and saves collaborators and owners in the user's
 * CollaborationStatus record. The getters return what is cached at once, while a reply fills the
 * cache and reaches the caller through a callback. Replies that fill these caches are tied to a
 * generation number that grows when the user or the store changes, so a late one cannot write into
 * the next user's data. Followers are not cached here but set on the item itself.
 */
#include "collaboration/CollaborationManager.h"

#include "collaboration/CollaborationArchive.h"
#include "collaboration/QXNotificationManager.h"
#include "model/CollaborationStatus.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/Predicate.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"

#include <QJsonArray>
#include <QPointer>
#include <QSet>

#include <algorithm>

const QString CollaborationManager::kNotificationUpdatedCollaborators = QStringLiteral("kNotificationUpdatedCollaborators");
const QString CollaborationManager::kUpdatedCollaboratorsKey = QStringLiteral("updatedCollaborators");

namespace {

// No later page is requested, so a list built from this query holds what one reply brings.
const QueryParameters kFirstPage{{QStringLiteral("limit"), QStringLiteral("100")}};

QList<User> usersFrom(const QJsonDocument& reply)
{
    QList<User> users;
    // A reply without an "objects" array gives an empty list, not an error, and array entries that
    // are no JSON object are skipped.
    for (const QJsonValue& object : reply.object().value(QStringLiteral("objects")).toArray())
        if (object.isObject())
            users.append(User::fromJSON(object.toObject()));
    return users;
}

// Loads one cache the store keeps into `target`. A cache never written leaves `target` as it is; one
// that cannot be read empties it (it is loaded from the server again) and is logged as `what`.
template <typename Cache>
bool loadCache(const QByteArray& archive, Cache& target,
               std::optional<Cache> (*read)(const QByteArray&, QString*), const QString& what)
{
    // Null means never written. An array that is empty but not null goes on to the reader, which
    // refuses it.
    if (archive.isNull())
        return false;
    target.clear();
    QString error;
    if (std::optional<Cache> cache = read(archive, &error)) {
        target = std::move(*cache);
        return true;
    }
    qWarning().noquote() << QStringLiteral("Exception when loading %1: %2").arg(what, error);
    return false;
}

// Adapts a caller's SyncFailure, which may be empty and takes an optional error, to the callback
// the session expects. Where no server error exists, such as without a session, this class calls
// the SyncFailure itself with std::nullopt.
RestSession::Failure failed(SyncFailure failure)
{
    return [failure = std::move(failure)](const SyncError& error) {
        if (failure)
            failure(error);
    };
}

// 0 stands for a project the server does not know yet as well as for no project at all. The
// methods that load a project's lists return early on it.
qint64 projectIDOf(const TODOList* project)
{
    return project && project->isValidUniID() ? project->id_() : 0;
}

} // namespace

CollaborationManager::CollaborationManager(QXRestManager& rest, AccountManager& account, const Timing& timing,
                                           QObject* parent)
    : QObject(parent), m_rest(rest), m_account(account), m_timing(timing)
{
}

CollaborationManager::~CollaborationManager() = default;

CollaborationManager& CollaborationManager::sharedInstance()
{
    // Lives until the process ends.
    static CollaborationManager* shared = [] {
        auto* manager = new CollaborationManager(QXRestManager::sharedInstance(), AccountManager::sharedInstance(),
                                                 Timing::system());
        // Made as the store opens (or later): its caches are restored once, here, and the
        // store's opening told next finds nothing left to do.
        manager->storeOpened();
        return manager;
    }();
    return *shared;
}

bool CollaborationManager::holdsSession() const
{
    return !m_rest.currentSessionID().isEmpty();
}

// Each request takes such a check along and asks it when the reply comes. A request sent in
// generation 4 gets false once forgetEverything() has counted up to 5, and also once the manager
// is destroyed, which is why callbacks ask before they touch any member.
std::function<bool()> CollaborationManager::stillCurrent() const
{
    const QPointer<const CollaborationManager> self(this);
    const quint64 generation = m_generation;
    return [self, generation] { return self && self->m_generation == generation; };
}

bool CollaborationManager::isFresh(const QHash<qint64, QDateTime>& dates, qint64 projectID) const
{
    const auto date = dates.constFind(projectID);
    // The limit itself still counts as fresh, and a project without a date never does.
    return date != dates.cend() && date->msecsTo(m_timing.now()) <= qint64(kFreshSeconds) * 1000;
}

// ---- Caches in the store ----

CollaborationStatus* CollaborationManager::getStatus()
{
    // The record is found by the user's e-mail and inserted on first use, so even a caller that
    // only wants to read can add one to the store. Signed out or without a store the result is
    // null, which every caller has to expect.
    const std::optional<User> me = m_account.signedInUser();
    ObjectContext* context = m_rest.managedContext();
    if (!me || me->email.isNull() || !context)
        return nullptr;
    const FetchRequest request(CollaborationStatus::entityName(), Predicate::key(QStringLiteral("email")) == me->email);
    if (ManagedObject* found = context->fetchFirst(request))
        return static_cast<CollaborationStatus*>(found);
    CollaborationStatus* status = nullptr;
    m_rest.processPendingChangesDisablingRegistrationWithBlock([&] {
        status = context->insert<CollaborationStatus>();
        status->setEmail(me->email);
    });
    return status;
}

void CollaborationManager::initCollaboration()
{
    if (CollaborationStatus* status = getStatus()) {
        // Each cache is loaded on its own: a damaged one is emptied while the others are still
        // restored.
        loadCache(status->cachedOwnersByProject(), m_ownersByProject, &CollaborationArchive::ownersByProject,
                  QStringLiteral("owners by project"));
        loadCache(status->cachedOwnersByProjectDates(), m_ownersFetchDates, &CollaborationArchive::datesByProject,
                  QStringLiteral("owners by project dates"));
        // Only the collaborators decide whether the server is asked; owners are loaded project by
        // project when someone wants them. Restoring sets no load time, so the next unforced
        // getCollaborators() still goes to the server.
        if (loadCache(status->cachedCollaboratorsByEmail(), m_collaboratorsByEmail, &CollaborationArchive::usersByEmail,
                      QStringLiteral("email to collaborator")))
            return;
    }
    // Signed out there is nobody to load collaborators for, and before the session is back (a start
    // with a kept session) the server refuses the request; the load that follows every connection
    // brings them then.
    if (m_account.isLoggedIn() && m_rest.isOnline())
        getCollaborators({}, {}, true);
}

void CollaborationManager::saveCollaboration()
{
    CollaborationStatus* status = getStatus();
    if (!status)
        return;
    // A list without a fetch date is left out, since isFresh() would not accept it after a restart
    // anyway.
    CollaborationArchive::OwnersByProject owners;
    for (auto date = m_ownersFetchDates.cbegin(); date != m_ownersFetchDates.cend(); ++date) {
        const auto cached = m_ownersByProject.constFind(date.key());
        if (cached != m_ownersByProject.cend())
            owners.insert(date.key(), *cached);
    }
    m_rest.processPendingChangesDisablingRegistrationWithBlock([&] {
        status->setCachedOwnersByProject(CollaborationArchive::archive(owners));
        status->setCachedOwnersByProjectDates(CollaborationArchive::archive(m_ownersFetchDates));
        status->setCachedCollaboratorsByEmail(CollaborationArchive::archive(m_collaboratorsByEmail));
        // Followers live on the items, see followHelper(), so this field receives an empty
        // dictionary.
        status->setCachedFollowersByItem(CollaborationArchive::archive(CollaborationArchive::OwnersByProject()));
    });
}

CollaborationManager::Waiting CollaborationManager::forgetEverything()
{
    // Turns every check handed out by stillCurrent() false, so replies still on their way cannot
    // refill the caches emptied here.
    ++m_generation;
    m_ownersByProject.clear();
    m_ownersFetchDates.clear();
    m_sharingRequestsByProject.clear();
    m_sharingRequestFetchDates.clear();
    m_collaboratorsByEmail.clear();
    m_loadingCollaborators = false;
    m_successQueue.clear();
    m_collaboratorsLoadedBefore = false;
    m_lastCollaboratorLoad.reset();
    Waiting waiting;
    // The waiting failure callbacks are handed back instead of called, because the caller may have
    // work left that must come before outside code runs. The success callbacks are simply dropped.
    waiting.collaborators = std::exchange(m_failureQueue, {});
    waiting.projectLoads = std::exchange(m_waitingProjectLoads, {}).values();
    return waiting;
}

// Has to run while the user is still signed in and the store is open: getStatus() finds the record
// through both, and without them the stored caches would stay behind.
void CollaborationManager::deleteCollaboration()
{
    // The callbacks are taken out first and called last. One that asks for collaborators again
    // then starts from empty caches, and what it queues is not part of this round.
    const Waiting waiting = forgetEverything();
    if (CollaborationStatus* status = getStatus()) {
        m_rest.processPendingChangesDisablingRegistrationWithBlock(
            [&] { status->context()->deleteObject(status); });
    }
    // The load they wait for is dropped with the user: they hear that it ended without a result.
    for (const QList<SyncFailure>& failures : {waiting.collaborators, waiting.projectLoads})
        for (const SyncFailure& failure : failures)
            if (failure)
                failure(std::nullopt);
}

void CollaborationManager::storeOpened()
{
    // A repeated call for the same context must not pass, as it would throw away everything loaded
    // since the first.
    if (m_rest.managedContext() == m_openedContext)
        return;
    m_openedContext = m_rest.managedContext();
    // Unlike deleteCollaboration(), this empties only the memory; the records in the store stay
    // and are read next.
    forgetEverything();
    initCollaboration();
}

// The failure is kept in the map under its ticket, not inside the returned callback, so that a
// sign-out can reach it. Whoever takes it out first ends the wait: this callback, the success path
// or forgetEverything(). It is therefore called at most once.
RestSession::Failure CollaborationManager::waitForProjectLoad(quint64 ticket, SyncFailure failure)
{
    m_waitingProjectLoads.insert(ticket, std::move(failure));
    const std::function<bool()> current = stillCurrent();
    return [this, current, ticket](const SyncError& error) {
        if (!current())
            return; // told at the sign-out
        // For a ticket no longer in the map, take() gives an empty function and nothing is called.
        if (const SyncFailure failure = m_waitingProjectLoads.take(ticket))
            failure(error);
    };
}

template <typename Value, typename Read>
void CollaborationManager::loadProjectList(qint64 projectID, const QString& path, const QueryParameters& parameters,
                                           Read read, QHash<qint64, QList<Value>>& cache,
                                           QHash<qint64, QDateTime>& fetchDates, Start start,
                                           std::function<void(const QList<Value>&)> success, SyncFailure failure)
{
    // Without a session the caller hears only the failure; start() is called just before a request
    // goes out and not for a refusal.
    if (!holdsSession()) {
        if (failure)
            failure(std::nullopt);
        return;
    }
    if (start)
        start();
    // The reply refers to cache and fetchDates by reference, so callers must pass members of this
    // manager and never locals. The check comes before either is touched.
    const std::function<bool()> current = stillCurrent();
    // A number per load and not the project's identifier, because two loads of one project may run
    // at the same time.
    const quint64 ticket = ++m_nextProjectLoad;
    m_rest.manager().GET(
        path, parameters,
        [this, current, ticket, projectID, read, &cache, &fetchDates,
         success = std::move(success)](const QJsonDocument& reply) {
            if (!current())
                return; // the sign-out told the caller the load ended
            // Forgets the failure callback, which a later sign-out would otherwise call for a load
            // that has succeeded.
            m_waitingProjectLoads.remove(ticket);
            const QList<Value> values = read(reply);
            // Both entries are written before success runs, so the callback can already read the
            // new list through the cached getters.
            cache.insert(projectID, values);
            fetchDates.insert(projectID, m_timing.now());
            if (success)
                success(values);
        },
        waitForProjectLoad(ticket, std::move(failure)));
}

// ---- Collaborators ----

QList<User> CollaborationManager::getCachedCollaborators() const
{
    return m_collaboratorsByEmail.values();
}

QList<User> CollaborationManager::getCollaborators(UsersSuccess success, SyncFailure failure)
{
    // Copied before anything is sent or called, so the return value is the list as it was at the
    // time of the call.
    const QList<User> cached = getCachedCollaborators();
    // Both callbacks are queued before the test below: a caller that arrives during a load joins
    // it and is answered by the same reply, without a second request.
    m_successQueue.append(std::move(success));
    m_failureQueue.append(std::move(failure));
    if (m_loadingCollaborators)
        return cached;
    if (!holdsSession()) {
        // This caller is already in the queue, so its failure runs here, before the method
        // returns.
        collaboratorsFailed(std::nullopt);
        return cached;
    }
    m_loadingCollaborators = true;
    const std::function<bool()> current = stillCurrent();
    QNetworkReply* sent = m_rest.manager().GET(
        QStringLiteral("me/collaborators/"), kFirstPage,
        [this, current](const QJsonDocument& reply) {
            if (current())
                collaboratorsLoaded(reply);
        },
        [this, current](const SyncError& error) {
            if (current())
                collaboratorsFailed(error);
        });
    if (!sent)
        collaboratorsFailed(std::nullopt); // the session no longer sends (the program is quitting)
    return cached;
}

QList<User> CollaborationManager::getCollaborators(UsersSuccess success, SyncFailure failure, bool force)
{
    const QList<User> cached = getCachedCollaborators();
    // Only loads that finish through this overload set the time. After a start or a change of user
    // it is unset, and the first unforced call goes to the server even if collaborators were
    // restored from the store.
    const bool fresh = m_lastCollaboratorLoad
        && m_lastCollaboratorLoad->msecsTo(m_timing.now()) <= qint64(kFreshSeconds) * 1000;
    // The flag lets an empty result count too: a user without collaborators is not asked for again
    // while the load is fresh. Force skips this shortcut only; a load already running is still
    // joined.
    if (!force && (m_collaboratorsLoadedBefore || !cached.isEmpty()) && fresh) {
        if (success)
            success(cached);
        return cached;
    }
    const std::function<bool()> current = stillCurrent();
    return getCollaborators(
        [this, current, success = std::move(success)](const QList<User>& users) {
            // A callback earlier in the queue may have signed the user out. Setting the time then
            // would make the emptied cache look fresh.
            if (current()) {
                m_collaboratorsLoadedBefore = true;
                m_lastCollaboratorLoad = m_timing.now();
            }
            if (success)
                success(users);
        },
        std::move(failure));
}

void CollaborationManager::collaboratorsLoaded(const QJsonDocument& reply)
{
    const QList<User> users = usersFrom(reply);
    // The callbacks receive the server's whole list in its order, while the cache is sorted by
    // e-mail, and of two users with the same e-mail the later one stays. If the reply lists b, a
    // and a user without e-mail, the callbacks get three users and the cache holds a and b.
    QMap<QString, User> byEmail;
    // A collaborator without e-mail cannot be looked up by it and is left out of the map.
    for (const User& user : users)
        if (!user.email.isEmpty())
            byEmail.insert(user.email, user);
    m_collaboratorsByEmail = byEmail;
    // The queues and the flag are reset before any callback runs, so one that calls
    // getCollaborators() again starts a new load instead of waiting for the one just finished.
    const QList<UsersSuccess> successes = std::exchange(m_successQueue, {});
    m_failureQueue.clear();
    m_loadingCollaborators = false;
    for (const UsersSuccess& success : successes)
        if (success)
            success(users);
    saveCollaboration();
    // The value is a list with a single element, and that element is the whole QList<User>; a
    // receiver has to unpack both levels.
    NotificationCenter::defaultCenter().post(kNotificationUpdatedCollaborators, this,
                                             {{kUpdatedCollaboratorsKey, QVariantList{QVariant::fromValue(users)}}});
}

void CollaborationManager::collaboratorsFailed(const std::optional<SyncError>& error)
{
    m_successQueue.clear();
    // Emptied before the callbacks run, for the same reason as on success: a retry from inside one
    // must queue for a new load.
    const QList<SyncFailure> failures = std::exchange(m_failureQueue, {});
    m_loadingCollaborators = false;
    for (const SyncFailure& failure : failures)
        if (failure)
            failure(error);
}

std::optional<User> CollaborationManager::findUserForEmail(const QString& email) const
{
    // The lookup is exact, so an e-mail written with other capitals than the server's is not
    // found.
    const auto found = m_collaboratorsByEmail.constFind(email);
    return found == m_collaboratorsByEmail.cend() ? std::nullopt : std::optional<User>(*found);
}

// ---- Project owners ----

QList<User> CollaborationManager::getCachedOwnersForProject(const TODOList* project) const
{
    // Gives an empty list both for a project never loaded and for one loaded without owners.
    return m_ownersByProject.value(projectIDOf(project));
}

QList<User> CollaborationManager::getOwnersForProject(TODOList* project, Start start, UsersSuccess success,
                                                      SyncFailure failure, bool force)
{
    const qint64 projectID = projectIDOf(project);
    if (projectID == 0)
        return {};
    const QList<User> cached = getCachedOwnersForProject(project);
    // An empty owner list is not taken as an answer and is asked for again on each call, however
    // recent its date.
    const bool cachedHere = m_ownersByProject.contains(projectID) && !cached.isEmpty();
    // On this path neither start nor success is called; the return value is all the caller gets.
    if (!force && cachedHere && isFresh(m_ownersFetchDates, projectID))
        return cached;
    loadProjectList(projectID, QStringLiteral("project/%1/owners/").arg(projectID), kFirstPage, usersFrom,
                    m_ownersByProject, m_ownersFetchDates, std::move(start), std::move(success), std::move(failure));
    return cached;
}

std::optional<bool> CollaborationManager::userEmailInProject(const QString& email, const TODOList* project) const
{
    const qint64 projectID = projectIDOf(project);
    const auto owners = m_ownersByProject.constFind(projectID);
    // No value means not known, which differs from false. It covers an empty e-mail, a project
    // without server identifier, and owners that are not loaded or came back empty.
    if (email.isEmpty() || projectID == 0 || owners == m_ownersByProject.cend() || owners->isEmpty())
        return std::nullopt;
    // The e-mail is compared with the owner's username, not with the email field that keys the
    // collaborators.
    return std::any_of(owners->cbegin(), owners->cend(), [&](const User& owner) { return owner.username == email; });
}

// ---- Sharing requests ----

void CollaborationManager::postSharingRequest(const SharingRequest& request, RequestSuccess success,
                                              SyncFailure failure)
{
    const std::function<bool()> current = stillCurrent();
    m_rest.manager().POST(
        QStringLiteral("sharing_request/"), QJsonDocument(request.toJSON()),
        [this, current, success = std::move(success)](const QJsonDocument& reply) {
            const SharingRequest posted = SharingRequest::fromJSON(reply.object());
            const std::optional<qint64> projectID = Utils::idFromURI(posted.projectURI);
            // The cached lists hold open requests, so an answer with another status is not added.
            // Success below runs whether or not the request was cached.
            if (current() && posted.status == SharingRequest::kStatusInit && projectID) {
                QList<SharingRequest>& cached = m_sharingRequestsByProject[*projectID];
                // Removes an equal earlier entry first, so that posting the same request twice
                // leaves one.
                cached.removeIf([&](const SharingRequest& earlier) { return earlier.isEqual(posted); });
                cached.append(posted);
                m_sharingRequestFetchDates.insert(*projectID, m_timing.now());
            }
            if (success)
                success(posted);
        },
        failed(std::move(failure)));
}

void CollaborationManager::putSharingRequest(const SharingRequest& request, RequestSuccess success,
                                             SyncFailure failure)
{
    // Without an identifier the path would name the whole collection.
    if (!request.identifier) {
        if (failure)
            failure(std::nullopt);
        return;
    }
    const std::function<bool()> current = stillCurrent();
    m_rest.manager().PUT(
        QStringLiteral("sharing_request/%1").arg(*request.identifier), QJsonDocument(request.toJSON()),
        [this, current, success = std::move(success)](const QJsonDocument& reply) {
            const SharingRequest answered = SharingRequest::fromJSON(reply.object());
            const std::optional<qint64> projectID = Utils::idFromURI(answered.projectURI);
            // Any status but the open one means the request is settled. List and date are dropped
            // together: without a date, the next getSharingRequestsForProject() loads the project
            // again.
            if (current() && answered.status != SharingRequest::kStatusInit && projectID) {
                m_sharingRequestsByProject.remove(*projectID);
                m_sharingRequestFetchDates.remove(*projectID);
            }
            if (success)
                success(answered);
        },
        failed(std::move(failure)));
}

void CollaborationManager::getSharingRequests(RequestsSuccess success, SyncFailure failure)
{
    const std::optional<User> me = m_account.signedInUser();
    // The query filters by the user's numeric identifier, so an absent one or 0 is refused in the
    // same way as no session.
    if (!me || !me->identifier || *me->identifier == 0 || !holdsSession()) {
        if (failure)
            failure(std::nullopt);
        return;
    }
    const QPointer<CollaborationManager> self(this);
    m_rest.manager().GET(
        QStringLiteral("sharing_request/"),
        {{QStringLiteral("status"), SharingRequest::kStatusInit},
         {QStringLiteral("target_user"), QString::number(*me->identifier)}},
        [self, success = std::move(success)](const QJsonDocument& reply) {
            const QList<SharingRequest> requests = SharingRequest::listFromJSON(reply.object());
            // The manager may be gone when the reply comes, and it may have no notification
            // manager. Success runs in either case, after the notifications have been delivered.
            if (self && self->m_notifications)
                for (const SharingRequest& request : requests)
                    self->m_notifications->deliverNotificationForSharingRequest(request);
            if (success)
                success(requests);
        },
        failed(std::move(failure)));
}

QList<SharingRequest> CollaborationManager::getCachedSharingRequestsForProject(const TODOList* project) const
{
    return m_sharingRequestsByProject.value(projectIDOf(project));
}

QList<SharingRequest> CollaborationManager::getSharingRequestsForProject(TODOList* project, Start start,
                                                                         RequestsSuccess success, SyncFailure failure,
                                                                         bool force)
{
    const qint64 projectID = projectIDOf(project);
    if (projectID == 0)
        return {};
    const QList<SharingRequest> cached = getCachedSharingRequestsForProject(project);
    // Unlike for owners, an empty list counts as an answer here, since a project may well have no
    // open request. As there, the cached return calls neither start nor success.
    if (!force && isFresh(m_sharingRequestFetchDates, projectID))
        return cached;
    // The path is the one getSharingRequests() uses; the parameters narrow it to this project's
    // open requests.
    loadProjectList(
        projectID, QStringLiteral("sharing_request/"),
        {{QStringLiteral("status"), SharingRequest::kStatusInit},
         {QStringLiteral("project"), QString::number(projectID)},
         {QStringLiteral("target_user__isnull"), QStringLiteral("false")}},
        [](const QJsonDocument& reply) { return SharingRequest::listFromJSON(reply.object()); },
        m_sharingRequestsByProject, m_sharingRequestFetchDates, std::move(start), std::move(success),
        std::move(failure));
    return cached;
}

std::optional<bool> CollaborationManager::userEmailInvitedToProject(const QString& email,
                                                                    const TODOList* project) const
{
    if (email.isEmpty() || projectIDOf(project) == 0)
        return std::nullopt;
    // Answers from the cache alone and sends nothing. No value comes back only for an empty e-mail
    // or a project without server identifier.
    const QList<SharingRequest> requests = getCachedSharingRequestsForProject(project);
    return std::any_of(requests.cbegin(), requests.cend(),
                       [&](const SharingRequest& request) { return request.targetUsername == email; });
}

// ---- Item followers ----

bool CollaborationManager::followHelper(TODOItem* item, const QString& path, const QueryParameters& parameters,
                                        UsersSuccess success, SyncFailure failure)
{
    // False means that nothing was sent and neither callback will run, so the caller has to look
    // at the result.
    if (path.isEmpty() || !item || !item->isValidUniID())
        return false;
    // The item is found again by its object URI when the reply comes: the store may have let it go.
    const QUrl itemURI = item->objectID();
    const QPointer<ObjectContext> context = item->context();
    m_rest.manager().GET(
        path, parameters,
        [itemURI, context, success = std::move(success)](const QJsonDocument& reply) {
            const QList<User> followers = usersFrom(reply);
            // If the store or the item is gone, only the write is skipped; the caller still gets
            // the followers.
            if (TODOItem* answered = context ? TODOItem::findWithObjectID(itemURI, context) : nullptr) {
                QVariantList set;
                QSet<User> seen;
                for (const User& follower : followers) {
                    // Repeated users are dropped, but one without a username is kept each time, as
                    // nothing tells it from another such user. The caller's success below receives
                    // the reply's list with its repeats.
                    if (!follower.username.isEmpty() && seen.contains(follower))
                        continue;
                    seen.insert(follower);
                    set.append(QVariant::fromValue(follower));
                }
                answered->setFollowers(set);
            }
            if (success)
                success(followers);
        },
        failed(std::move(failure)));
    return true;
}

bool CollaborationManager::followItem(TODOItem* item, UsersSuccess success, SyncFailure failure)
{
    // Without an item the path stays empty, which followHelper() answers with false; this also
    // avoids reading serverID() from a null pointer.
    const QString path = item ? QStringLiteral("item/%1/follow/").arg(item->serverID()) : QString();
    return followHelper(item, path, kFirstPage, std::move(success), std::move(failure));
}

bool CollaborationManager::unfollowItem(TODOItem* item, UsersSuccess success, SyncFailure failure)
{
    const QString path = item ? QStringLiteral("item/%1/unfollow/").arg(item->serverID()) : QString();
    return followHelper(item, path, kFirstPage, std::move(success), std::move(failure));
}

bool CollaborationManager::inviteHelper(const QString& action, const User& user, TODOItem* item, UsersSuccess success,
                                        SyncFailure failure)
{
    QueryParameters parameters = kFirstPage;
    // The identifier goes before the e-mail when both are known, and a user with neither cannot be
    // named to the server, so nothing is sent. Inviting user 7 to item 42 asks for
    // "item/42/invite/" with limit=100 and userid=7.
    if (user.identifier)
        parameters.append({QStringLiteral("userid"), QString::number(*user.identifier)});
    else if (!user.email.isNull())
        parameters.append({QStringLiteral("useremail"), user.email});
    else
        return false;
    const QString path = item ? QStringLiteral("item/%1/%2/").arg(item->serverID()).arg(action) : QString();
    return followHelper(item, path, parameters, std::move(success), std::move(failure));
}

bool CollaborationManager::invite(const User& user, TODOItem* item, UsersSuccess success, SyncFailure failure)
{
    return inviteHelper(QStringLiteral("invite"), user, item, std::move(success), std::move(failure));
}

bool CollaborationManager::uninvite(const User& user, TODOItem* item, UsersSuccess success, SyncFailure failure)
{
    return inviteHelper(QStringLiteral("uninvite"), user, item, std::move(success), std::move(failure));
}

QList<User> CollaborationManager::getFollowersForItem(TODOItem* item, Start start, UsersSuccess success,
                                                      SyncFailure failure, bool force)
{
    if (!item || !item->isValidUniID())
        return {};
    // Followers already on the item suffice whatever their age, as no date is kept for them. An
    // item without any is asked about on each call.
    if (force || item->followers().isEmpty()) {
        if (start)
            start();
        followHelper(item, QStringLiteral("item/%1/followers/").arg(item->serverID()), kFirstPage, std::move(success),
                     std::move(failure));
    }
    // Built from what the item holds now. A reply that comes later reaches the caller through
    // success and the item through setFollowers().
    QList<User> followers;
    for (const QVariant& follower : item->followers())
        followers.append(follower.value<User>());
    return followers;
}
