/*
 * Keeps the people of one shown project in three lists (members, pending invitations and the
 * account's collaborators) and sends the sharing requests that change them. Showing or refreshing
 * a project leads to reloadDataForProject, which fills the lists with what the collaboration
 * manager returns directly and lets later server answers replace it. Invitations and removals go
 * out through postRequest, withdrawals through withdraw; both raise m_postingSharingRequest, which
 * their answer callbacks lower again. The callbacks hold a guarded pointer to this object and a
 * handle to the project they asked about, so a late answer touches the project's lists only while
 * that project is still shown.
 */
#include "collaboration/ProjectMembers.h"

#include "collaboration/CollaborationManager.h"
#include "model/Utils.h"
#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"
#include "sync/AccountManager.h"

#include <QDebug>
#include <QPointer>

const QString ProjectMembers::kLoginDefault = QStringLiteral("qx-login");

namespace {

constexpr int kFewCollaborators = 5;

QStringList emailsOf(const QList<User>& users)
{
    QStringList emails;
    for (const User& user : users)
        emails.append(user.email);
    return emails;
}

// The first entry wins: a later user equal to one in the list is dropped along with its marks, so
// the order in which callers add people decides which marks survive.
void addOnce(QList<User>& people, const User& user)
{
    if (!people.contains(user))
        people.append(user);
}

// Without an error the text is empty. An error without description falls back to its status, so
// httpStatus 503 gives "HTTP 503".
QString reportText(const std::optional<SyncError>& error)
{
    if (!error)
        return QString();
    return error->description.isEmpty() ? QStringLiteral("HTTP %1").arg(error->httpStatus) : error->description;
}

} // namespace

ProjectMembers::ProjectMembers(CollaborationManager& collaboration, AccountManager& account, UserDefaults& defaults,
                               QObject* parent)
    : QObject(parent), m_collaboration(collaboration), m_account(account), m_defaults(defaults)
{
}

ProjectMembers::~ProjectMembers()
{
    disconnect(m_projectWatch);
}

// ---- The shown project ----

void ProjectMembers::setProject(TODOList* project, bool force)
{
    if (project == m_project.get() && !force)
        return;
    // The old watch must go before m_projectWatch is overwritten, or the former context would keep
    // calling projectObjectsChanged with no connection left to cut it by. Disconnecting a
    // connection that was never made just returns false.
    disconnect(m_projectWatch);
    m_project = project;
    // Remembered so that projectObjectsChanged can tell a changed server id from any other update
    // of the project.
    m_shownID = project ? std::optional<qint64>(project->id_()) : std::nullopt;
    if (project && project->context())
        m_projectWatch =
            connect(project->context(), &ObjectContext::objectsDidChange, this, &ProjectMembers::projectObjectsChanged);
    // remove() returns true only if the id was marked by refreshProject, so one check both reads
    // the mark and uses it up.
    if (project && m_refreshNeeded.remove(project->id_()))
        force = true;
    reloadDataForProject(project, force);
}

// A project that has just reached the server gets its members.
void ProjectMembers::projectObjectsChanged(const ObjectChanges& changes)
{
    TODOList* project = m_project.get();
    // With m_shownID 0, an update that brings id 42 passes and is signalled once; further updates
    // with id 42 return here. Nothing is loaded in this method, it only records the id and emits
    // the signal.
    if (!project || !changes.updated.contains(project) || m_shownID == project->id_())
        return;
    m_shownID = project->id_();
    Q_EMIT shownProjectIdChanged();
}

void ProjectMembers::refreshProject(TODOList* project)
{
    if (!project)
        return;
    // Only the shown project is loaded at once. Any other is marked by id, and setProject turns
    // the mark into a forced load.
    if (project == m_project.get())
        reloadDataForProject(project, true);
    else
        m_refreshNeeded.insert(project->id_());
}

bool ProjectMembers::isShown(const ObjectHandle<TODOList>& project) const
{
    // The first test keeps an empty handle from counting as shown when no project is shown either.
    return project.get() && project == m_project;
}

// ---- Loading ----

