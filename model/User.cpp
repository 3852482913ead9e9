/*
 * Gives a user record access to its fields by property name, and builds its JSON and archive forms
 * on top of that. JSON input runs from a mapping through update() into setValue(), and output runs
 * from value() through toJSON(); archived() and fromArchive() take the same two accessors over the
 * list in propertyNames(). Equality and hashing both rest on the lower-cased user name. Avatar
 * pictures come from one process-wide source, which has to be installed before the getters return
 * anything but a null image.
 */
#include "model/User.h"

#include "model/Utils.h"
#include "platform/ObjectMapper.h"
#include "platform/ObjectMapping.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>

namespace {

// The archive: a magic number, the layout version, then a map from the archive keys to values.
// Readers refuse versions newer than their own rather than guess at a layout they do not know.
constexpr quint32 kArchiveMagic = 0x51585552; // "QXUR"
// fromArchive() accepts 1 up to this number, so raising it makes programs built with the lower
// number refuse the new archives.
constexpr quint16 kArchiveVersion = 1;
// Pins the encoding of the variant map, so archives stay readable when the program is built
// against another Qt release. Writer and reader must both set it.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

// These names serve as property names and as archive keys, and the JSON mappings repeat them as
// literals. Renaming one makes fromArchive() skip that field in archives already stored.
const QString kIdentifier = QStringLiteral("identifier");
const QString kUsername = QStringLiteral("username");
const QString kFirstName = QStringLiteral("firstName");
const QString kLastName = QStringLiteral("lastName");
const QString kFullName = QStringLiteral("fullName");
const QString kEmail = QStringLiteral("email");
const QString kResourceURI = QStringLiteral("resourceURI");
const QString kTimestampJoined = QStringLiteral("timestampJoined");
const QString kUserProfile = QStringLiteral("user_profile");
const QString kTeammate = QStringLiteral("teammate");
const QString kOwner = QStringLiteral("owner");
const QString kInvited = QStringLiteral("invited");
const QString kCreator = QStringLiteral("creator");

// The text or flag field named by a property; nothing for other names.
template <class U> auto textField(U& user, const QString& property) -> decltype(&user.username)
{
    if (property == kUsername)
        return &user.username;
    if (property == kFirstName)
        return &user.firstName;
    if (property == kLastName)
        return &user.lastName;
    if (property == kFullName)
        return &user.fullName;
    if (property == kEmail)
        return &user.email;
    if (property == kResourceURI)
        return &user.resourceURI;
    return nullptr;
}

// As with textField(), the returned pointer is const for a const record, which lets value() and
// setValue() share one lookup.
template <class U> auto flagField(U& user, const QString& property) -> decltype(&user.teammate)
{
    if (property == kTeammate)
        return &user.teammate;
    if (property == kOwner)
        return &user.owner;
    if (property == kInvited)
        return &user.invited;
    if (property == kCreator)
        return &user.creator;
    return nullptr;
}

User::AvatarIconSource& avatarIconSource()
{
    // Created at the first call and empty until setAvatarIconSource() fills it, so it does not
    // depend on the initialisation order of other globals.
    static User::AvatarIconSource source;
    return source;
}

bool isNoValue(const QVariant& value)
{
    // A JSON null can arrive as a valid variant holding a null pointer, which isValid() alone
    // would let through.
    return !value.isValid() || value.isNull();
}

// Archived values must have the type their field has; anything else marks a damaged archive.
bool hasArchivedType(const QString& property, const QVariant& value)
{
    // archived() stores absent fields as invalid variants, so these must pass. The joining date is
    // kept as received and may have any type.
    if (isNoValue(value) || property == kTimestampJoined)
        return true;
    const int type = value.metaType().id();
    if (property == kIdentifier)
        return type == QMetaType::LongLong;
    if (property == kUserProfile)
        return type == QMetaType::QVariantMap;
    if (property == kTeammate || property == kOwner || property == kInvited || property == kCreator)
        return type == QMetaType::Bool;
    // Every property not handled above is a text, so a new field of another type needs its own
    // case here.
    return type == QMetaType::QString;
}

} // namespace

bool User::isEqualToUser(const User& other) const
{
    // Two records without a name would otherwise count as the same person.
    if (other.username.isEmpty() || username.isEmpty())
        return false;
    return username.toLower() == other.username.toLower();
}

size_t qHash(const User& user, size_t seed)
{
    if (user.username.isEmpty())
        return 0;
    return qHash(user.username.toLower(), seed);
}

qint64 User::remainingUploadSize() const
{
    if (!user_profile)
        return 0;
    // A missing key counts as 0. With a total of 1000 and 1200 used, the result is -200.
    return user_profile->value(QStringLiteral("total_upload_size")).toLongLong()
        - user_profile->value(QStringLiteral("used_upload_size")).toLongLong();
}

QImage User::getAvatarIcon() const
{
    return avatarIconSource() ? avatarIconSource()(username, false) : QImage();
}

QImage User::getAvatarIconSmall() const
{
    return avatarIconSource() ? avatarIconSource()(username, true) : QImage();
}

void User::setAvatarIconSource(AvatarIconSource source)
{
    avatarIconSource() = std::move(source);
}

const QStringList& User::propertyNames()
{
    // archived() writes exactly these names and fromArchive() ignores others, so a field left out
    // here is lost on storing.
    static const QStringList names{kIdentifier, kUsername,    kFirstName,       kLastName,    kFullName,
                                   kEmail,      kResourceURI, kTimestampJoined, kUserProfile, kTeammate,
                                   kOwner,      kInvited,     kCreator};
    return names;
}

