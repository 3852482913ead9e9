// Instant sync of the REST client: starting and stopping the loops, the configuration poll, the
// reconnection with its back-off, the failure watcher, reachability, work offline only, sign-out
// and the change channel.
#include "sync/QXRestManager.h"

#include "model/InstantSyncStatus.h"
#include "model/MyDocument.h"
#include "platform/CrashReporter.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "model/Utils.h"
#include "sync/AccountManager.h"
#include "sync/ChangeChannel.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/ProjectLoopControl.h"
#include "sync/QXRestManagerDelegate.h"
#include "sync/ReconnectionDelay.h"
#include "sync/RestConfig.h"
#include "platform/Clock.h"
#include "sync/SyncController.h"

#include <QDebug>
#include <QNetworkCookieJar>
#include <QNetworkReply>

#include <chrono>

const QString QXRestManager::QXRestManagerWillTryReconnectionNotification =
    QStringLiteral("QXRestManagerWillTryReconnectionNotification");
const QString QXRestManager::QXRestManagerDidEndReconnectionWithSuccessNotification =
    QStringLiteral("QXRestManagerDidEndReconnectionWithSuccessNotification");
const QString QXRestManager::QXRestManagerDidEndReconnectionWithErrorNotification =
    QStringLiteral("QXRestManagerDidEndReconnectionWithErrorNotification");
// The value under this key depends on the notification. The one posted before a delayed attempt
// carries the wait in seconds, and the one posted after a failure carries the number of failed
// attempts.
const QString QXRestManager::QXRestManagerReconnectionTimeKey = QStringLiteral("QXRestManagerReconnectionTimeKey");
const QString QXRestManager::QXRestManagerReconnectionErrorKey = QStringLiteral("QXRestManagerReconnectionErrorKey");

namespace {

UserDefaults& defaults()
{
    return UserDefaults::standardUserDefaults();
}

// The resources whose 401 means the session is no longer accepted (list and create addresses only).
bool stopsLoopsOnUnauthorized(const QUrl& url)
{
    static const QStringList names{QStringLiteral("rest_config"), QStringLiteral("project"),
                                   QStringLiteral("item"),        QStringLiteral("reminder"),
                                   QStringLiteral("collaborators"), QStringLiteral("comment")};
    // Skipping empty parts drops the trailing slash, so the last segment decides: "/api/v1/item/"
    // ends in "item" and matches, while "/api/v1/item/42/" ends in "42" and does not.
    QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return !segments.isEmpty() && names.contains(segments.last());
}

} // namespace

void QXRestManager::setUpInstantSync()
{
    m_changeChannel = std::make_unique<ChangeChannel>(*m_scheduler, m_random);
    // While the channel is open, pushed messages bring the changes, so the loops poll
    // kSlowSyncFactor times more slowly. Losing the channel puts them back at the full rate.
    connect(m_changeChannel.get(), &ChangeChannel::opened, this, [this] { setSlowSync(true); });
    connect(m_changeChannel.get(), &ChangeChannel::lost, this, [this] { setSlowSync(false); });
    connect(m_changeChannel.get(), &ChangeChannel::reopenDue, this, &QXRestManager::_restartSocket);
    connect(m_changeChannel.get(), &ChangeChannel::messageReceived, this, &QXRestManager::processChangeMessage);
    // The interval is set here but the timer is not started: _startAllLoops starts it and
    // _stopAllLoops stops it.
    m_aliveTimer.setInterval(std::chrono::seconds(kRestConfigPollSeconds));
    connect(&m_aliveTimer, &QTimer::timeout, this, &QXRestManager::loadRESTConfigFromServer);
}

void QXRestManager::setScheduler(Scheduler& scheduler)
{
    // The address is kept, not a copy, so the scheduler has to outlive this object. The channel
    // holds its own reference and must be switched along with it.
    m_scheduler = &scheduler;
    m_changeChannel->setScheduler(scheduler);
}

void QXRestManager::setRandom(SyncRandom random)
{
    // The copy has to come before the move in the next line, which may leave the argument empty.
    m_random = random;
    m_changeChannel->setRandom(std::move(random));
}

