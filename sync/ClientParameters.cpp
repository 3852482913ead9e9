/*
 * Gathers the client's identity into one value and writes it out as request headers or as a query
 * string. current() fills the fields, and the two writers only read them, so a sign-in or a change
 * of time zone shows up only in a newly made value. The two forms differ in the time offset: 5.5
 * hours stays "5.5" in the header and becomes "5" in the address.
 */
#include "sync/ClientParameters.h"

#include "model/User.h"
#include "model/Utils.h"
#include "sync/QueryEncoding.h"

#include <QCoreApplication>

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
    // Both halves of a surrogate pair pass this test, so characters such as emoji reach the UTF-8
    // text whole.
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
    // Judged apart from the e-mail: a user with an e-mail but no identifier still sends the device
    // identifier.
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
    // trunc cuts toward zero, so -3.5 hours becomes -3 and not -4.
    return prefix
        + QueryEncoding::encodePairs({{QStringLiteral("qx_platform"), platform},
                                      {QStringLiteral("qx_version"), version},
                                      {QStringLiteral("qx_os"), os},
                                      {QStringLiteral("qx_user"), user},
                                      {QStringLiteral("uid"), uid},
                                      {QStringLiteral("tz_offset"), QString::number(qint64(std::trunc(tzOffsetHours)))}});
}
