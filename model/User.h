#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// One person as the sync server knows them: the signed-in user, a collaborator, a project owner,
// an item follower or an invitee. A plain record with value semantics; its identity is the
// lower-cased user name (the person's e-mail address).
class User
{
public:
    // The nine object fields; a null text, an empty optional or an invalid variant is "no value".
    std::optional<qint64> identifier;
    QString username;
    QString firstName;
    QString lastName;
    QString fullName;
    QString email;
    QString resourceURI;
    QVariant timestampJoined; // kept as the server sent it, never converted
    std::optional<QVariantMap> user_profile;

    bool teammate = false;
    bool owner = false;   // local mark: a member of the shown project
    bool invited = false; // local mark: a member or pending invitee of the shown project
    bool creator = false; // local mark: the creator of the shown project

    // Equal when both user names are present and equal ignoring case. A record without user
    // name is equal only to itself.
    bool isEqualToUser(const User& other) const;
    bool operator==(const User& other) const { return this == &other || isEqualToUser(other); }

    // Free upload quota in bytes: total minus used size of the profile; may be negative.
    qint64 remainingUploadSize() const;

    // Access by property name, for the JSON mapping. An absent field reads as an invalid variant;
    // setting no value clears a field, and sets a flag to false.
    static const QStringList& propertyNames();
    QVariant value(const QString& property) const;
    void setValue(const QString& property, const QVariant& value);

    // The stored form of the record (a versioned keyed archive of every field).
    QByteArray archived() const;
    // Nothing for empty, damaged or foreign bytes, and for an archive written by a newer version
    // of the program whose layout this one does not know.
    static std::optional<User> fromArchive(const QByteArray& archive);
};

// 0 without user name, else the hash of the lower-cased user name.
size_t qHash(const User& user, size_t seed = 0);

Q_DECLARE_METATYPE(User)
