/*
 * Keeps a list of observers and calls the matching handlers, in the order they were added, before
 * post() returns. The token from addObserver names one registration, while removal by receiver
 * drops all of that object's registrations.
 */
#include "platform/NotificationCenter.h"

#include <QCoreApplication>

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Allocated and never deleted, so it outlives the static destructors at exit.
    static NotificationCenter* shared = new NotificationCenter;
    return *shared;
}

int NotificationCenter::addObserver(QObject* receiver, const QString& name, Handler handler,
                                    const QObject* sender)
{
    const int token = m_nextToken++;
    m_observers.push_back({token, receiver, name, sender, std::move(handler)});
    // Removed by token, because the receiver's QPointer already reads null when destroyed is
    // emitted.
    if (receiver)
        connect(receiver, &QObject::destroyed, this, [this, token] { removeObserver(token); });
    return token;
}

void NotificationCenter::removeObserver(int token)
{
    std::erase_if(m_observers, [token](const Observer& o) { return o.token == token; });
}

void NotificationCenter::removeObserver(QObject* receiver)
{
    std::erase_if(m_observers, [receiver](const Observer& o) { return o.receiver == receiver; });
}

void NotificationCenter::post(const QString& name, const QObject* sender, const QVariantMap& userInfo)
{
    const Notification notification{name, sender, userInfo};
    // Copy the matching handlers first: a handler may add or remove observers.
    std::vector<std::pair<int, Handler>> matching;
    for (const Observer& o : m_observers) {
        if ((o.name.isEmpty() || o.name == name) && (!o.sender || o.sender == sender))
            matching.emplace_back(o.token, o.handler);
    }
    // If the first handler removes the second observer, the second token is no longer found and
    // its copied handler is skipped.
    for (const auto& [token, handler] : matching) {
        const bool stillObserving = std::any_of(m_observers.begin(), m_observers.end(),
                                                [token](const Observer& o) { return o.token == token; });
        if (stillObserving)
            handler(notification);
    }
}
