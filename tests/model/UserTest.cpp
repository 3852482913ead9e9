/*
 * Checks the User record: identity by user name, the remaining upload quota, and the forms in
 * which a record is stored or exchanged. A record goes to bytes and back through archived and
 * fromArchive, and to and from JSON through a read mapping and a separate inverse mapping;
 * asDictionary gives a fuller form that fromJSON can read again. Several tests start from the same
 * filled record and compare fields by property name, so a new property or mapped key affects their
 * loops and expected key sets.
 */
#include "model/User.h"
#include "tests/support/PngBytes.h"
#include "platform/ObjectMapping.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QJsonDocument>
#include <QSet>

namespace {

User person(const QString& username)
{
    User user;
    user.username = username;
    return user;
}

// Fills most fields but leaves fullName null and does not touch owner or invited. The tests of
// written forms list the exact keys this record yields, so giving another field a value here can
// change what they must expect.
User fullRecord()
{
    User user;
    user.identifier = 42;
    user.username = QStringLiteral("ann@example.com");
    user.firstName = QStringLiteral("Ann");
    user.lastName = QStringLiteral("Lee");
    user.fullName = QString(); // no value
    user.email = QStringLiteral("ann@example.com");
    user.resourceURI = QStringLiteral("/api/v1/user/42/");
    // The join time is kept as text. Its six fractional digits would not survive a QDateTime,
    // which holds milliseconds.
    user.timestampJoined = QStringLiteral("2016-03-01T10:00:00.123456");
    user.user_profile = QVariantMap{{QStringLiteral("total_upload_size"), 1000},
                                    {QStringLiteral("userhash"), QStringLiteral("abc")}};
    user.teammate = true;
    user.creator = true;
    return user;
}

// An archive as the program writes it, with another layout version.
QByteArray archiveWithVersion(quint16 version)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stream version is pinned because the encoding of a QVariantMap may differ between Qt
    // stream versions.
    stream.setVersion(QDataStream::Qt_6_0);
    // The order and widths matter: a 32-bit number, a 16-bit layout version, then the map of
    // fields. The casts keep the header at 4 + 2 bytes.
    stream << quint32(0x51585552) << version << QVariantMap{{QStringLiteral("email"), QStringLiteral("x@y.z")}};
    return bytes;
}

TEST(User, IdentityIsTheUserNameIgnoringCase)
{
    // The two records differ in identifier, first name and flags, and agree only in the user name
    // apart from its case.
    User first = person(QStringLiteral("Ann@Example.com"));
    first.identifier = 1;
    first.firstName = QStringLiteral("Ann");
    first.owner = true;
    User second = person(QStringLiteral("ann@example.COM"));
    second.identifier = 2;
    second.teammate = true;

    EXPECT_TRUE(first.isEqualToUser(second));
    EXPECT_TRUE(first == second);
    // QSet compares hashes before it compares records, so equal users need equal hashes or the set
    // below would hold three entries instead of two.
    EXPECT_EQ(qHash(first), qHash(second));
    EXPECT_FALSE(first == person(QStringLiteral("bob@example.com")));

    const QSet<User> users{first, second, person(QStringLiteral("bob@example.com"))};
    EXPECT_EQ(users.size(), 2);
}

TEST(User, ARecordWithoutUserNameEqualsOnlyItself)
{
    const User nameless;
    const User copy = nameless;
    // The two comparisons differ here: operator== accepts the very same object even without a user
    // name, while isEqualToUser refuses it. A copy is another object and so is not equal.
    EXPECT_TRUE(nameless == nameless);
    EXPECT_FALSE(nameless == copy);
    EXPECT_FALSE(nameless.isEqualToUser(nameless));
    EXPECT_FALSE(person(QStringLiteral("ann@example.com")).isEqualToUser(nameless));
    // Records without a user name share hash 0, though they are not equal to each other; in a set
    // they collide but stay separate entries.
    EXPECT_EQ(qHash(nameless), 0u);
    EXPECT_EQ(qHash(person(QString())), 0u);
}

