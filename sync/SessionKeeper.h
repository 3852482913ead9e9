#pragma once

#include <QObject>
#include <QString>

#include <functional>

class Keychain;
class QXRestManager;

// Keeps the sync server's session cookie in the keychain, beside the account's password, so that a
// session outlives the run without its value ever reaching a file in clear. Where no keychain
// answers, the session lasts for the run only, and the REST client's status line says so.
class SessionKeeper : public QObject
{
    Q_OBJECT
public:
    SessionKeeper(QXRestManager& restManager, Keychain& keychain, QObject* parent = nullptr);

    // The keychain account under which the e-mail's session is kept.
    static QString sessionAccount(const QString& email);

    // Puts the e-mail's kept session into the REST client's cookies. `done` tells whether there was
    // one and, when not, why, in words for the user.
    void restore(const QString& email, std::function<void(bool restored, const QString& problem)> done);
    // Keeps the session cookie for the e-mail (and hands it to the REST client).
    void keep(const QString& email, const QString& cookieValue);
    // Removes the e-mail's kept session from the keychain; `done` runs once the keychain has answered.
    void forget(const QString& email, std::function<void()> done = {});

    bool sessionLastsForRunOnly() const { return m_runOnly; }

Q_SIGNALS:
    void sessionLastsForRunOnlyChanged(bool runOnly);

private:
    void setRunOnly(bool runOnly);

    QXRestManager& m_restManager;
    Keychain& m_keychain;
    bool m_runOnly = false;
};
