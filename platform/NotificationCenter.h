#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

// A named notice with its sender and details.
struct Notification
{
    QString name;
    const QObject* sender = nullptr;
    QVariantMap userInfo;
};

// Named notifications posted by one part of the program and heard by any other. Observers are
// tied to a receiver object and forgotten when it is destroyed; delivery is synchronous on the
// posting thread.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Hears `name` (every name when empty) from `sender` (any sender when null).
    // Returns a token for removeObserver.
    int addObserver(QObject* receiver, const QString& name, Handler handler,
                    const QObject* sender = nullptr);
    void removeObserver(int token);
    void removeObserver(QObject* receiver);

    void post(const QString& name, const QObject* sender = nullptr, const QVariantMap& userInfo = {});

private:
    struct Observer
    {
        int token;
        QPointer<QObject> receiver;
        QString name;
        const QObject* sender;
        Handler handler;
    };
    std::vector<Observer> m_observers;
    int m_nextToken = 1;
};
