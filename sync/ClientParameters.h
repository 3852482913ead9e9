#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class User;

// The client's identity as every request to the sync server carries it: the six default headers,
// and the same values as URL parameters for the requests that take them in the address.
struct ClientParameters
{
    QString platform;     // qx_platform
    QString version;      // qx_version
    QString os;           // qx_os
    QString user;         // qx_user: the signed-in e-mail, or "None"
    QString uid;          // the user's numeric id, or the device identifier
    double tzOffsetHours; // tz_offset: hours east of UTC

    // The values now, for the given signed-in user (or nobody).
    static ClientParameters current(const std::optional<User>& signedInUser);

    // The six default headers, in a fixed order.
    QList<QPair<QByteArray, QByteArray>> headers() const;
    // "<prefix>qx_platform=...&qx_version=...&qx_os=...&qx_user=...&uid=...&tz_offset=<whole hours>",
    // the values encoded by QueryEncoding, so that an e-mail holding "+", "&" or "#" cannot change the
    // request while "@" goes as it is.
    QString urlParameters(const QString& prefix) const;

    // At most seven significant digits and no trailing zeros: 1, -7, 5.5, 5.75.
    static QString tzOffsetText(double hours);
};
