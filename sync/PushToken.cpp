/*
 * Builds the push token record of this device and turns it into JSON. forToken fills the fields,
 * defaultMapping pairs each JSON name with a field name, and toJSON lets the mapper ask for values
 * by field name. A new field therefore needs an entry in the mapping and a case in the toJSON
 * lookup.
 */
#include "sync/PushToken.h"

#include "model/Utils.h"
#include "platform/ObjectMapper.h"
#include "platform/ObjectMapping.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>

PushToken PushToken::forToken(const QString& token)
{
    PushToken record;
    record.token = token;
    record.deviceType = Utils::deviceType();
    record.bundleIdentifier = QCoreApplication::organizationDomain().isEmpty()
        ? QCoreApplication::applicationName()
        : QCoreApplication::organizationDomain() + QLatin1Char('.') + QCoreApplication::applicationName();
    record.timeZone = hoursFromGMT(QDateTime::currentDateTime().offsetFromUtc());
    return record;
}

qint64 PushToken::hoursFromGMT(int secondsFromGMT)
{
    // The floating-point divisor keeps the fraction for the rounding: 19800 / 3600.0 is 5.5, where
    // integer division would already give 5.
    return qint64(std::round(secondsFromGMT / 3600.0));
}

ObjectMapping PushToken::defaultMapping()
{
    static const ObjectMapping mapping = [] {
        ObjectMapping built;
        built.addAttributes({{"token", "token"},
                             {"device_type", "deviceType"},
                             {"bundle_identifier", "bundleIdentifier"},
                             {"time_zone", "timeZone"}});
        return built;
    }();
    return mapping;
}

QJsonObject PushToken::toJSON() const
{
    return ObjectMapper::writeRecord(defaultMapping(), [this](const QString& property) -> QVariant {
        if (property == QLatin1String("token"))
            return token;
        if (property == QLatin1String("deviceType"))
            return deviceType;
        if (property == QLatin1String("bundleIdentifier"))
            return bundleIdentifier;
        if (property == QLatin1String("timeZone"))
            return timeZone;
        // A property without a case above yields an invalid QVariant.
        return {};
    });
}