void ProjectMembers::reloadDataForProject(TODOList* project, bool force)
{
    // While inactive the lists stay as they are; they are not even cleared for a missing project.
    if (!m_active)
        return;
    // A project with id 0 has no people on the server to ask for, so members and invitations are
    // emptied. The collaborators stay, since they belong to the account and not to the project.
    if (!project || project->id_() == 0) {
        m_owners.clear();
        m_pending.clear();
        Q_EMIT peopleChanged();
        return;
    }
    loadCollaborators();
    loadOwners(project, force);
    loadRequests(project, force);
    // Announces what the manager returned directly; each server answer that arrives later emits
    // the signal again.
    Q_EMIT peopleChanged();
}

void ProjectMembers::loadCollaborators()
{
    // One request at a time for the whole account. A call made meanwhile is dropped, not queued,
    // and both callbacks must clear the flag or collaborators would never load again.
    if (m_retrievingCollaborators)
        return;
    m_retrievingCollaborators = true;
    // The QPointer becomes null when this object is destroyed, so an answer that comes after that
    // is ignored.
    const QPointer<ProjectMembers> self(this);
    const QList<User> cached = m_collaboration.getCollaborators(
        [self](const QList<User>& collaborators) {
            if (!self)
                return;
            self->setCollaborators(collaborators);
            self->m_retrievingCollaborators = false;
            Q_EMIT self->peopleChanged();
        },
        [self](const std::optional<SyncError>&) {
            if (!self)
                return;
            qWarning("Failed when loading collaborators");
            self->m_retrievingCollaborators = false;
            Q_EMIT self->peopleChanged();
        },
        false);
    // Shows the manager's current list until the answer replaces it; after a failure this list
    // simply remains.
    setCollaborators(cached);
}

// More than a query: a forced call for the project being loaded is noted as an owed reload. With A
// loading, a forced call for A returns true and owes A a reload, while a call for B returns false
// and may start beside it. The project must not be null, because an idle load has an empty
// `running` that would match it.
bool ProjectMembers::isLoading(ProjectLoad& load, TODOList* project, bool force)
{
    if (load.running.get() != project)
        return false;
    if (force)
        load.reloadOwed = load.running;
    return true;
}

// Asks the server for one kind of the project's people (fetch takes the collaboration manager's
// start, success and failure callbacks and force) and gives what it answers to apply while the
// project is still shown and no reload is owed; an owed reload runs when this load ends.
template <typename Value, typename Fetch, typename Apply>
Value ProjectMembers::loadFromServer(ProjectLoad ProjectMembers::*load, void (ProjectMembers::*loadAgain)(TODOList*, bool),
                                     TODOList* project, bool force, Fetch fetch, Apply apply)
{
    // The return value is what the fetch hands back directly, which the callers store at once; the
    // server's answer comes separately through `apply`.
    const QPointer<ProjectMembers> self(this);
    const ObjectHandle<TODOList> asked(project);
    // Run at the end of both outcomes, after the caller has checked `self`, since it uses the
    // pointer unchecked.
    const auto ended = [self, asked, load, loadAgain] {
        ProjectLoad& state = self.data()->*load;
        // A load for another project may have taken over `running`. If A was started and then B,
        // the end of A must leave B marked as running.
        if (state.running == asked)
            state.running = {};
        if (state.reloadOwed == asked) {
            // Both marks are cleared before loading again. A `running` still set would make
            // isLoading turn the new load away, and a `reloadOwed` still set would have the new
            // answer discarded and yet another load started. An owed reload of a project no longer
            // shown is dropped.
            state.reloadOwed = {};
            if (self->isShown(asked))
                (self.data()->*loadAgain)(asked.get(), true);
        }
        // Emitted last, so that listeners asking isWorking() see the state after an owed reload
        // has been asked for.
        Q_EMIT self->workingChanged();
    };
    return fetch(
        project,
        [self, asked, load] {
            // The load counts as running only from the manager's start callback, so a fetch that
            // reports no start leaves nothing marked.
            if (self)
                (self.data()->*load).running = asked;
        },
        [self, asked, load, apply, ended](const Value& fresh) {
            if (!self)
                return;
            if (self->isShown(asked) && (self.data()->*load).reloadOwed != asked) {
                apply(*self, fresh);
                Q_EMIT self->peopleChanged();
            }
            ended();
        },
        [self, asked, ended](const std::optional<SyncError>&) {
            if (!self)
                return;
            // A failure leaves the lists alone; an owed reload still gets its turn in ended().
            if (self->isShown(asked))
                Q_EMIT self->peopleChanged();
            ended();
        },
        force);
}

