#pragma once

#include <QJsonObject>
#include <QString>

class ObjectMapping;

// A device's push token as the server's "push_token/" resource takes it.
struct PushToken
{
    QString token;            // "token"
    QString deviceType;       // "device_type"
    QString bundleIdentifier; // "bundle_identifier"
    qint64 timeZone = 0;      // "time_zone": whole hours east of GMT

    // The record for a token on this device, now.
    static PushToken forToken(const QString& token);
    // Seconds east of GMT as whole hours, halves away from zero (UTC+05:30 is 6, UTC-03:30 is -4).
    static qint64 hoursFromGMT(int secondsFromGMT);

    // The mapping of the four fields; every call returns a copy.
    static ObjectMapping defaultMapping();
    QJsonObject toJSON() const;
};
