#pragma once

#include "model/User.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>

#include <optional>

// The stored form of the collaboration caches (the archives of a user's CollaborationStatus):
// a versioned stream per dictionary, users in their own archived form. Reading refuses damaged or
// foreign bytes and archives of a newer layout rather than guess.
class CollaborationArchive
{
public:
    CollaborationArchive() = delete;

    using OwnersByProject = QHash<qint64, QList<User>>;
    using DatesByProject = QHash<qint64, QDateTime>;
    using UsersByEmail = QMap<QString, User>;

    static QByteArray archive(const OwnersByProject& owners);
    static QByteArray archive(const DatesByProject& dates);
    static QByteArray archive(const UsersByEmail& users);

    // Nothing when the bytes are no such archive; `error` then says why.
    static std::optional<OwnersByProject> ownersByProject(const QByteArray& bytes, QString* error);
    static std::optional<DatesByProject> datesByProject(const QByteArray& bytes, QString* error);
    static std::optional<UsersByEmail> usersByEmail(const QByteArray& bytes, QString* error);
};
