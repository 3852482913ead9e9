/*
 * Moves the session cookie between the keychain and the REST manager, with one keychain entry per
 * e-mail. Keychain answers arrive through callbacks, so those that use the keeper hold a QPointer
 * and give up once it is gone. The outcome of a write decides the run-only flag, which
 * setRunOnly() passes on to the REST manager and to listeners.
 */
#include "sync/SessionKeeper.h"

#include "platform/Keychain.h"
#include "sync/QXRestManager.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSessionKeeper, "quexel.sync.session")

SessionKeeper::SessionKeeper(QXRestManager& restManager, Keychain& keychain, QObject* parent)
    : QObject(parent), m_restManager(restManager), m_keychain(keychain)
{
}

QString SessionKeeper::sessionAccount(const QString& email)
{
    return QStringLiteral("%1 session").arg(email);
}

void SessionKeeper::restore(const QString& email, std::function<void(bool restored, const QString& problem)> done)
{
    if (email.isEmpty()) {
        done(false, tr("nobody is signed in"));
        return;
    }
    QPointer<SessionKeeper> self(this);
    m_keychain.read(sessionAccount(email), [self, email, done](const Keychain::Result& result) {
        // If the keeper has gone, `done` is not called either.
        if (!self)
            return;
        if (result.ok() && !result.secret.isEmpty()) {
            self->m_restManager.setSessionCookie(result.secret);
            // An empty secret counts as no session and takes the same path as NotFound.
            done(true, QString());
        } else if (result.ok() || result.status == Keychain::Status::NotFound) {
            done(false, tr("the keychain holds no session for %1").arg(email));
        } else {
            qCWarning(lcSessionKeeper) << "The kept session cannot be read:" << result.errorText;
            done(false, tr("the keychain cannot be read: %1").arg(result.errorText));
        }
    });
}

void SessionKeeper::keep(const QString& email, const QString& cookieValue)
{
    if (cookieValue.isEmpty())
        return;
    // The cookie is set before the e-mail is looked at, so a session without an account still
    // works for this run; an unchanged cookie is not set again.
    if (m_restManager.currentSessionID() != cookieValue)
        m_restManager.setSessionCookie(cookieValue);
    if (email.isEmpty())
        return;
    QPointer<SessionKeeper> self(this);
    m_keychain.write(sessionAccount(email), cookieValue, [self](const Keychain::Result& result) {
        if (!self)
            return;
        if (!result.ok())
            qCWarning(lcSessionKeeper) << "The session is kept for this run only:" << result.errorText;
        self->setRunOnly(!result.ok());
    });
}

void SessionKeeper::forget(const QString& email, std::function<void()> done)
{
    if (email.isEmpty()) {
        if (done)
            done();
        return;
    }
    // The callback does not touch the keeper, so it needs no guard. A missing entry is no error
    // here, as nothing is left to remove.
    m_keychain.remove(sessionAccount(email), [done](const Keychain::Result& result) {
        if (!result.ok() && result.status != Keychain::Status::NotFound)
            qCWarning(lcSessionKeeper) << "Error accessing keychain:" << result.errorText;
        if (done)
            done();
    });
    setRunOnly(false);
}

void SessionKeeper::setRunOnly(bool runOnly)
{
    // Listeners and the REST manager hear of real changes only.
    if (runOnly == m_runOnly)
        return;
    m_runOnly = runOnly;
    m_restManager.setSessionForThisRunOnly(runOnly);
    Q_EMIT sessionLastsForRunOnlyChanged(runOnly);
}
