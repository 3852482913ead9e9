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

void SessionKeeper::restore(const QString& email, std::function<void(bool restored)> done)
{
    if (email.isEmpty()) {
        if (done)
            done(false);
        return;
    }
    QPointer<SessionKeeper> self(this);
    m_keychain.read(sessionAccount(email), [self, done](const Keychain::Result& result) {
        const bool restored = self && result.ok() && !result.secret.isEmpty();
        if (restored)
            self->m_restManager.setSessionCookie(result.secret);
        if (done)
            done(restored);
    });
}

void SessionKeeper::keep(const QString& email, const QString& cookieValue)
{
    if (cookieValue.isEmpty())
        return;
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

void SessionKeeper::forget(const QString& email)
{
    if (email.isEmpty())
        return;
    m_keychain.remove(sessionAccount(email), [](const Keychain::Result& result) {
        if (!result.ok() && result.status != Keychain::Status::NotFound)
            qCWarning(lcSessionKeeper) << "Error accessing keychain:" << result.errorText;
    });
    setRunOnly(false);
}

void SessionKeeper::setRunOnly(bool runOnly)
{
    if (runOnly == m_runOnly)
        return;
    m_runOnly = runOnly;
    m_restManager.setSessionForThisRunOnly(runOnly);
    Q_EMIT sessionLastsForRunOnlyChanged(runOnly);
}
