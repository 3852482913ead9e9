#include "sync/ClientParameters.h"

#include "model/User.h"
#include "model/Utils.h"

#include <QCoreApplication>
#include <QUrl>

#include <cmath>

namespace {

QString applicationVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(QUEXEL_VERSION) : version;
}

// Header values are single lines: control characters are dropped rather than let through.
QByteArray headerValue(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar character : text)
        if (!character.isNonCharacter() && character.unicode() >= 0x20 && character.unicode() != 0x7f)
            clean.append(character);
    return clean.toUtf8();
}

} // namespace

ClientParameters ClientParameters::current(const std::optional<User>& signedInUser)
{
    ClientParameters parameters;
    parameters.platform = Utils::appType();
    parameters.version = applicationVersion();
    parameters.os = Utils::osVersion();
    const QString email = signedInUser ? signedInUser->email : QString();
    parameters.user = email.isEmpty() ? QStringLiteral("None") : email;
    parameters.uid = signedInUser && signedInUser->identifier ? QString::number(*signedInUser->identifier)
                                                              : Utils::getDeviceUID();
    parameters.tzOffsetHours = Utils::offsetFromUTC();
    return parameters;
}

QString ClientParameters::tzOffsetText(double hours)
{
    return QString::number(hours, 'g', 7);
}

QList<QPair<QByteArray, QByteArray>> ClientParameters::headers() const
{
    return {
        {QByteArrayLiteral("qx_platform"), headerValue(platform)},
        {QByteArrayLiteral("qx_version"), headerValue(version)},
        {QByteArrayLiteral("qx_os"), headerValue(os)},
        {QByteArrayLiteral("tz_offset"), headerValue(tzOffsetText(tzOffsetHours))},
        {QByteArrayLiteral("qx_user"), headerValue(user)},
        {QByteArrayLiteral("uid"), headerValue(uid)},
    };
}

QString ClientParameters::urlParameters(const QString& prefix) const
{
    auto encoded = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    // One substitution pass: encoded values hold "%2B" and the like, which a second pass would
    // take for placeholders.
    return QStringLiteral("%1qx_platform=%2&qx_version=%3&qx_os=%4&qx_user=%5&uid=%6&tz_offset=%7")
        .arg(prefix, encoded(platform), encoded(version), encoded(os), encoded(user), encoded(uid),
             QString::number(qint64(std::trunc(tzOffsetHours))));
}
