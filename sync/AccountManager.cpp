/*
 * Keeps the signed-in user's record in the object context and exchanges it with the server. Reads
 * go through currentUser and signedInUser, and writes through setMe, so without a context there is
 * no user and nothing is stored. Each request remembers the email it was sent for, and its reply
 * is dropped if that has changed in the meantime. A context must be set with setMoc before the
 * server calls do anything.
 */
#include "sync/AccountManager.h"

#include "platform/UndoManager.h"

#include "model/CurrentUser.h"
#include "platform/ObjectMapping.h"
#include "platform/ObjectContext.h"
#include "sync/QXRestManager.h"

#include <QJsonObject>
#include <QtDebug>

namespace {

const QString kProfileID = QStringLiteral("id");
const QString kCompanyLogo = QStringLiteral("company_logo");

// Gives 0 for a missing profile as well as for a missing or non-numeric id; updateMe takes 0 as
// nothing to send.
qint64 profileID(const User& user)
{
    return user.user_profile ? user.user_profile->value(kProfileID).toLongLong() : 0;
}

SyncError unreadableReply()
{
    SyncError error;
    error.domain = SyncError::kNetworkDomain;
    error.description = QStringLiteral("The user reply is not a JSON object");
    return error;
}

// The user's record in a reply to "me"; a reply that is none fails the request, so that it never
// replaces the signed-in user (an empty user is a signed-out one).
std::optional<User> userFromReply(const QJsonDocument& reply, const SyncFailure& failure)
{
    if (!reply.isObject()) {
        if (failure)
            failure(unreadableReply());
        return std::nullopt;
    }
    return User::fromJSON(reply.object());
}

} // namespace

AccountManager::AccountManager(QXRestManager* restManager, QObject* parent)
    : QObject(parent), m_restManager(restManager)
{
}

AccountManager& AccountManager::sharedInstance()
{
    // Lives until the process ends.
    static AccountManager* shared = new AccountManager();
    return *shared;
}

QXRestManager& AccountManager::restManager() const
{
    // A manager given to the constructor takes precedence; the shared instance passes none and so
    // uses the shared REST manager.
    return m_restManager ? *m_restManager : QXRestManager::sharedInstance();
}

void AccountManager::setMoc(ObjectContext* context)
{
    m_moc = context;
    // The row is fetched once per context and kept, so changing the context has to go through
    // here.
    m_currentUser = CurrentUser::getCurrentUserOfManagedObjectContex(context);
    updateLogo();
}

ObjectContext* AccountManager::moc() const
{
    return m_moc;
}

CurrentUser* AccountManager::currentUser() const
{
    // The row belongs to the context; without it there is no row.
    return m_moc ? m_currentUser : nullptr;
}

std::optional<User> AccountManager::signedInUser() const
{
    CurrentUser* row = currentUser();
    return row ? row->me() : std::nullopt;
}

void AccountManager::setMe(const User& user)
{
    CurrentUser* row = currentUser();
    if (!row)
        return;
    // Signing in or out is no edit for undo to take back.
    UndoManager* undo = m_moc->undoManager();
    // The undo manager is optional, and the disabling must be paired with the enabling below, or
    // later edits could not be undone.
    if (undo)
        undo->disableUndoRegistration();
    row->setMe(user);
    if (undo)
        undo->enableUndoRegistration();
}

void AccountManager::setUserWithEmail(const QString& email)
{
    // The whole record is replaced by one holding just the email, and no profile of the previous
    // user is carried over.
    User user;
    user.email = email;
    setMe(user);
    updateLogo();
}

bool AccountManager::isLoggedIn() const
{
    // Having a record is not enough: one with an empty email counts as signed out.
    const std::optional<User> user = signedInUser();
    return user && !user->email.isEmpty();
}

QString AccountManager::signedInEmail() const
{
    const std::optional<User> user = signedInUser();
    return user ? user->email : QString();
}

bool AccountManager::stillSignedInAs(const QString& email, const SyncFailure& failure) const
{
    // A reply that comes once the user has signed out, or another has signed in, is about an
    // account that is no longer this store's: taken, it would sign that account back in.
    if (signedInEmail() == email)
        return true;
    // Passing no error tells the caller that the request ended because its account is gone, not
    // because the server or network failed.
    if (failure)
        failure(std::nullopt);
    return false;
}

void AccountManager::reloadMe(std::function<void(const User&)> success, SyncFailure failure)
{
    if (!m_moc)
        return;
    // The email is captured while the request is being made, not when the reply arrives; otherwise
    // the comparison would always match.
    restManager().manager().GET(
        QStringLiteral("me"), {},
        [this, success, failure, sentFor = signedInEmail()](const QJsonDocument& reply) {
            if (!stillSignedInAs(sentFor, failure))
                return;
            const std::optional<User> user = userFromReply(reply, failure);
            if (!user)
                return;
            // The user is stored before updateLogo, which reads the record back from the row.
            setMe(*user);
            updateLogo();
            if (success)
                success(*user);
        },
        [failure](const SyncError& error) {
            if (failure)
                failure(error);
        });
}

void AccountManager::updateMe(const User& user, std::function<void(const User&)> success, SyncFailure failure)
{
    // The profile id check also covers a null profile, which the next line dereferences. When a
    // check fails, nothing is sent and neither handler is called.
    if (!m_moc || profileID(user) == 0 || !user.identifier || *user.identifier == 0)
        return;
    const QJsonObject profile = QJsonObject::fromVariantMap(*user.user_profile);
    auto failed = [failure](const SyncError& error) {
        if (failure)
            failure(error);
    };
    // Two requests run in sequence: the profile first, then, once its reply is in, the user. If
    // the second fails, the stored profile stays in place and the failure handler is called.
    restManager().manager().PUT(
        QStringLiteral("user_profile/%1/").arg(profileID(user)), QJsonDocument(profile),
        [this, user, success, failure, failed, sentFor = signedInEmail()](const QJsonDocument& storedProfile) {
            if (!stillSignedInAs(sentFor, failure))
                return;
            if (std::optional<User> me = signedInUser()) {
                // Only the profile is replaced in a copy of the current record; the other fields
                // wait for the second reply.
                me->user_profile = storedProfile.object().toVariantMap();
                setMe(*me);
            }
            restManager().manager().PUT(
                QStringLiteral("me/%1/").arg(*user.identifier),
                QJsonDocument(user.toJSON(User::defaultInverseMapping())),
                [this, success, failure, sentFor](const QJsonDocument& reply) {
                    // The account is checked again with the email of the first request, since the
                    // user may sign out between the two replies.
                    if (!stillSignedInAs(sentFor, failure))
                        return;
                    const std::optional<User> stored = userFromReply(reply, failure);
                    if (!stored)
                        return;
                    setMe(*stored);
                    if (success)
                        success(*stored);
                },
                failed);
        },
        failed);
}

void AccountManager::updateLogo()
{
    const std::optional<User> user = signedInUser();
    // A profile without the logo key leaves the present logo alone, whereas a key with an empty
    // value is passed on as an empty string.
    if (!user || !user->user_profile || !user->user_profile->contains(kCompanyLogo))
        return;
    const QString logo = user->user_profile->value(kCompanyLogo).toString();
    qInfo().noquote() << QStringLiteral("Setting company logo to %1").arg(logo);
    if (m_companyLogoHandler)
        m_companyLogoHandler(logo);
}
