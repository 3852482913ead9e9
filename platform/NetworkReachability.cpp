/*
 * Turns Qt's network information into three states and announces them through statusChanged.
 * start() has to run first: it loads the backend and connects to its signal, and until that has
 * succeeded status() answers Unknown. The signal and the direct query both go through statusOf, so
 * they share one mapping.
 */
#include "platform/NetworkReachability.h"

#include <QNetworkInformation>
#include <QTimer>

namespace {

NetworkReachability::Status statusOf(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
        return NetworkReachability::Status::NotReachable;
    // Local and Site count as reachable too, although neither promises the internet.
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return NetworkReachability::Status::Reachable;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return NetworkReachability::Status::Unknown;
}

} // namespace

NetworkReachability::NetworkReachability(QObject* parent) : QObject(parent) {}

void NetworkReachability::start()
{
    // A second call must not connect again, or each change would be announced twice.
    if (m_started)
        return;
    m_started = true;
    m_available = QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()
                  && QNetworkInformation::instance()->supports(QNetworkInformation::Feature::Reachability);
    if (!m_available)
        return;
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) { Q_EMIT statusChanged(statusOf(reachability)); });
    // The status is read when the timer fires, not now; with `this` as context, nothing fires once
    // the object is gone.
    QTimer::singleShot(0, this, [this] { Q_EMIT statusChanged(status()); });
}

NetworkReachability::Status NetworkReachability::status() const
{
    if (!m_available || !QNetworkInformation::instance())
        return Status::Unknown;
    return statusOf(QNetworkInformation::instance()->reachability());
}

QString NetworkReachability::statusText(Status status)
{
    switch (status) {
    case Status::NotReachable:
        return QStringLiteral("Not Reachable");
    case Status::Reachable:
        return QStringLiteral("Reachable");
    case Status::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}