void ProjectMembers::loadOwners(TODOList* project, bool force)
{
    if (isLoading(m_ownersLoad, project, force))
        return;
    // Cached members are enough for an unforced load: with two in the cache and force false, no
    // request is made. An empty cache or force goes to the manager.
    QList<User> owners = m_collaboration.getCachedOwnersForProject(project);
    if (force || owners.isEmpty())
        owners = loadFromServer<QList<User>>(
            &ProjectMembers::m_ownersLoad, &ProjectMembers::loadOwners, project, force,
            [this](auto&&... arguments) {
                // This wrapper is called only while loadFromServer runs, so it may capture `this`.
                // The apply function below is kept until the answer comes and therefore gets the
                // object passed in after the guard check.
                return m_collaboration.getOwnersForProject(std::forward<decltype(arguments)>(arguments)...);
            },
            [](ProjectMembers& members, const QList<User>& fresh) { members.setOwners(fresh); });
    setOwners(owners);
}

void ProjectMembers::loadRequests(TODOList* project, bool force)
{
    if (isLoading(m_requestsLoad, project, force))
        return;
    // Unlike the members there is no look at a cache first: each load goes to the manager, which
    // gets `force` passed on.
    m_pending = loadFromServer<QList<SharingRequest>>(
        &ProjectMembers::m_requestsLoad, &ProjectMembers::loadRequests, project, force,
        [this](auto&&... arguments) {
            return m_collaboration.getSharingRequestsForProject(std::forward<decltype(arguments)>(arguments)...);
        },
        [](ProjectMembers& members, const QList<SharingRequest>& fresh) { members.m_pending = fresh; });
}

void ProjectMembers::setCollaborators(const QList<User>& collaborators)
{
    m_collaborators = collaborators;
    Q_EMIT collaboratorsChanged();
}

void ProjectMembers::setOwners(const QList<User>& owners)
{
    m_owners = owners;
    // The e-mails go into the shown project, so the list passed in has to be that project's
    // members.
    if (TODOList* project = m_project.get())
        project->setCollaborators(QVariant(emailsOf(owners)).toList());
}

QList<User> ProjectMembers::people(bool withCollaborators) const
{
    QList<User> people;
    // Invitations come before members because addOnce keeps the first entry. A request carries
    // only the target's user name, which serves as both name and e-mail.
    for (const SharingRequest& request : m_pending) {
        User invitee;
        invitee.username = request.targetUsername;
        invitee.email = request.targetUsername;
        invitee.invited = true;
        addOnce(people, invitee);
    }
    // The loops take copies, so the marks set here never reach the stored lists.
    for (User owner : m_owners) {
        owner.owner = true;
        owner.invited = true;
        addOnce(people, owner);
    }
    if (withCollaborators) {
        for (User collaborator : m_collaborators) {
            collaborator.owner = false;
            collaborator.invited = false;
            addOnce(people, collaborator);
        }
    }
    return people;
}

bool ProjectMembers::hasFewCollaborators() const
{
    return !m_collaborators.isEmpty() && m_collaborators.size() < kFewCollaborators;
}

bool ProjectMembers::isWorking() const
{
    // Collaborator loads and sharing requests count whichever project is shown; member and
    // invitation loads count only while their own project is shown.
    return m_retrievingCollaborators || isShown(m_ownersLoad.running) || isShown(m_requestsLoad.running)
           || m_postingSharingRequest;
}

// ---- Requests ----

