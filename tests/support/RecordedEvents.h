#pragma once

#include "platform/Analytics.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// The usage events recorded from now on, read back from a log file of the test's own.
class RecordedEvents
{
public:
    explicit RecordedEvents(const QString& logFile) : m_logFile(logFile)
    {
        Analytics::setLogFile(logFile);
        UserDefaults::standardUserDefaults().setValue(QString::fromLatin1(Analytics::kAnalyticsKeyDefault),
                                                      QStringLiteral("tests"));
        Analytics::startSession();
    }
    ~RecordedEvents() { Analytics::stopSession(); }

    // The names of the events, oldest first.
    QStringList names() const { return read(false); }
    // The same with each event's attributes: "Select View View=Reports".
    QStringList described() const { return read(true); }

private:
    QStringList read(bool withAttributes) const
    {
        QStringList events;
        QFile file(m_logFile);
        if (!file.open(QIODevice::ReadOnly))
            return events;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject record = QJsonDocument::fromJson(line).object();
            if (!record.contains(QStringLiteral("event")))
                continue;
            QString event = record.value(QStringLiteral("event")).toString();
            const QJsonObject attributes = record.value(QStringLiteral("attributes")).toObject();
            if (withAttributes)
                for (auto it = attributes.begin(); it != attributes.end(); ++it)
                    event += QStringLiteral(" %1=%2").arg(it.key(), it.value().toString());
            events.append(event);
        }
        return events;
    }

    QString m_logFile;
};