bool QXRestManager::fullSyncRunning() const
{
    // A service that was not set counts as no full sync running.
    const auto& running = MyDocument::services().isFullSyncRunning;
    return running && running();
}

// ---- Start and stop ----

void QXRestManager::startInstantSyncFromDate(const std::optional<QDateTime>& date)
{
    if (fullSyncRunning())
        return;
    // Starting anew forgets an earlier refusal, so that a later 401 is announced again by
    // refuseSession.
    m_sessionRefused = false;
    saveCurrentCookie();
    // The dates are set before the attempt begins, because its success starts the loops. Without a
    // date the stored ones stay, and polling continues from them.
    if (date)
        resetPollingDatesFrom(date);
    _initReconnectionWithDelay(false);
}

void QXRestManager::resetPollingDatesFrom(const std::optional<QDateTime>& date)
{
    // A missing or invalid date falls back to the present time of the local clock, so the row does
    // not receive an invalid date.
    const QDateTime from = date && date->isValid() ? *date : m_clock.now();
    InstantSyncStatus* status = getInstantSyncStatus();
    if (!status)
        return;
    const QString email = signedInEmail();
    // The bracket keeps this bookkeeping out of undo and edit marking. All four dates and the
    // email change together, so observers of the context hear of them as one merge.
    processPendingChangesDisablingRegistrationWithBlock([&] {
        status->setLastProjectPollingDate(from);
        status->setLastItemPollingDate(from);
        status->setLastInboxItemPollingDate(from);
        status->setLastServerPollingDate(from);
        status->setEmail(email);
    });
}

bool QXRestManager::startAllLoops()
{
    _startAllLoops();
    return true;
}

void QXRestManager::_startAllLoops()
{
    if (fullSyncRunning() || workingOfflineOnly() || m_isOn)
        return;
    // The flag goes up before the calls below, because setSlowSync and _restartSocket both return
    // early while it is false.
    m_isOn = true;
    // The timer's first tick comes only after a full 120 seconds, so one poll is sent at once. Its
    // answer is what sets the server clock running.
    if (!m_aliveTimer.isActive()) {
        m_aliveTimer.start();
        loadRESTConfigFromServer();
    }
    // This call is what starts the item and project loops, at the full rate. They slow down once
    // the channel reports that it has opened.
    setSlowSync(false);
    _restartSocket();
}

bool QXRestManager::stopAllLoops()
{
    // Cleared first, so that whatever reacts to the going offline finds sync off: setSlowSync then
    // only stores its flag, and _restartSocket does nothing.
    m_isOn = false;
    setIsOnline(false);
    _stopAllLoops();
    return true;
}

void QXRestManager::_stopAllLoops()
{
    m_aliveTimer.stop();
    m_aliveRequestDate = QDateTime();
    m_aliveReplyDate = QDateTime();
    // Without polls nothing corrects the server clock, so it stops advancing until a timer poll is
    // answered again.
    m_serverClock.stopAdvancing();
    if (m_projectLoop)
        m_projectLoop->stopLoop();
    if (m_itemLoop) {
        m_itemLoop->stopLoop();
        m_itemLoop->sender().abandonWaiting();
    }
    // The closed socket reports nothing, so the pings and the slow rate end here.
    _closeSocket();
    m_slowSync = false;
}

void QXRestManager::stopAndClean()
{
    // Cleared before stopAllLoops, whose change of the online flag brings the status line up to
    // date. Cleared later, the line could still speak of a refused session after the sign-out.
    m_sessionRefused = false;
    removeCurrentSessionID();
    stopAllLoops();
    if (m_collaboration.deleteCollaboration)
        m_collaboration.deleteCollaboration();
    removeRegisteredSessionID();
    SyncController::clearTimeLastSync();
}

