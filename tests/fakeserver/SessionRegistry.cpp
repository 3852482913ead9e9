/*
 * Keeps accounts by e-mail and maps random session ids to those e-mails. Opening a session creates
 * a missing account through setUser, which is also the path for loading saved accounts, so stored
 * records always get their id, resource URI and upload limits there. The JSON written by toJson is
 * what loadJson reads back.
 */
#include "tests/fakeserver/SessionRegistry.h"

#include <QJsonArray>
#include <QUuid>

namespace fakeserver {

namespace {

const QString kId = QStringLiteral("id");
const QString kProfile = QStringLiteral("user_profile");

} // namespace

QString SessionRegistry::createSession(const QString& email)
{
    if (!m_users.contains(email))
        setUser(QJsonObject{{QStringLiteral("email"), email}});
    // The Id128 format is 32 hex digits without braces or dashes, so the id can stand in a cookie
    // value unquoted.
    const QString sessionId = QUuid::createUuid().toString(QUuid::Id128);
    m_sessions.insert(sessionId, email);
    return sessionId;
}

void SessionRegistry::endSession(const QString& sessionId)
{
    m_sessions.remove(sessionId);
}

std::optional<QString> SessionRegistry::emailForSession(const QString& sessionId) const
{
    const auto found = m_sessions.constFind(sessionId);
    if (sessionId.isEmpty() || found == m_sessions.constEnd())
        return std::nullopt;
    return found.value();
}

QJsonObject SessionRegistry::user(const QString& email) const
{
    return m_users.value(email);
}

QJsonObject SessionRegistry::userWithId(qint64 id) const
{
    // The hash is keyed by e-mail, so finding an id takes a scan over the records.
    for (const QJsonObject& user : m_users)
        if (user.value(kId).toInteger() == id)
            return user;
    return {};
}

QJsonObject SessionRegistry::setUser(QJsonObject user)
{
    const QString email = user.value(QStringLiteral("email")).toString();
    const QJsonObject existing = m_users.value(email);
    // An id in the new record wins, then the id already stored under this e-mail, so replacing a
    // user without naming an id keeps the old one. With neither, the result is 0 and the next free
    // number is taken.
    qint64 id = user.value(kId).toInteger(existing.value(kId).toInteger());
    if (id <= 0)
        id = m_nextUserId;
    // A given id of 7 moves the counter to at least 8, so numbers handed out later do not collide
    // with it.
    m_nextUserId = std::max(m_nextUserId, id + 1);
    user.insert(kId, id);
    if (!user.contains(QStringLiteral("username")))
        user.insert(QStringLiteral("username"), email);
    user.insert(QStringLiteral("resource_uri"), QStringLiteral("/api/v1/user/%1/").arg(id));
    QJsonObject profile = user.value(kProfile).toObject();
    if (!profile.contains(kId))
        profile.insert(kId, id);
    if (!profile.contains(QStringLiteral("total_upload_size")))
        profile.insert(QStringLiteral("total_upload_size"), 104857600);
    if (!profile.contains(QStringLiteral("used_upload_size")))
        profile.insert(QStringLiteral("used_upload_size"), 0);
    if (!profile.contains(QStringLiteral("max_upload_size")))
        profile.insert(QStringLiteral("max_upload_size"), 10485760);
    user.insert(kProfile, profile);
    m_users.insert(email, user);
    return user;
}

QJsonObject SessionRegistry::toJson() const
{
    QJsonArray users;
    for (const QJsonObject& user : m_users)
        users.append(user);
    QJsonObject sessions;
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
        sessions.insert(it.key(), it.value());
    return QJsonObject{{QStringLiteral("users"), users}, {QStringLiteral("sessions"), sessions}};
}

void SessionRegistry::loadJson(const QJsonObject& saved)
{
    // The id counter is not reset here; setUser only ever raises it past the loaded ids.
    m_users.clear();
    m_sessions.clear();
    for (const QJsonValue& user : saved.value(QStringLiteral("users")).toArray())
        setUser(user.toObject());
    const QJsonObject sessions = saved.value(QStringLiteral("sessions")).toObject();
    for (auto it = sessions.begin(); it != sessions.end(); ++it)
        m_sessions.insert(it.key(), it.value().toString());
}

} // namespace fakeserver
