#pragma once

#include <QString>
#include <QVariantMap>

// Usage analytics kept on this machine: named events with string attributes are written as JSON
// lines to a local log file; nothing is sent anywhere. Recording starts with startSession() and
// only when the analytics key (user default "kAnalyticsKey") is not empty; before that, and with an
// empty key, events are dropped. The user's details are kept in memory only: the log, which the
// support export packs, says whether someone is signed in, never who. Safe to call from any thread.
class Analytics
{
public:
    static constexpr const char* kAnalyticsKeyDefault = "kAnalyticsKey";

    static void recordEvent(const QString& name, const QVariantMap& attributes = {});

    // Reads the analytics key and opens a session (once per process; later calls do nothing new).
    static void startSession();
    static bool isRecording();

    // The signed-in user's name and e-mail (both empty when signed out).
    static void setUserDetails(const QString& name, const QString& email);
    static QString userName();
    static QString userEmail();

    // The log file; by default "analytics.log" in the program's log folder.
    static void setLogFile(const QString& path);
    static QString logFile();

    // Ends recording (tests).
    static void stopSession();
};
