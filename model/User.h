#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class ObjectMapping;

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

    // The JSON form of the user resource: read from the ten keys "id", "username", "first_name",
    // "last_name", "full_name", "email", "resource_uri", "date_joined", "user_profile" and
    // "teammate"; written with the eight of them that the server accepts ("date_joined" and
    // "user_profile" are the server's own). List replies are read with the root key path
    // "objects" set by the caller. Built once; each call hands out a copy.
    static ObjectMapping defaultMapping();
    static ObjectMapping defaultInverseMapping();

    // Applies one JSON object: each key present sets its field, a JSON null clears a text, number
    // or dictionary field and leaves a flag as it is; absent keys leave their fields alone.
    void update(const QJsonObject& json, const ObjectMapping& mapping);
    static User fromJSON(const QJsonObject& json);
    // Fields without value are left out; flags are always written.
    QJsonObject toJSON(const ObjectMapping& mapping) const;

    // The person's avatar pictures (40 and 20 points) as the avatar manager hands them out for the
    // user name; a null image while it has none. The avatar manager installs the source.
    QImage getAvatarIcon() const;
    QImage getAvatarIconSmall() const;
    using AvatarIconSource = std::function<QImage(const QString& username, bool small)>;
    static void setAvatarIconSource(AvatarIconSource source);

    // The form the embedded web pages receive: the record written through the read mapping.
    QVariantMap asDictionary() const;
    // The same plus "avatar_base64", a PNG data URL of the avatar image that the look-up finds
    // for the user name (encoded image bytes; empty when there is none).
    using AvatarImageLookup = std::function<QByteArray(const QString& email)>;
    QVariantMap asDictionaryAddingAvatar(const AvatarImageLookup& avatarImage) const;

    // The stored form of the record (a versioned keyed archive of every field).
    QByteArray archived() const;
    // Nothing for empty, damaged or foreign bytes, and for an archive written by a newer version
    // of the program whose layout this one does not know.
    static std::optional<User> fromArchive(const QByteArray& archive);
};

// 0 without user name, else the hash of the lower-cased user name.
size_t qHash(const User& user, size_t seed = 0);

Q_DECLARE_METATYPE(User)
