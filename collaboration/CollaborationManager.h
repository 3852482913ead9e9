#pragma once

#include "collaboration/SharingRequest.h"
#include "collaboration/Timing.h"
#include "model/User.h"
#include "sync/RestSession.h"
#include "sync/SyncError.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class AccountManager;
class CollaborationStatus;
class ObjectContext;
class QXNotificationManager;
class QXRestManager;
class TODOItem;
class TODOList;

// The one place where the program asks the sync server about people: the collaborators of the
// signed-in user's account, the owners (members) of projects, pending invitations (sharing
// requests) and the followers of items. Caches count as fresh for 60 seconds (a cache exactly 60
// seconds old is still fresh); a collaborator load in flight collects the callbacks of later
// callers instead of sending again. The owners and collaborators are kept across launches, per
// signed-in user, in the store's CollaborationStatus; sign-out forgets everything of that user.
// Lists are read from the first page of at most 100 entries. Main thread only.
class CollaborationManager : public QObject
{
    Q_OBJECT
public:
    // Posted after each collaborator load with the manager as sender and
    // {kUpdatedCollaboratorsKey: [the loaded list of User]}.
    static const QString kNotificationUpdatedCollaborators;
    static const QString kUpdatedCollaboratorsKey;
    static constexpr int kFreshSeconds = 60;

    using UsersSuccess = std::function<void(const QList<User>& users)>;
    using RequestSuccess = std::function<void(const SharingRequest& request)>;
    using RequestsSuccess = std::function<void(const QList<SharingRequest>& requests)>;
    using Start = std::function<void()>;

    // The program uses sharedInstance(), which restores the signed-in user's caches on first use;
    // tests make their own and call initCollaboration() themselves.
    CollaborationManager(QXRestManager& rest, AccountManager& account, const Timing& timing, QObject* parent = nullptr);
    ~CollaborationManager() override;
    static CollaborationManager& sharedInstance();

    // Told about each pending invitation fetched for the signed-in user; none by default.
    void setNotificationManager(QXNotificationManager* notifications) { m_notifications = notifications; }

    // ---- Caches in the store ----

    // Restores the owners, their fetch dates and the collaborators of the signed-in user; without
    // stored collaborators (or when they cannot be read) a forced collaborator load starts while a
    // user is signed in.
    void initCollaboration();
    // Writes the caches into the user's CollaborationStatus (no undo step, no upload mark).
    void saveCollaboration();
    // Sign-out: forgets every cache, queue and mark of the user and deletes the stored status;
    // replies to requests sent before are dropped, and callers waiting for the collaborators are
    // told that the load failed.
    void deleteCollaboration();
    // The store the REST client works on changed (one opened after another closed in the same
    // process): the last store's caches, queues and waiting loads are let go without a word to
    // their callers, whose window has gone, their late replies are dropped, and the new store's
    // caches are restored. Nothing happens while the client's store is the one told last.
    void storeOpened();
    // The signed-in user's status row, made when missing; nothing without a user record with an
    // e-mail value (an empty e-mail counts) or without a store.
    CollaborationStatus* getStatus();

    // ---- Collaborators ----

    QList<User> getCachedCollaborators() const;
    // Returns the cached collaborators; loads GET "me/collaborators/" unless a load is in flight,
    // and queues the callbacks for its end. Without a session it asks nothing and the queued
    // callers are told the load failed, with no error.
    QList<User> getCollaborators(UsersSuccess success, SyncFailure failure);
    // Unforced, answers at once from the cache while the last load that went through this call is
    // at most 60 s old; otherwise loads as above.
    QList<User> getCollaborators(UsersSuccess success, SyncFailure failure, bool force);
    std::optional<User> findUserForEmail(const QString& email) const;

    // ---- Project owners ----

    QList<User> getCachedOwnersForProject(const TODOList* project) const;
    // Returns the cached owners; fetches GET "project/<id>/owners/" when forced, when nothing is
    // cached or the cache is stale. Nothing at all for a project the server does not know; a fetch
    // due without a session fails at once with no error (and no start).
    QList<User> getOwnersForProject(TODOList* project, Start start, UsersSuccess success, SyncFailure failure,
                                    bool force);
    // Whether a cached owner has exactly this user name; nothing for an empty e-mail, a project
    // the server does not know or no cached owners.
    std::optional<bool> userEmailInProject(const QString& email, const TODOList* project) const;

    // ---- Sharing requests ----