void ProjectMembers::inviteToProject(TODOList* project, const QString& email, std::function<void()> success,
                                     SyncFailure failure)
{
    if (email.isEmpty() || !project)
        return;
    if (!project->isValidUniID()) {
        Utils::reportError(QStringLiteral("Sync project first"),
                           QStringLiteral("Sync '%1' before sharing with new team members.").arg(project->name()));
        return;
    }
    // A refused address ends here after its message, like the exits above, without calling
    // `success` or `failure`.
    if (!acceptsAddress(email,
                        QStringLiteral("You cannot invite yourself to a project. Please choose another member.")))
        return;
    const QPointer<ProjectMembers> self(this);
    const ObjectHandle<TODOList> invitedTo(project);
    postRequest(
        project, email, SharingRequest::kStatusInit,
        [self, invitedTo, email, success, failure](const SharingRequest& answer) {
            if (!self)
                return;
            // A refusal by the server arrives as a regular answer, so its status has to be checked
            // before anything is added.
            if (answer.status == SharingRequest::kStatusRejected) {
                Utils::reportError(QStringLiteral("You cannot invite this user to the project"),
                                   answer.message.isEmpty() ? QStringLiteral("Please, try later")
                                                            : QStringLiteral("Reason: %1").arg(answer.message));
                self->m_postingSharingRequest = false;
                if (failure)
                    failure(std::nullopt);
                Q_EMIT self->workingChanged();
                return;
            }
            // An invitee found in no list joins the account's collaborators, even if another
            // project is shown by now. The lookup comes before the lists below change.
            std::optional<User> invitee = self->findPerson(email);
            if (!invitee) {
                invitee = User();
                invitee->username = email;
                invitee->email = email;
                addOnce(self->m_collaborators, *invitee);
            }
            self->m_postingSharingRequest = false;
            if (self->isShown(invitedTo)) {
                // An open invitation is listed as pending, while one accepted at once makes the
                // person a member straight away. Any other status changes neither list.
                if (answer.status == SharingRequest::kStatusInit) {
                    self->m_pending.append(answer);
                } else if (answer.status == SharingRequest::kStatusAccepted) {
                    invitee->owner = true;
                    invitee->invited = true;
                    addOnce(self->m_owners, *invitee);
                    // The callbacks are empty and the result is dropped, so this forced fetch
                    // changes nothing in this object; the new member is listed through the line
                    // above.
                    self->m_collaboration.getOwnersForProject(invitedTo.get(), {}, {}, {}, true);
                }
            }
            Q_EMIT self->peopleChanged();
            if (success)
                success();
            Q_EMIT self->workingChanged();
        },
        [self, email, failure](const std::optional<SyncError>& error) {
            if (!self)
                return;
            Utils::reportError(QStringLiteral("Failure while inviting account. Please try later"),
                               QStringLiteral("%1 couldn't be invited at this moment").arg(email));
            qWarning("Failed when posting sharing request");
            self->m_postingSharingRequest = false;
            Q_EMIT self->peopleChanged();
            if (failure)
                failure(error);
            Q_EMIT self->workingChanged();
        });
}

void ProjectMembers::removeFromProject(TODOList* project, const QString& email)
{
    if (email.isEmpty() || !project)
        return;
    if (!acceptsAddress(email, QStringLiteral("You cannot remove yourself from a project. Just delete that project.")))
        return;
    // m_pending describes the shown project only, so the invitation check makes sense for that
    // project alone. For any other, the removal is always posted.
    if (project == m_project.get() && findRequestWithTargetUser(email)) {
        uninvite(email);
        return;
    }
    const QPointer<ProjectMembers> self(this);
    const ObjectHandle<TODOList> removedFrom(project);
    postRequest(
        project, email, SharingRequest::kStatusRemove,
        [self, removedFrom](const SharingRequest& answer) {
            if (!self)
                return;
            if (answer.status == SharingRequest::kStatusRejected)
                Utils::reportError(QStringLiteral("We couldn't remove this project member"),
                                   answer.message.isEmpty() ? QStringLiteral("Please, try later") : answer.message);
            else if (self->isShown(removedFrom))
                self->reloadDataForProject(removedFrom.get(), true);
            self->m_postingSharingRequest = false;
            Q_EMIT self->workingChanged();
        },
        [self, email](const std::optional<SyncError>& error) {
            if (!self)
                return;
            QString text = QStringLiteral("Project member %1 couldn't be removed at this moment. Please try again later.")
                               .arg(email);
            // With status 500 and no description, the text ends in "Details: HTTP 500".
            if (error)
                text += QStringLiteral("\n\nDetails: %1").arg(reportText(error));
            Utils::reportError(QStringLiteral("Error removing project member"), text);
            qWarning().noquote() << QStringLiteral("Error posting sharing request: %1").arg(reportText(error));
            self->m_postingSharingRequest = false;
            Q_EMIT self->peopleChanged();
        });
}