TEST(User, RemainingUploadSize)
{
    struct Case
    {
        const char* name;
        std::optional<QVariantMap> profile;
        qint64 expected;
    };
    // The result is total minus used, and 0 when the profile or its keys are missing. It is not
    // clamped: 100 - 250 gives -150. The 5000000000 case needs 64-bit arithmetic, and numbers
    // given as text are converted, so "300" and "100" give 200.
    const Case cases[] = {
        {"no profile", std::nullopt, 0},
        {"no keys", QVariantMap{}, 0},
        {"room left", QVariantMap{{"total_upload_size", 5000000000LL}, {"used_upload_size", 1000}}, 4999999000LL},
        {"over quota", QVariantMap{{"total_upload_size", 100}, {"used_upload_size", 250}}, -150},
        {"numbers as text", QVariantMap{{"total_upload_size", "300"}, {"used_upload_size", "100"}}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        User user;
        user.user_profile = c.profile;
        EXPECT_EQ(user.remainingUploadSize(), c.expected);
    }
}

TEST(User, ArchiveReadsBackEveryField)
{
    const User original = fullRecord();
    const std::optional<User> restored = User::fromArchive(original.archived());
    ASSERT_TRUE(restored);
    for (const QString& property : User::propertyNames()) {
        SCOPED_TRACE(property.toStdString());
        EXPECT_EQ(restored->value(property), original.value(property));
    }
    // The field that had no value must come back as null, not as a stored empty text.
    EXPECT_TRUE(restored->fullName.isNull());
    EXPECT_EQ(restored->timestampJoined.metaType().id(), QMetaType::QString);

    User numberJoined;
    // The join time may also be a number. The fraction .5 is exact in binary, so the comparison
    // below can be exact.
    numberJoined.timestampJoined = 1456826400.5;
    const std::optional<User> number = User::fromArchive(numberJoined.archived());
    ASSERT_TRUE(number);
    EXPECT_EQ(number->timestampJoined, QVariant(1456826400.5));
    // Fields never set stay without a value after the round trip instead of turning into 0 or an
    // empty map.
    EXPECT_FALSE(number->identifier);
    EXPECT_FALSE(number->user_profile);
}

TEST(User, UnreadableArchivesGiveNoUser)
{
    QByteArray truncated = fullRecord().archived();
    // Only the tail is cut, so the start of the archive is intact and reading fails once the
    // missing bytes are reached.
    truncated.chop(5);
    QByteArray wrongType;
    {
        QDataStream stream(&wrongType, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_0);
        // Header and version are acceptable here; the fault is the number 12 where the email field
        // needs text, and that is enough to reject the whole archive.
        stream << quint32(0x51585552) << quint16(1) << QVariantMap{{QStringLiteral("email"), 12}};
    }
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"foreign bytes", QByteArray("bplist00\x01\x02garbage")},
        {"truncated", truncated},
        {"newer layout", archiveWithVersion(2)},
        {"version zero", archiveWithVersion(0)},
        {"field of the wrong type", wrongType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(User::fromArchive(c.bytes));
    }
    // The same builder with version 1 is accepted, so versions 0 and 2 above are refused for their
    // version alone. It also shows that an archive may hold a single field.
    EXPECT_TRUE(User::fromArchive(archiveWithVersion(1)));
}

TEST(User, SettingNoValueClearsFieldsAndLowersFlags)
{
    User user = fullRecord();
    // teammate and creator are already true in the full record; owner is raised as well so that
    // lowering it can be observed.
    user.owner = true;
    for (const QString& property : User::propertyNames())
        user.setValue(property, QVariant());
    // Flags have no empty state and fall back to false, whereas the other fields checked below
    // return an invalid QVariant.
    for (const QString& property : {QStringLiteral("teammate"), QStringLiteral("owner"), QStringLiteral("invited"),
                                    QStringLiteral("creator")})
        EXPECT_EQ(user.value(property), QVariant(false)) << property.toStdString();
    EXPECT_FALSE(user.value(QStringLiteral("identifier")).isValid());
    EXPECT_FALSE(user.value(QStringLiteral("username")).isValid());
    EXPECT_FALSE(user.value(QStringLiteral("user_profile")).isValid());
    EXPECT_FALSE(user.value(QStringLiteral("timestampJoined")).isValid());
}