void QXRestManager::setSlowSync(bool slow)
{
    // The rate is remembered even while sync is off; the loops are touched only while it is on.
    m_slowSync = slow;
    if (!m_isOn)
        return;
    // The loops are started again with the new interval. With an item interval of 10 seconds, slow
    // sync gives 12 * 10 = 120 and normal sync 1 * 10 = 10. An interval not yet known is passed as
    // 0.
    const int factor = _factorSlowSync();
    if (m_projectLoop)
        m_projectLoop->startLoopWithInterval(unsigned(factor * m_projectPollingInterval.value_or(0)));
    if (m_itemLoop)
        m_itemLoop->startLoopWithInterval(unsigned(factor * m_itemPollingInterval.value_or(0)));
}

// ---- Configuration poll ----

void QXRestManager::fire()
{
    if (m_aliveTimer.isActive())
        loadRESTConfigFromServer();
}

void QXRestManager::loadRESTConfigFromServer()
{
    // One timer poll at a time: a tick that comes while an answer is outstanding is dropped. Both
    // callbacks must clear the flag, or polling would end for good.
    if (m_retrievingRestConfig)
        return;
    m_retrievingRestConfig = true;
    m_aliveRequestDate = m_clock.now();
    _loadRESTConfigFromServerWith(
        [this] {
            m_retrievingRestConfig = false;
            m_aliveReplyDate = m_clock.now();
            // The server clock runs from the answer of the timer's poll.
            m_serverClock.replyReceived(m_lastServerSecondsSince1970);
        },
        [this](int, const std::optional<SyncError>&) {
            m_retrievingRestConfig = false;
            m_aliveReplyDate = QDateTime();
            m_aliveRequestDate = QDateTime();
            // No retry is made here. After a lost connection the failure watcher starts the
            // reconnection; otherwise the next tick asks again.
            m_serverClock.stopAdvancing();
        });
}

void QXRestManager::_loadRESTConfigFromServerWith(std::function<void()> success, RestConfigFailure failure)
{
    const QueryParameters parameters{{QStringLiteral("limit"), QStringLiteral("1")},
                                     {QStringLiteral("device_type"), QStringLiteral("Mac")}};
    // The count is taken when the request leaves. If it was 2 then and is 3 when the answer comes,
    // the session was refused in between and the answer's online flag is ignored.
    const quint64 refusalsWhenAsked = m_refusalCount;
    m_session->GET(
        QStringLiteral("rest_config/"), parameters,
        [this, success, failure, refusalsWhenAsked](const QJsonDocument& reply) {
            const std::optional<RestConfig> config = RestConfig::fromListReply(reply.object());
            if (!config) {
                if (failure)
                    failure(200, std::nullopt);
                return;
            }
            // An answer asked for before the session was refused speaks for the refused session: it
            // must not put the program back online.
            const bool online = refusalsWhenAsked == m_refusalCount ? config->isOnline : m_isOnline;
            // The configuration is applied before success runs, because the callers rely on it:
            // the reconnection starts the loops with the new intervals, and the timer poll reads
            // the new server seconds.
            applyRestConfig(config->lastServerSecondsSince1970, online, config->itemPollingInterval,
                            config->projectPollingInterval, config->collaborationEnabled);
            if (success)
                success();
        },
        [failure](const SyncError& error) {
            if (failure)
                failure(error.httpStatus, error);
            qWarning().noquote() << QStringLiteral("QXRestManager: RestConfig-> didFailWithError: %1")
                                        .arg(error.description);
        });
}