bool ProjectMembers::acceptsAddress(const QString& email, const QString& yourselfText) const
{
    if (!Utils::validateEmail(email)) {
        Utils::reportError(QStringLiteral("Invalid account"), QStringLiteral("%1 is not a valid email address.").arg(email));
        return false;
    }
    if (isSignedInUser(email)) {
        Utils::reportError(QStringLiteral("Invalid account"), yourselfText);
        return false;
    }
    return true;
}

void ProjectMembers::postRequest(TODOList* project, const QString& email, const QString& status,
                                 std::function<void(const SharingRequest&)> answered, SyncFailure failed)
{
    SharingRequest request;
    request.targetUsername = email;
    request.projectURI = project->getURI();
    request.status = status;
    // Raised before the call, so that an answer delivered during it lowers the flag for good
    // instead of having it raised again afterwards.
    m_postingSharingRequest = true;
    m_collaboration.postSharingRequest(request, std::move(answered), std::move(failed));
    Q_EMIT peopleChanged();
}

void ProjectMembers::uninvite(const QString& email)
{
    const std::optional<SharingRequest> request = findRequestWithTargetUser(email);
    // Only an invitation still in its initial status can be withdrawn this way; with any other the
    // call does nothing.
    if (!request || request->status != SharingRequest::kStatusInit)
        return;
    // Capturing `this` unguarded relies on withdraw, which runs the callback only after checking
    // that the object exists and the same project is shown.
    withdraw(*request, email, [this] {
        reloadDataForProject(m_project.get(), true);
        Q_EMIT peopleChanged();
    });
}

void ProjectMembers::withdrawInvitation(const SharingRequest& request, const QString& email)
{
    withdraw(request, email, [this, request] {
        // Drops the entry locally without a reload, in contrast to uninvite, which loads
        // everything again.
        m_pending.removeIf([&request](const SharingRequest& pending) { return pending.isEqual(request); });
        Q_EMIT peopleChanged();
    });
}

// The invitation is put to the server as refused. `withdrawn` runs when the server took it and the
// invitation's project is still shown.
void ProjectMembers::withdraw(SharingRequest request, const QString& email, std::function<void()> withdrawn)
{
    // Changes only this method's copy; the entry in m_pending keeps its status until the server
    // has answered.
    request.status = SharingRequest::kStatusRejected;
    m_postingSharingRequest = true;
    const QPointer<ProjectMembers> self(this);
    // Fixed when the withdrawal is sent, so switching projects before the answer skips `withdrawn`
    // but still lowers the flag.
    const ObjectHandle<TODOList> project = m_project;
    m_collaboration.putSharingRequest(
        request,
        [self, project, withdrawn](const SharingRequest&) {
            if (!self)
                return;
            self->m_postingSharingRequest = false;
            if (self->isShown(project))
                withdrawn();
            Q_EMIT self->workingChanged();
        },
        [self, email](const std::optional<SyncError>&) {
            if (!self)
                return;
            Utils::reportError(QStringLiteral("Failure while uninviting account. Please try later"),
                               QStringLiteral("%1 cannot be uninvited at this moment").arg(email));
            qWarning("Failed when posting sharing request");
            self->m_postingSharingRequest = false;
            Q_EMIT self->peopleChanged();
        });
}

// ---- Look-ups ----

std::optional<User> ProjectMembers::findPerson(const QString& email) const
{
    for (const User& person : people(true))
        if (person.email == email)
            return person;
    return std::nullopt;
}

std::optional<SharingRequest> ProjectMembers::findRequestWithTargetUser(const QString& email) const
{
    for (const SharingRequest& request : m_pending)
        if (request.targetUsername == email)
            return request;
    return std::nullopt;
}

bool ProjectMembers::isSignedInUser(const QString& email) const
{
    const std::optional<User> me = m_account.signedInUser();
    // Either source is enough, and the stored login is still tried when the account's e-mail
    // differs. The checks for empty values keep an empty `email` from matching a record or login
    // that is not set.
    if (me && !me->email.isEmpty() && me->email.compare(email, Qt::CaseInsensitive) == 0)
        return true;
    const QString login = m_defaults.stringValue(kLoginDefault);
    return !login.isEmpty() && login.compare(email, Qt::CaseInsensitive) == 0;
}
