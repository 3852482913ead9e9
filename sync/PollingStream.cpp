/*
 * Polls a list resource from a stored date onwards. tick sends one request, handleReply takes the
 * answer, and takePage merges it and then moves either the date or the offset. When more is due,
 * the fire callback asks for it at once. m_loading keeps a stream to one request at a time. The
 * date is kept in InstantSyncStatus, while offset and total count live in the stream and are
 * dropped on a stop or failure.
 */
#include "sync/PollingStream.h"

#include "model/InstantSyncStatus.h"
#include "platform/NotificationCenter.h"
#include "sync/QXRestManager.h"

#include <QJsonObject>

#include <cmath>
#include <utility>

PollingStream::PollingStream(QXRestManager& manager, Settings settings)
    : m_manager(manager), m_settings(std::move(settings))
{
}

QString PollingStream::pollingDateText(const QDateTime& date)
{
    // The store keeps milliseconds; the server reads microseconds.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("000-00:00");
}

QDateTime PollingStream::dateFromSeconds(double secondsSince1970)
{
    // Rounding down keeps the "timestamp__gte" query from starting after the given moment: 12.3456
    // seconds becomes 12345 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(secondsSince1970 * 1000.0)), Qt::UTC);
}

QDateTime PollingStream::pollingDate()
{
    InstantSyncStatus* status = m_manager.getInstantSyncStatus();
    return status ? status->dateAt(m_settings.pollingDateAttribute) : QDateTime();
}

void PollingStream::resetPaging()
{
    m_offset = 0;
    m_totalCount = 0;
}

bool PollingStream::stopped() const
{
    return !m_manager.canInstantSync() || (m_settings.isEnding && m_settings.isEnding());
}

void PollingStream::tick()
{
    if (stopped()) {
        resetPaging();
        return;
    }
    if (!m_manager.getServerDate().isValid() || m_loading)
        return;
    // A stream without a polling date sends nothing until one has been set.
    const QDateTime since = pollingDate();
    if (!since.isValid())
        return;

    QueryParameters parameters = m_settings.leadingParameters;
    parameters.append({QStringLiteral("order_by"), QStringLiteral("timestamp")});
    parameters.append({QStringLiteral("timestamp__gte"), pollingDateText(since)});
    parameters.append({QStringLiteral("limit"), m_settings.limit});
    if (m_offset != 0)
        parameters.append({QStringLiteral("offset"), QString::number(m_offset)});

    // Drawn before the request goes out and handed to its reply, so caughtUpFetchNumber can be
    // compared with a number noted at some earlier moment.
    const quint64 fetchNumber = ++s_lastFetchNumber;
    m_manager.manager().GET(
        m_settings.resource, parameters,
        [this, fetchNumber](const QJsonDocument& reply) { handleReply(reply, fetchNumber); },
        [this](const SyncError&) { handleFailure(); });
    m_loading = true;
    NotificationCenter::defaultCenter().post(m_settings.startedNotification, m_settings.sender);
}

void PollingStream::fetchAtOnce()
{
    // A stopped stream falls through to tick, which resets the paging.
    if (m_loading && !stopped()) {
        m_fetchWhenBack = true;
        return;
    }
    tick();
}

void PollingStream::handleFailure()
{
    m_loading = false;
    // A failed fetch is not followed at once: the next tick asks again.
    m_fetchWhenBack = false;
    resetPaging();
    if (!(m_settings.isEnding && m_settings.isEnding()))
        NotificationCenter::defaultCenter().post(m_settings.failedNotification, m_settings.sender);
}

bool PollingStream::giveUpIncompletePage()
{
    const QDateTime date = pollingDate();
    // Date and offset together identify the page. The first three incomplete replies return false
    // and the fourth returns true, with the count back at 0 for the next page.
    if (m_incompleteRepeats > 0 && date == m_incompletePageDate && m_offset == m_incompletePageOffset) {
        ++m_incompleteRepeats;
    } else {
        m_incompleteRepeats = 1;
        m_incompletePageDate = date;
        m_incompletePageOffset = m_offset;
    }
    if (m_incompleteRepeats <= kMaxIncompleteRepeats)
        return false;
    m_incompleteRepeats = 0;
    return true;
}

void PollingStream::handleReply(const QJsonDocument& reply, quint64 fetchNumber)
{
    m_loading = false;
    // Cleared before the reply is looked at, so a request made during the flight leads to one
    // further fetch at most.
    const bool askedMeanwhile = std::exchange(m_fetchWhenBack, false);
    if (stopped()) {
        resetPaging();
        return;
    }
    if (!reply.isObject()) {
        handleFailure();
        return;
    }
    const bool nextPageDue = takePage(reply.object(), fetchNumber);
    if ((nextPageDue || askedMeanwhile) && m_settings.fire)
        m_settings.fire();
}

bool PollingStream::takePage(const QJsonObject& object, quint64 fetchNumber)
{
    const MetaPaginator meta = MetaPaginator::fromReply(object);
    m_paginator.copyFromPaginator(&meta);

    // Merging comes before any move of date or offset, so returning early below leaves both in
    // place and the next tick asks for the same page.
    const Page page = m_settings.mergePage(object);
    if (!page.isComplete()) {
        // The page is asked for again at the next tick, up to a bound; then the stream moves on
        // and the refused objects are fetched singly later.
        if (!giveUpIncompletePage())
            return false;
        if (m_settings.refusedObjectsLeftBehind)
            m_settings.refusedObjectsLeftBehind(page.refusedServerIDs);
    } else {
        m_incompleteRepeats = 0;
    }
    // Also reached for an incomplete page that was given up, so its taken objects are still
    // announced.
    if (m_settings.pageCompleted)
        m_settings.pageCompleted(page);

    const QDateTime since = pollingDate();
    const QDateTime requested = dateFromSeconds(meta.secondsLastModification.value_or(0));
    // Without a polling date the difference is NaN, every comparison below is false, and neither
    // date nor offset moves.
    const double difference = since.isValid() ? since.msecsTo(requested) / 1000.0 : std::nan("");
    QDateTime newPollingDate = since;
    bool refetch = false;
    if (difference > 0) {
        newPollingDate = requested;
        resetPaging();
        refetch = meta.hasNext();
    } else if (difference == 0 && meta.hasNext()) {
        // The date stands still while more objects follow, so the offset moves instead. With limit
        // 1000 and a total of 2500 it goes to 1000 and then 2000; the last page has no next and
        // ends in the branch below.
        if (m_totalCount == 0) {
            m_totalCount = meta.totalCountValue();
            m_offset = meta.offsetValue() + meta.limitValue();
        } else if (m_totalCount == meta.totalCountValue()) {
            m_offset = meta.offsetValue() + meta.limitValue();
        } else {
            resetPaging(); // the result changed while paging: start again at offset 0
        }
        refetch = true;
    } else if (difference == 0) {
        // The query includes its start date, so staying on it would bring the same objects at
        // every tick.
        newPollingDate = requested.addSecs(1);
        resetPaging();
    }

    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
        InstantSyncStatus* status = m_manager.getInstantSyncStatus();
        if (!status)
            return;
        // A reply without a requested time says nothing about when the server was last asked.
        if (meta.secondsLastModification)
            status->setLastServerPollingDate(requested);
        status->setDateAt(m_settings.pollingDateAttribute, newPollingDate);
    });

    // A page that was given up does not count as caught up, even when nothing follows it.
    if (page.isComplete() && !refetch)
        m_caughtUpFetchNumber = fetchNumber;
    return refetch;
}