void QXRestManager::applyRestConfig(double serverSeconds, bool online, qint64 itemInterval, qint64 projectInterval,
                                    bool collaboration)
{
    m_lastServerSecondsSince1970 = serverSeconds;
    // The clock takes the new reading; it advances only from a timer poll's answer.
    const bool advancing = m_serverClock.replyDate().isValid();
    m_serverClock.replyReceived(serverSeconds);
    if (!advancing)
        m_serverClock.stopAdvancing();
    // A new interval does not reach running loops from here; they get it at the next setSlowSync.
    // It is also written to the defaults, from which it is read at the next configuration.
    m_itemPollingInterval = itemInterval;
    defaults().setValue(kItemPollingIntervalKey, itemInterval);
    m_projectPollingInterval = projectInterval;
    defaults().setValue(kProjectPollingIntervalKey, projectInterval);
    setIsOnline(online);
    setLoggingMessage(signedInEmail());
    // The hooks run only when collaboration goes from off to on, not on every poll that reports it
    // as enabled.
    if (!m_collaborationEnabled && collaboration) {
        if (m_collaboration.initCollaboration)
            m_collaboration.initCollaboration();
        if (m_collaboration.getCollaborators)
            m_collaboration.getCollaborators(true);
    }
    // Stored first: whoever hears the change reads the capability from the stored value.
    defaults().setValue(kCollaborationEnabledKey, collaboration);
    setCollaborationEnabled(collaboration);

    InstantSyncStatus* status = getInstantSyncStatus();
    if (!status)
        return;
    // The server sends seconds with a fraction, and the date needs whole milliseconds: 1.5 becomes
    // 1500.
    const QDateTime requested = QDateTime::fromMSecsSinceEpoch(qint64(serverSeconds * 1000.0), Qt::UTC);
    processPendingChangesDisablingRegistrationWithBlock([&] {
        // Only missing dates are filled in. Replacing a valid one would move the loop's starting
        // point forward and pass over changes made since that date.
        if (!status->lastItemPollingDate().isValid())
            status->setLastItemPollingDate(requested);
        if (!status->lastInboxItemPollingDate().isValid())
            status->setLastInboxItemPollingDate(requested);
        if (!status->lastProjectPollingDate().isValid())
            status->setLastProjectPollingDate(requested);
    });
}

// ---- Reconnection ----

unsigned QXRestManager::_reconnectionTime() const
{
    // The number of failures so far chooses the range, and the random source picks the wait within
    // it.
    const ReconnectionDelay delay = ReconnectionDelay::forFailedAttempts(m_failedReconnectionAttempts);
    qInfo().noquote() << QStringLiteral("Interval:[%1, %2]").arg(delay.low).arg(delay.high);
    return delay.seconds(m_random);
}

void QXRestManager::_increaseFailedAttempts()
{
    // The count stays at its maximum instead of wrapping to 0, which would bring back the wait of
    // a fresh start.
    if (m_failedReconnectionAttempts < std::numeric_limits<quint32>::max())
        ++m_failedReconnectionAttempts;
}

bool QXRestManager::isConnectionLoss(const SyncError& error)
{
    // The code is read as a Qt network error only after this check, since an error of another kind
    // may use the same number for something else.
    if (!error.isTransportFailure())
        return false;
    switch (QNetworkReply::NetworkError(error.code)) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // a transfer time-out
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError: // the network is unreachable
        return true;
    default:
        // Other transport errors, such as a refused connection, do not count as a loss and lead to
        // no delayed attempt.
        return false;
    }
}

void QXRestManager::_initReconnectionWithDelay(bool withDelay)
{
    if (fullSyncRunning() || workingOfflineOnly() || !isValidSessionID())
        return;
    // One delayed attempt at a time: when several requests time out together, the first schedules
    // it and the others return here. An immediate attempt, as after a reachability report, is not
    // held back.
    if (withDelay && m_isReconnecting)
        return;
    stopAllLoops();
    // The watcher is off during the wait and the attempt, so the attempt's own failure reaches
    // reconnectionFailed alone and is not handled twice. Success connects it again.
    _removeTaskDidCompleteNotification();
    unsigned delay = 0;
    if (withDelay) {
        delay = _reconnectionTime();
        NotificationCenter::defaultCenter().post(QXRestManagerWillTryReconnectionNotification, this,
                                                 {{QXRestManagerReconnectionTimeKey, delay}});
        if (m_delegate)
            m_delegate->qxRestManagerWillTryReconnecting(*this, delay);
    } else {
        _resetReconnection();
    }
    // Stays true through both the wait and the request, until the attempt succeeds or fails.
    m_isReconnecting = true;
    // An immediate attempt also goes through the scheduler, with a delay of 0 seconds.
    m_scheduler->callAfter(std::chrono::seconds(delay), this, [this] {
        if (m_delegate)
            m_delegate->qxRestManagerDidStartReconnection(*this, m_failedReconnectionAttempts);
        _loadRESTConfigFromServerWith(
            [this] {
                saveCurrentCookie();
                accountManager()->reloadMe();
                startAllLoops();
                if (m_collaboration.getCollaborators)
                    m_collaboration.getCollaborators(false);
                if (m_collaboration.checkForSharingRequests)
                    m_collaboration.checkForSharingRequests();
                if (m_collaboration.reloadCollaboratorsForCurrentProject)
                    m_collaboration.reloadCollaboratorsForCurrentProject();
                // The count, the watcher and the flag are settled before anyone is told, so
                // observers of the success find the reconnection finished.
                _resetReconnection();
                _addTaskDidCompleteNotification();
                m_isReconnecting = false;
                NotificationCenter::defaultCenter().post(QXRestManagerDidEndReconnectionWithSuccessNotification, this);
                if (m_delegate)
                    m_delegate->qxRestManagerDidSuccessReconnection(*this);
            },
            [this](int httpStatus, const std::optional<SyncError>& error) { reconnectionFailed(httpStatus, error); });
    });
}

