#pragma once

#include <QString>
#include <QVariantMap>

// The program's usage events and crash reports, started once per launch. Both stay on this
// machine (see Analytics and CrashReporter): events carry the names of views and steps, never an
// identifier of the user or anything the user wrote.
class EventLogging
{
public:
    EventLogging() = delete;

    // Starts the usage log (once per launch, before the store opens).
    static void startTracking();
    // The signed-in user, or an empty e-mail when signed out. Signing out clears the usage log's
    // user and leaves the crash reporter's as it was.
    static void setTrackingEmail(const QString& email);
    // The event "Create item" with the caller's attributes unchanged (at least "Origin", the view
    // that made the item).
    static void logCreateItemWithParams(const QVariantMap& attributes);
};