QVariant User::value(const QString& property) const
{
    // A null text reads as no value, while an empty but non-null text is still a value.
    if (const QString* text = textField(*this, property))
        return text->isNull() ? QVariant() : QVariant(*text);
    if (const bool* flag = flagField(*this, property))
        return *flag;
    if (property == kIdentifier)
        return identifier ? QVariant(*identifier) : QVariant();
    if (property == kTimestampJoined)
        return timestampJoined;
    if (property == kUserProfile)
        return user_profile ? QVariant(*user_profile) : QVariant();
    return QVariant();
}

void User::setValue(const QString& property, const QVariant& value)
{
    const bool none = isNoValue(value);
    // The lookups return null for names they do not know, so the chain falls through to the next
    // kind of field; an unknown name changes nothing.
    if (QString* text = textField(*this, property)) {
        *text = none ? QString() : value.toString();
    } else if (bool* flag = flagField(*this, property)) {
        *flag = !none && value.toBool();
    } else if (property == kIdentifier) {
        // Stays false when there is no value, so clearing and a failed conversion share one path:
        // "12" gives 12, while "abc" leaves the identifier empty.
        bool ok = false;
        const qint64 number = none ? 0 : value.toLongLong(&ok);
        identifier = ok ? std::optional<qint64>(number) : std::nullopt;
    } else if (property == kTimestampJoined) {
        timestampJoined = none ? QVariant() : value;
    } else if (property == kUserProfile) {
        // A value that cannot become a map clears the profile rather than keeping the old one.
        user_profile = none || !value.canConvert<QVariantMap>() ? std::nullopt
                                                                 : std::optional<QVariantMap>(value.toMap());
    }
}

ObjectMapping User::defaultMapping()
{
    static const ObjectMapping mapping = [] {
        // Starts from the written keys, so an attribute added to the inverse mapping is read back
        // too.
        ObjectMapping read = defaultInverseMapping();
        read.addAttributes({{"date_joined", "timestampJoined"}, {"user_profile", "user_profile"}});
        return read;
    }();
    return mapping;
}

ObjectMapping User::defaultInverseMapping()
{
    static const ObjectMapping mapping = [] {
        ObjectMapping write;
        // The marks owner, invited and creator are absent because they are local; they survive in
        // the archive but not in JSON.
        write.addAttributes({{"id", "identifier"},
                             {"username", "username"},
                             {"first_name", "firstName"},
                             {"last_name", "lastName"},
                             {"full_name", "fullName"},
                             {"email", "email"},
                             {"resource_uri", "resourceURI"},
                             {"teammate", "teammate"}});
        return write;
    }();
    return mapping;
}

void User::update(const QJsonObject& json, const ObjectMapping& mapping)
{
    ObjectMapper::readRecord(json, mapping, [this](const QString& property, const QVariant& value) {
        // setValue() would turn a null into false. With this check, a teammate stays one when the
        // server sends "teammate": null.
        if (isNoValue(value) && flagField(*this, property))
            return;
        setValue(property, value);
    });
}

User User::fromJSON(const QJsonObject& json)
{
    static const ObjectMapping mapping = defaultMapping();
    User user;
    user.update(json, mapping);
    return user;
}

QJsonObject User::toJSON(const ObjectMapping& mapping) const
{
    return ObjectMapper::writeRecord(mapping, [this](const QString& property) { return value(property); });
}

QVariantMap User::asDictionary() const
{
    // The read mapping is used so that the joining date and the profile are included, which the
    // inverse mapping leaves out.
    static const ObjectMapping mapping = defaultMapping();
    return toJSON(mapping).toVariantMap();
}

QVariantMap User::asDictionaryAddingAvatar(const AvatarImageLookup& avatarImage) const
{
    QVariantMap dictionary = asDictionary();
    if (!avatarImage)
        return dictionary;
    // The look-up is keyed by user name. When it finds no image, or the bytes cannot be converted
    // below, the plain dictionary is returned without the avatar key.
    const QByteArray imageData = avatarImage(username);
    if (imageData.isEmpty())
        return dictionary;
    const QString dataURL = Utils::imagetoPNGBase64(imageData);
    if (!dataURL.isEmpty())
        dictionary.insert(QStringLiteral("avatar_base64"), dataURL);
    return dictionary;
}

QByteArray User::archived() const
{
    QVariantMap fields;
    // Absent fields are stored too, as invalid variants, so each archive holds the full set of
    // keys.
    for (const QString& property : propertyNames())
        fields.insert(property, value(property));
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << kArchiveMagic << kArchiveVersion << fields;
    return bytes;
}

std::optional<User> User::fromArchive(const QByteArray& archive)
{
    if (archive.isEmpty())
        return std::nullopt;
    QDataStream stream(archive);
    stream.setVersion(kStreamVersion);
    quint32 magic = 0;
    quint16 version = 0;
    stream >> magic >> version;
    // Checked before the map is read, so foreign bytes are not decoded as fields. The status test
    // catches an archive that ends inside the header.
    if (stream.status() != QDataStream::Ok || magic != kArchiveMagic || version == 0 || version > kArchiveVersion)
        return std::nullopt;
    QVariantMap fields;
    stream >> fields;
    // Bytes left over after the map also mark the archive as damaged.
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return std::nullopt;
    User user;
    for (auto field = fields.cbegin(); field != fields.cend(); ++field) {
        // Unknown keys are skipped, and fields missing from the map keep their defaults.
        if (!propertyNames().contains(field.key()))
            continue;
        // setValue() converts silently, so a text "yes" stored for a flag would become true. One
        // wrong type rejects the whole record instead of returning it half filled.
        if (!hasArchivedType(field.key(), field.value()))
            return std::nullopt;
        user.setValue(field.key(), field.value());
    }
    return user;
}