void QXRestManager::reconnectionFailed(int httpStatus, const std::optional<SyncError>& error)
{
    // Must be cleared before the delayed attempt below is asked for, which would otherwise return
    // at its check for a running reconnection.
    m_isReconnecting = false;
    if (httpStatus == 401) {
        // The session was rejected: no further attempt.
        _resetReconnection();
        reportReconnectionFailure(error);
        refuseSession();
        return;
    }
    // Any other HTTP answer, even a 200 without a configuration, is tried again, and so is a lost
    // connection. Other failures end the attempt without a report.
    if (httpStatus > 0 || (error && isConnectionLoss(*error))) {
        // Counted before the report and the next wait: the first failure is reported as 1, and the
        // wait that follows is chosen for 1 failed attempt.
        _increaseFailedAttempts();
        reportReconnectionFailure(error);
        _initReconnectionWithDelay(true);
    }
}

void QXRestManager::reportReconnectionFailure(const std::optional<SyncError>& error)
{
    QVariantMap info{{QXRestManagerReconnectionTimeKey, m_failedReconnectionAttempts}};
    if (error)
        info.insert(QXRestManagerReconnectionErrorKey, QVariant::fromValue(*error));
    NotificationCenter::defaultCenter().post(QXRestManagerDidEndReconnectionWithErrorNotification, this, info);
    if (m_delegate)
        m_delegate->qxRestManagerDidFailReconnection(*this, m_failedReconnectionAttempts, error);
}

// ---- Failure watcher ----

void QXRestManager::_addTaskDidCompleteNotification()
{
    // Dropping an earlier connection first keeps a repeated success from having each failure
    // handled twice.
    _removeTaskDidCompleteNotification();
    m_failureWatch = connect(m_session.get(), &RestSession::requestFailed, this,
                             &QXRestManager::taskDidCompleteNotification);
}

void QXRestManager::_removeTaskDidCompleteNotification()
{
    if (m_failureWatch)
        disconnect(m_failureWatch);
    m_failureWatch = {};
}

void QXRestManager::taskDidCompleteNotification(const QUrl& url, const SyncError& error)
{
    // A reply with a status shows that the connection works, so it does not lead to a
    // reconnection. Only a 401 from a list or create address stops sync; a 401 for a single object
    // leaves the loops running.
    if (error.httpStatus > 0) {
        if (error.httpStatus == 401 && stopsLoopsOnUnauthorized(url))
            refuseSession();
        return;
    }
    if (isConnectionLoss(error))
        _initReconnectionWithDelay(true);
}

void QXRestManager::refuseSession()
{
    // Several requests under way may each be answered with 401. Each one raises the count, but the
    // signal goes out only for the first, after the loops have stopped.
    const bool first = !m_sessionRefused;
    m_sessionRefused = true;
    ++m_refusalCount;
    // Stopping sets the online flag, which puts the refusal in the status line.
    stopAllLoops();
    if (first)
        Q_EMIT sessionRefused();
}

