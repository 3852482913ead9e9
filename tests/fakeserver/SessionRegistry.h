#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace fakeserver {

// The accounts of the fake server and the sessions that tests open for them. A session id is the
// value the client sends in its "sessionid" cookie.
//
// A user record holds at least {"id", "username", "email", "resource_uri", "user_profile": {"id",
// "max_upload_size", "total_upload_size", "used_upload_size"}}, and whatever else a test sets.
class SessionRegistry
{
public:
    // Opens a session for the user with this e-mail, making the user when there is none.
    QString createSession(const QString& email);
    void endSession(const QString& sessionId);
    // The e-mail of the session's user; nullopt for an unknown or ended session.
    std::optional<QString> emailForSession(const QString& sessionId) const;

    // The user's record; empty when there is no such user.
    QJsonObject user(const QString& email) const;
    // The user with this "id"; empty when there is none.
    QJsonObject userWithId(qint64 id) const;
    // Adds or replaces a user, keyed by "email"; missing "id", "resource_uri" and profile "id" are
    // given. Returns the stored record.
    QJsonObject setUser(QJsonObject user);

    // Accounts and open sessions, as the fake server's program keeps them between its runs.
    QJsonObject toJson() const;
    void loadJson(const QJsonObject& saved);

private:
    QHash<QString, QString> m_sessions; // session id -> e-mail
    QHash<QString, QJsonObject> m_users; // e-mail -> record
    qint64 m_nextUserId = 1;
};

} // namespace fakeserver
