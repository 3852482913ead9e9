#pragma once

#include "sync/MetaPaginator.h"
#include "sync/RestSession.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class ManagedObject;
class QObject;
class QXRestManager;

// One polling stream of instant sync: it asks a list resource for everything whose timestamp is at
// or after the stream's polling date, ordered by timestamp, one page at a time, and moves the
// polling date forward as complete pages come in. A page is complete when every object on it was
// taken by the merge; an incomplete page is asked for again at the next tick, and after
// kMaxIncompleteRepeats repeats the stream moves on and hands the refused objects over to be
// fetched singly later. The item, inbox and project streams all page this way.
class PollingStream
{
public:
    // What the merge of one page did.
    struct Page
    {
        int objectCount = 0;
        int takenCount = 0;
        QList<ManagedObject*> changed;  // the local objects the taken merges returned
        QList<qint64> refusedServerIDs; // server ids of the objects that were not taken
        bool isComplete() const { return takenCount >= objectCount; }
    };

    struct Settings
    {
        QString resource;                // "item/"
        QString limit;                   // "1000"
        QueryParameters leadingParameters; // before "order_by" ("returnfollowers" = "1")
        int pollingDateAttribute = -1;   // the InstantSyncStatus attribute of the polling date
        QString startedNotification;
        QString failedNotification;
        const QObject* sender = nullptr; // of the notifications
        std::function<bool()> isEnding;
        // Reads the reply's "objects" into a scratch context and merges them, in reply order.
        std::function<Page(const QJsonObject& reply)> mergePage;
        // A complete page: post the looped notification for its changed objects.
        std::function<void(const Page& page)> pageCompleted;
        // The stream moved on past objects it could not take.
        std::function<void(const QList<qint64>& serverIDs)> refusedObjectsLeftBehind;
        // Runs the fetch tick at once through the stream's timer.
        std::function<void()> fire;
    };

    static constexpr int kMaxIncompleteRepeats = 3;

    PollingStream(QXRestManager& manager, Settings settings);

    // The fetch tick: skipped while a fetch is in flight.
    void tick();
    // A fetch asked for at once (a start of the loop, among them the change channel's opening, or a
    // direct fire). While a fetch is in flight it follows as soon as that one is back: the one in
    // flight may have been answered before the server's latest changes, and the change channel
    // brings none that were made before it opened.
    void fetchAtOnce();
    // Offset and stored total count back to 0.
    void resetPaging();

    bool isLoading() const { return m_loading; }
    // Every fetch of every stream draws the next number. A stream has caught up with the server
    // as it stood at some moment once a pass of it that ends on a fetch drawn after that moment
    // has come back complete.
    static quint64 lastFetchNumber() { return s_lastFetchNumber; }
    quint64 caughtUpFetchNumber() const { return m_caughtUpFetchNumber; }
    quint64 offset() const { return m_offset; }
    quint64 totalCount() const { return m_totalCount; }
    const MetaPaginator& paginator() const { return m_paginator; }
    QDateTime pollingDate();

    // "yyyy-MM-dd HH:mm:ss.SSSSSS-00:00" in UTC.
    static QString pollingDateText(const QDateTime& date);
    // The date of seconds since 1970, to the millisecond the store keeps (never later than given).
    static QDateTime dateFromSeconds(double secondsSince1970);

private:
    void handleReply(const QJsonDocument& reply, quint64 fetchNumber);
    // Merges the page and moves the paging state on; true when the next page is due at once.
    bool takePage(const QJsonObject& reply, quint64 fetchNumber);
    void handleFailure();
    bool stopped() const;
    // Counts the repeats of an incomplete page; true when the stream should move on past it.
    bool giveUpIncompletePage();

    QXRestManager& m_manager;
    Settings m_settings;
    MetaPaginator m_paginator;
    quint64 m_offset = 0;
    quint64 m_totalCount = 0;
    bool m_loading = false;
    bool m_fetchWhenBack = false;
    quint64 m_caughtUpFetchNumber = 0;
    static inline quint64 s_lastFetchNumber = 0;
    int m_incompleteRepeats = 0;
    QDateTime m_incompletePageDate;
    quint64 m_incompletePageOffset = 0;
};
