/*
 * Turns each of the three collaboration dictionaries into a byte array and back. An archive()
 * overload copies its dictionary into a payload of plain Qt types, which write() puts behind a
 * common header. The matching reader names the same payload type to read(), which checks the
 * header before it decodes, and then rebuilds the dictionary. A failure at any step gives no
 * dictionary at all rather than a part of one.
 */
#include "collaboration/CollaborationArchive.h"

#include <QDataStream>
#include <QIODevice>

namespace {

constexpr quint32 kMagic = 0x51584341; // "QXCA"
constexpr quint16 kVersion = 1;
// Fixed so that the bytes for types such as QDateTime keep their layout when the program is built
// with a later Qt.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

// The numbers are written into the archives, so an existing kind must keep its value.
enum class Kind : quint8 { OwnersByProject = 1, DatesByProject = 2, UsersByEmail = 3 };

template <class Payload> QByteArray write(Kind kind, const Payload& payload)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    // The header takes 7 bytes: 4 for the magic, 2 for the version, 1 for the kind. QDataStream
    // writes big-endian by default, so dates by project begin with 51 58 43 41 00 01 02 in hex.
    stream << kMagic << kVersion << quint8(kind) << payload;
    return bytes;
}

template <class Payload> std::optional<Payload> read(const QByteArray& bytes, Kind kind, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::optional<Payload>();
    };
    QDataStream stream(bytes);
    stream.setVersion(kStreamVersion);
    quint32 magic = 0;
    quint16 version = 0;
    quint8 storedKind = 0;
    stream >> magic >> version >> storedKind;
    // An empty or too short array fails here as well: reading past its end changes the stream's
    // status.
    if (stream.status() != QDataStream::Ok || magic != kMagic)
        return fail(QStringLiteral("not an archive of the collaboration caches"));
    if (version == 0 || version > kVersion)
        return fail(QStringLiteral("archive version %1 is not known").arg(version));
    // The kind tells which payload type the bytes hold; without this test one dictionary could be
    // decoded as another.
    if (storedKind != quint8(kind))
        return fail(QStringLiteral("archive of another dictionary"));
    Payload payload;
    stream >> payload;
    // Bytes left over after the payload count as damage too, not only a payload that ends early.
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return fail(QStringLiteral("damaged archive"));
    return payload;
}

std::optional<User> userFrom(const QByteArray& archived, QString* error)
{
    std::optional<User> user = User::fromArchive(archived);
    if (!user && error)
        *error = QStringLiteral("damaged user record");
    return user;
}

} // namespace

QByteArray CollaborationArchive::archive(const OwnersByProject& owners)
{
    // A QMap is streamed in key order, whereas the order of a QHash may differ from run to run.
    // The list inside keeps the owners in their given order.
    QMap<qint64, QList<QByteArray>> payload;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        QList<QByteArray>& users = payload[it.key()];
        for (const User& user : it.value())
            users.append(user.archived());
    }
    return write(Kind::OwnersByProject, payload);
}

QByteArray CollaborationArchive::archive(const DatesByProject& dates)
{
    QMap<qint64, QDateTime> payload;
    for (auto it = dates.cbegin(); it != dates.cend(); ++it)
        payload.insert(it.key(), it.value());
    return write(Kind::DatesByProject, payload);
}

QByteArray CollaborationArchive::archive(const UsersByEmail& users)
{
    QMap<QString, QByteArray> payload;
    for (auto it = users.cbegin(); it != users.cend(); ++it)
        payload.insert(it.key(), it.value().archived());
    return write(Kind::UsersByEmail, payload);
}

std::optional<CollaborationArchive::OwnersByProject> CollaborationArchive::ownersByProject(const QByteArray& bytes,
                                                                                           QString* error)
{
    const auto payload = read<QMap<qint64, QList<QByteArray>>>(bytes, Kind::OwnersByProject, error);
    if (!payload)
        return std::nullopt;
    OwnersByProject owners;
    for (auto it = payload->cbegin(); it != payload->cend(); ++it) {
        // Taking the entry before the loop keeps a project whose owner list is empty. One
        // unreadable user below refuses the whole dictionary.
        QList<User>& users = owners[it.key()];
        for (const QByteArray& archived : it.value()) {
            const std::optional<User> user = userFrom(archived, error);
            if (!user)
                return std::nullopt;
            users.append(*user);
        }
    }
    return owners;
}

std::optional<CollaborationArchive::DatesByProject> CollaborationArchive::datesByProject(const QByteArray& bytes,
                                                                                         QString* error)
{
    const auto payload = read<QMap<qint64, QDateTime>>(bytes, Kind::DatesByProject, error);
    if (!payload)
        return std::nullopt;
    DatesByProject dates;
    for (auto it = payload->cbegin(); it != payload->cend(); ++it)
        dates.insert(it.key(), it.value());
    return dates;
}

std::optional<CollaborationArchive::UsersByEmail> CollaborationArchive::usersByEmail(const QByteArray& bytes,
                                                                                     QString* error)
{
    const auto payload = read<QMap<QString, QByteArray>>(bytes, Kind::UsersByEmail, error);
    if (!payload)
        return std::nullopt;
    UsersByEmail users;
    for (auto it = payload->cbegin(); it != payload->cend(); ++it) {
        const std::optional<User> user = userFrom(it.value(), error);
        if (!user)
            return std::nullopt;
        users.insert(it.key(), *user);
    }
    return users;
}
