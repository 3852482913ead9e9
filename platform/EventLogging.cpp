#include "platform/EventLogging.h"

#include "platform/Analytics.h"
#include "platform/CrashReporter.h"

void EventLogging::startTracking()
{
    // The crash reporter keeps its log from the first line of the launch on; only the usage log
    // starts here.
    Analytics::startSession();
}

void EventLogging::setTrackingEmail(const QString& email)
{
    Analytics::setUserDetails(email, email);
    if (!email.isEmpty())
        CrashReporter::setUserEmail(email);
}

void EventLogging::logCreateItemWithParams(const QVariantMap& attributes)
{
    Analytics::recordEvent(QStringLiteral("Create item"), attributes);
}