    // POST "sharing_request/". A pending ("init") reply joins the project's cached requests.
    void postSharingRequest(const SharingRequest& request, RequestSuccess success, SyncFailure failure);
    // PUT "sharing_request/<id>". A settled reply drops the project's cached requests. A request
    // without identifier fails with no error and sends nothing.
    void putSharingRequest(const SharingRequest& request, RequestSuccess success, SyncFailure failure);
    // The pending invitations addressed to the signed-in user, each handed to the notification
    // manager; fails with no error when the user has no identifier or there is no session. Nothing
    // is cached.
    void getSharingRequests(RequestsSuccess success, SyncFailure failure);
    QList<SharingRequest> getCachedSharingRequestsForProject(const TODOList* project) const;
    // The pending invitations of a project whose invitees have an account; fetched when forced, or
    // when the cache is missing or stale; as the owners without a session.
    QList<SharingRequest> getSharingRequestsForProject(TODOList* project, Start start, RequestsSuccess success,
                                                       SyncFailure failure, bool force);
    std::optional<bool> userEmailInvitedToProject(const QString& email, const TODOList* project) const;

    // ---- Item followers ----
    // Each reply replaces the item's followers. False, and nothing sent, for an item the server
    // does not know (and for invitations of a user with neither identifier nor e-mail).

    bool followItem(TODOItem* item, UsersSuccess success, SyncFailure failure);
    bool unfollowItem(TODOItem* item, UsersSuccess success, SyncFailure failure);
    bool invite(const User& user, TODOItem* item, UsersSuccess success, SyncFailure failure);
    bool uninvite(const User& user, TODOItem* item, UsersSuccess success, SyncFailure failure);
    // Returns the item's followers; fetches them when forced or when the item has none yet.
    QList<User> getFollowersForItem(TODOItem* item, Start start, UsersSuccess success, SyncFailure failure, bool force);

private:
    // Whether the REST client holds a session to ask with. Before it does (a start whose kept session
    // the keychain has not given back yet) the server refuses, and a refused list would stop instant
    // sync just as it starts; the loads that follow every connection bring the people then.
    bool holdsSession() const;
    bool isFresh(const QHash<qint64, QDateTime>& dates, qint64 projectID) const;
    void collaboratorsLoaded(const QJsonDocument& reply);
    void collaboratorsFailed(const std::optional<SyncError>& error);
    bool followHelper(TODOItem* item, const QString& path, const QueryParameters& parameters, UsersSuccess success,
                      SyncFailure failure);
    bool inviteHelper(const QString& action, const User& user, TODOItem* item, UsersSuccess success,
                      SyncFailure failure);
    // Drops the reply when the user signed out since the request left.
    std::function<bool()> stillCurrent() const;
    // The callers that were waiting for a load.
    struct Waiting
    {
        QList<SyncFailure> collaborators;
        QList<SyncFailure> projectLoads;
    };
    // Empties every cache and queue and drops the replies of requests sent before.
    Waiting forgetEverything();
    // A project's owners or invitations on their way: a sign-out tells the caller the load ended, and the
    // late reply then tells it nothing more. Returns the failure to hand the request.
    RestSession::Failure waitForProjectLoad(quint64 ticket, SyncFailure failure);
    // GETs one of a project's lists (its owners, its invitations) into `cache`, noting the time in
    // `fetchDates`; without a session it fails at once with no error, and no start.
    template <typename Value, typename Read>
    void loadProjectList(qint64 projectID, const QString& path, const QueryParameters& parameters, Read read,
                         QHash<qint64, QList<Value>>& cache, QHash<qint64, QDateTime>& fetchDates, Start start,
                         std::function<void(const QList<Value>&)> success, SyncFailure failure);

    QXRestManager& m_rest;
    AccountManager& m_account;
    Timing m_timing;
    QXNotificationManager* m_notifications = nullptr;
    // The store told last as opened; null once it has closed.
    QPointer<ObjectContext> m_openedContext;

    QHash<qint64, QList<User>> m_ownersByProject;
    QHash<qint64, QDateTime> m_ownersFetchDates;
    QHash<qint64, QList<SharingRequest>> m_sharingRequestsByProject;
    QHash<qint64, QDateTime> m_sharingRequestFetchDates;
    QMap<QString, User> m_collaboratorsByEmail;

    bool m_loadingCollaborators = false;
    QList<UsersSuccess> m_successQueue;
    QList<SyncFailure> m_failureQueue;
    bool m_collaboratorsLoadedBefore = false;
    std::optional<QDateTime> m_lastCollaboratorLoad;
    quint64 m_generation = 0; // moves on at every sign-out
    QHash<quint64, SyncFailure> m_waitingProjectLoads;
    quint64 m_nextProjectLoad = 0;
};