// ---- Reachability and work offline only ----

void QXRestManager::installReachabilityObserver(NetworkReachability* monitor)
{
    // The former monitor is disconnected first, so reports from two monitors cannot mix. A monitor
    // made here belongs to this object; one passed in stays with its owner.
    removeReachabilityObserver();
    if (!monitor) {
        monitor = new NetworkReachability(this);
        monitor->start();
        if (!monitor->isAvailable())
            qInfo() << "Network reachability is not available: instant sync starts and reconnects without it";
    }
    m_reachability = monitor;
    m_reachabilityConnection = connect(monitor, &NetworkReachability::statusChanged, this,
                                       &QXRestManager::reachabilityChanged);
}

void QXRestManager::removeReachabilityObserver()
{
    if (m_reachabilityConnection)
        disconnect(m_reachabilityConnection);
    m_reachabilityConnection = {};
    m_reachability = nullptr;
}

void QXRestManager::reachabilityChanged(NetworkReachability::Status status)
{
    CrashReporter::leaveBreadcrumb(
        QStringLiteral("QXRestManager:Reachability-> %1").arg(NetworkReachability::statusText(status)));
    if (status == NetworkReachability::Status::NotReachable)
        stopAllLoops();
    // This follows every report, also an unreachable one. If the attempt then fails as a
    // connection loss, the delayed retries begin; a later report starts over with the count at 0.
    _initReconnectionWithDelay(false);
}

void QXRestManager::observeWorkOfflineOnly()
{
    // Calling this again keeps the one existing connection, so a change of the setting is handled
    // once.
    if (m_workOfflineWatch)
        return;
    m_workOfflineWatch = connect(&defaults(), &UserDefaults::valueChanged, this,
                                 [this](const QString& key, const QVariant& oldValue, const QVariant& newValue) {
                                     if (key == kWorkOfflineOnlyKey)
                                         workOfflineOnlyChanged(oldValue, newValue);
                                 });
}

void QXRestManager::workOfflineOnlyChanged(const QVariant& oldValue, const QVariant& newValue)
{
    // A setting that was never stored counts as online. Storing true for the first time stops the
    // loops, while storing false for the first time starts nothing.
    const bool wasOffline = oldValue.isValid() && oldValue.toBool();
    const bool isOffline = newValue.toBool();
    if (isOffline && !wasOffline)
        stopAllLoops();
    else if (!isOffline && wasOffline)
        startAllLoops();
    recomputeStatusMessage();
}

// ---- Change channel ----

QUrl QXRestManager::syncServerAddress() const
{
    const QUrl base = m_session->baseUrl();
    if (base.isEmpty())
        return Utils::syncServerURL();
    // The API base is "<server>/api/v1/".
    QUrl server = base;
    QString path = base.path();
    // This cuts the last 7 characters without comparing them, so the base must end in "api/v1/":
    // "/sync/api/v1/" becomes "/sync/".
    path.chop(QStringLiteral("api/v1/").size());
    server.setPath(path);
    return server;
}

void QXRestManager::_restartSocket()
{
    // A reopening that falls due after sync has stopped ends here.
    if (!m_isOn)
        return;
    const QUrl server = syncServerAddress();
    // The cookies come from the REST session's own jar, so the channel is opened under the same
    // session as the requests.
    m_changeChannel->open(ChangeChannel::addressFor(server), m_session->cookieJar()->cookiesForUrl(server));
}

void QXRestManager::_closeSocket()
{
    m_changeChannel->close();
}

void QXRestManager::processChangeMessage(const QJsonObject& message)
{
    // A message without this field, or with the address of another resource, matches neither
    // branch and is dropped.
    const QString uri = message.value(QStringLiteral("resource_uri")).toString();
    if (uri.contains(QLatin1String("/api/v1/item/"))) {
        if (m_itemLoop)
            m_itemLoop->processItemDictionaryFromWebSocket(message);
    } else if (uri.contains(QLatin1String("/api/v1/project/"))) {
        if (m_projectLoop)
            m_projectLoop->processProjectDictionaryFromWebSocket(message);
    }
}