QJsonObject json(const char* text)
{
    // Text that does not parse gives an empty object, so a typing error in a test's JSON shows up
    // as missing values and not as a parse error.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

TEST(User, ReadsTheUserResource)
{
    // The unknown key must be ignored, and the id 7 inside the profile must not displace the
    // user's own id 42.
    const User user = User::fromJSON(json(R"({"id": 42, "username": "ann@example.com", "first_name": "Ann",
        "last_name": "Lee", "full_name": "Ann Lee", "email": "ann@example.com", "resource_uri": "/api/v1/user/42/",
        "date_joined": "2016-03-01T10:00:00.123456", "teammate": true, "unknown": 1,
        "user_profile": {"id": 7, "total_upload_size": 1000, "used_upload_size": 250}})"));
    EXPECT_EQ(user.identifier, 42);
    EXPECT_EQ(user.username, QStringLiteral("ann@example.com"));
    EXPECT_EQ(user.firstName, QStringLiteral("Ann"));
    EXPECT_EQ(user.lastName, QStringLiteral("Lee"));
    EXPECT_EQ(user.fullName, QStringLiteral("Ann Lee"));
    EXPECT_EQ(user.email, QStringLiteral("ann@example.com"));
    EXPECT_EQ(user.resourceURI, QStringLiteral("/api/v1/user/42/"));
    EXPECT_EQ(user.timestampJoined, QVariant(QStringLiteral("2016-03-01T10:00:00.123456"))); // never converted
    EXPECT_TRUE(user.teammate);
    EXPECT_EQ(user.remainingUploadSize(), 750);
    const ObjectMapping read = User::defaultMapping();
    // Ten matches the known top-level keys in the JSON above. The owner, invited and creator flags
    // are not among them, so reading a user resource does not supply them.
    EXPECT_EQ(read.attributes().size(), 10);
}

TEST(User, NullClearsValuesButLeavesFlagsAndAbsentKeysKeep)
{
    User user = fullRecord();
    // A JSON null clears text, the identifier and the profile but leaves the flag true. This
    // differs from setValue with an invalid QVariant, which lowers flags.
    user.update(json(R"({"first_name": null, "id": null, "user_profile": null, "teammate": null})"),
                User::defaultMapping());
    EXPECT_TRUE(user.firstName.isNull());
    EXPECT_FALSE(user.identifier);
    EXPECT_FALSE(user.user_profile);
    EXPECT_TRUE(user.teammate);
    EXPECT_EQ(user.lastName, QStringLiteral("Lee"));
    EXPECT_EQ(user.username, QStringLiteral("ann@example.com"));
}

TEST(User, WrittenFormsLeaveOutFieldsWithoutValue)
{
    User user = fullRecord();
    user.firstName = QString();
    // False is still a value, so teammate must be written, while the null first and full names
    // must be left out.
    user.teammate = false;

    const QJsonObject body = user.toJSON(User::defaultInverseMapping());
    const QStringList keys = body.keys();
    // The inverse mapping also omits the join time, the profile and the creator flag, although
    // this record has them. Sets are compared because the order of keys does not matter.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()),
              (QSet<QString>{"id", "username", "last_name", "email", "resource_uri", "teammate"}));
    EXPECT_EQ(body.value(QStringLiteral("teammate")), QJsonValue(false));
    EXPECT_EQ(body.value(QStringLiteral("id")).toInteger(), 42);

    const QVariantMap dictionary = user.asDictionary();
    EXPECT_EQ(QSet<QString>(dictionary.keyBegin(), dictionary.keyEnd()),
              (QSet<QString>{"id", "username", "last_name", "email", "resource_uri", "teammate", "date_joined",
                             "user_profile"}));
    // Read back, the dictionary gives the same record but for the local marks.
    const User again = User::fromJSON(QJsonObject::fromVariantMap(dictionary));
    // The loop covers only the attributes that are read from JSON. Comparing all properties would
    // fail on creator, which is true in the original but absent from the dictionary.
    const ObjectMapping read = User::defaultMapping();
    for (const AttributeMapping& attribute : read.attributes())
        EXPECT_EQ(again.value(attribute.property()), user.value(attribute.property())) << attribute.property().toStdString();
}

TEST(User, DictionaryAddsTheAvatarOnlyWhenItHasImageData)
{
    const QByteArray png = testsupport::pngOf(Qt::red, QSize(2, 2));

    const User user = fullRecord();
    QString askedFor;
    // The provider receives the user's email and returns raw image bytes, which the dictionary
    // holds as a data URI.
    const QVariantMap with = user.asDictionaryAddingAvatar([&](const QString& email) {
        askedFor = email;
        return png;
    });
    EXPECT_EQ(askedFor, QStringLiteral("ann@example.com"));
    EXPECT_TRUE(with.value(QStringLiteral("avatar_base64")).toString().startsWith(QStringLiteral("data:image/png;base64,")));

    EXPECT_FALSE(user.asDictionaryAddingAvatar([](const QString&) { return QByteArray(); })
                     .contains(QStringLiteral("avatar_base64")));
    // Passing no provider at all has the same result as a provider that returns no bytes: the key
    // is absent, not empty.
    EXPECT_FALSE(user.asDictionaryAddingAvatar({}).contains(QStringLiteral("avatar_base64")));
}

} // namespace
