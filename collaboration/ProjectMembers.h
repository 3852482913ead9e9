#pragma once

#include "collaboration/SharingRequest.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "platform/ObjectHandle.h"
#include "sync/SyncError.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

class AccountManager;
class CollaborationManager;
class UserDefaults;
struct ObjectChanges;

// The people of the shown project and the requests that change them: its members, its pending
// invitations and every collaborator of the signed-in user's account, loaded through the
// collaboration manager, and invitations, removals and withdrawals sent to the sync server as
// sharing requests. Whenever it loads the members it writes their e-mails into the project's
// `collaborators` list, which the project list counts when the user deletes the project.
//
// The members panel shows what it holds; the item panel's owner invitation uses it without any
// panel. Replies that arrive for a project no longer shown only end their request. Main thread
// only.
class ProjectMembers : public QObject
{
    Q_OBJECT
public:
    // The user default holding the signed-in user's login e-mail, when the sign-in kept it.
    static const QString kLoginDefault; // "qx-login"

    ProjectMembers(CollaborationManager& collaboration, AccountManager& account, UserDefaults& defaults,
                   QObject* parent = nullptr);
    ~ProjectMembers() override;

    // ---- The shown project ----
    TODOList* project() const { return m_project.get(); }
    // Loads the project's people unless it is the shown one already and `force` is not set. A
    // project that changed while another was shown is loaded with force.
    void setProject(TODOList* project, bool force = false);
    // The project loop reports a changed project: loaded now when shown, else when next shown.
    void refreshProject(TODOList* project);
    bool isShown(const ObjectHandle<TODOList>& project) const;
    // The shown project is on the server: people can be invited to it and taken out.
    bool isShownOnServer() const { return m_project && m_project->id_() > 0; }
    // Loads run only while active; nothing is loaded on becoming active again.
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }

    // ---- Loading ----
    void reloadDataForProject(TODOList* project, bool force);
    // The people to list: pending invitations first (a person invited and listed as a member shows
    // as invited), then the members, then, with `withCollaborators`, the account's collaborators;
    // each person once, marked.
    QList<User> people(bool withCollaborators) const;
    const QList<User>& owners() const { return m_owners; }
    const QList<SharingRequest>& pending() const { return m_pending; }
    // At least one and fewer than five collaborators.
    bool hasFewCollaborators() const;
    // A load or a sharing request of the shown project is under way.
    bool isWorking() const;

    // ---- Requests ----
    // Invites the person to the project. Neither callback runs for an empty text or a project that
    // is not on the server; a refusal by the server calls `failure` without error.
    void inviteToProject(TODOList* project, const QString& email, std::function<void()> success, SyncFailure failure);
    // Takes the person out of the project, or withdraws their pending invitation to the shown one.
    void removeFromProject(TODOList* project, const QString& email);
    // Withdraws the person's pending invitation to the shown project; the people are loaded again.
    void uninvite(const QString& email);
    // Withdraws the invitation; once the server took it, it is no longer pending.
    void withdrawInvitation(const SharingRequest& request, const QString& email);

    // ---- Look-ups ----
    std::optional<SharingRequest> findRequestWithTargetUser(const QString& email) const;
    // The person as the lists hold them, members and collaborators alike.
    std::optional<User> findPerson(const QString& email) const;
    // The signed-in user, by the account's record and by the login the sign-in may have kept, in
    // any letter case.
    bool isSignedInUser(const QString& email) const;

Q_SIGNALS:
    // The people to list changed.
    void peopleChanged();
    // A load or a request began or ended.
    void workingChanged();
    // The account's collaborators were read anew.
    void collaboratorsChanged();
    // The shown project has just reached the server (or its server id changed).
    void shownProjectIdChanged();

private:
    void loadCollaborators();
    void loadOwners(TODOList* project, bool force);
    void loadRequests(TODOList* project, bool force);
    // One load of a project's members, or of its invitations, at a time.
    struct ProjectLoad
    {
        // The project being loaded: a load for another project never holds back the shown one's.
        ObjectHandle<TODOList> running;
        // A forced load asked while that project's load was under way: the answer on its way may
        // tell the server's state from before the change that asked, so the load runs again when
        // it ends.
        ObjectHandle<TODOList> reloadOwed;
    };
    static bool isLoading(ProjectLoad& load, TODOList* project, bool force);
    template <typename Value, typename Fetch, typename Apply>
    Value loadFromServer(ProjectLoad ProjectMembers::*load, void (ProjectMembers::*loadAgain)(TODOList*, bool),
                         TODOList* project, bool force, Fetch fetch, Apply apply);
    void setCollaborators(const QList<User>& collaborators);
    void setOwners(const QList<User>& owners);
    void projectObjectsChanged(const ObjectChanges& changes);
    void withdraw(SharingRequest request, const QString& email, std::function<void()> withdrawn);
    // A valid e-mail of someone other than the signed-in user; otherwise says why not, in
    // `yourselfText` for the user's own address.
    bool acceptsAddress(const QString& email, const QString& yourselfText) const;
    // Sends a sharing request of that status about the person and the project; it is under way
    // until one of the answers says it has ended.
    void postRequest(TODOList* project, const QString& email, const QString& status,
                     std::function<void(const SharingRequest&)> answered, SyncFailure failed);

    CollaborationManager& m_collaboration;
    AccountManager& m_account;
    UserDefaults& m_defaults;

    ObjectHandle<TODOList> m_project;
    std::optional<qint64> m_shownID; // the shown project's id_ when last seen
    QMetaObject::Connection m_projectWatch;
    QList<User> m_collaborators;
    QList<User> m_owners;
    QList<SharingRequest> m_pending;
    bool m_retrievingCollaborators = false;
    ProjectLoad m_ownersLoad;
    ProjectLoad m_requestsLoad;
    bool m_postingSharingRequest = false;
    QSet<qint64> m_refreshNeeded;
    bool m_active = true;
};
