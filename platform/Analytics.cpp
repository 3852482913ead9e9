/*
 * Turns events, session starts and sign-in changes into compact JSON records for a local log. The
 * shared state is built at first use and holds the log, the recording flag and the user's details.
 * Callers check the flag before they build a record; the mutex guards only the name and e-mail.
 */
#include "platform/Analytics.h"

#include "platform/LocalLogFile.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <atomic>

namespace {

struct AnalyticsState
{
    LocalLogFile log{LocalLogFile::defaultFolder() + QStringLiteral("/analytics.log")};
    std::atomic<bool> recording{false};
    QMutex mutex;
    QString userName;
    QString userEmail;
};

AnalyticsState& state()
{
    static AnalyticsState shared;
    return shared;
}

// Doesn't look at the recording flag, so callers must. The kind becomes a key: event "open" with
// count 3 gives "event":"open" and "attributes":{"count":"3"}, as values are written as strings.
void writeRecord(const QString& kind, const QString& name, const QVariantMap& attributes)
{
    QJsonObject record;
    record.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    record.insert(kind, name);
    if (!attributes.isEmpty()) {
        QJsonObject values;
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            values.insert(it.key(), it.value().toString());
        record.insert(QStringLiteral("attributes"), values);
    }
    state().log.append(QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}

} // namespace

void Analytics::recordEvent(const QString& name, const QVariantMap& attributes)
{
    if (state().recording)
        writeRecord(QStringLiteral("event"), name, attributes);
}

void Analytics::startSession()
{
    if (state().recording)
        return;
    const QString key = UserDefaults::standardUserDefaults().stringValue(QString::fromLatin1(kAnalyticsKeyDefault));
    if (key.isEmpty())
        return;
    state().recording = true;
    writeRecord(QStringLiteral("session"), key, {});
}

void Analytics::setUserDetails(const QString& name, const QString& email)
{
    {
        // The lock ends with this block, so readers of the details don't wait for the log write.
        QMutexLocker lock(&state().mutex);
        state().userName = name;
        state().userEmail = email;
    }
    // Only the e-mail decides: a name with an empty e-mail is logged as "signed out".
    if (state().recording)
        writeRecord(QStringLiteral("user"), email.isEmpty() ? QStringLiteral("signed out") : QStringLiteral("signed in"), {});
}

QString Analytics::userName()
{
    QMutexLocker lock(&state().mutex);
    return state().userName;
}

QString Analytics::userEmail()
{
    QMutexLocker lock(&state().mutex);
    return state().userEmail;
}

bool Analytics::isRecording()
{
    return state().recording;
}

void Analytics::setLogFile(const QString& path)
{
    state().log.setPath(path);
}

QString Analytics::logFile()
{
    return state().log.path();
}

// The user's details stay in memory, and a later startSession() reads the key again and writes a
// new session record.
void Analytics::stopSession()
{
    state().recording = false;
}
