#pragma once

#include "platform/ObjectHandle.h"
#include "sync/LocalEdits.h"
#include "sync/PollingStream.h"
#include "sync/RestSession.h"
#include "sync/ResubmitPool.h"
#include "sync/SyncError.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <list>
#include <optional>

class ObjectContext;
class QXRestManager;

// What the item and the project loop of instant sync share; each adds how its entity is sent,
// polled and fetched singly. Two ticks at least: the send tick (a quarter of the polling interval)
// uploads objects edited here, the fetch tick (the interval) polls the entity's list; a loop may
// add fixed ticks of its own. Besides the ticks the loop holds objects back from sending, fetches
// singly, a few at each fetch tick, the refused objects a stream moved on past, keeps the fields
// the user changed here and catches up after an edit with what another device changed meanwhile,
// and tells the views which objects changed by their object URIs.
template <class Entity>
class UpdaterLoop : public QObject
{
public:
    using ObjectCallback = std::function<void(Entity*)>;
    // Refused objects a stream moved on past are fetched singly, a few at each fetch tick.
    static constexpr int kRefusedFetchesPerTick = 5;

    ~UpdaterLoop() override;

    QXRestManager& manager() const { return m_manager; }

    // ---- Ticks ----
    // 0 does not start the loop; a loop already running at that interval keeps running.
    void startLoopWithInterval(unsigned seconds);
    void stopLoop();
    bool isEnding() const { return m_isEnding; }
    bool isRunning() const { return m_fetchTick.timer.isActive(); }
    qint64 currentInterval() const { return m_currentInterval; }
    int sendTimerIntervalMs() const { return m_sendTick.timer.interval(); }
    int fetchTimerIntervalMs() const { return m_fetchTick.timer.interval(); }
    // The tick's work at once, if the loop runs.
    void fireSend() { m_sendTick.fire(); }
    void fireFetch() { m_fetchTick.fire(); }

    // ---- Holding back ----
    void blockSync(Entity* object);
    void unblockSync(Entity* object);
    bool isBlocked(Entity* object) const { return object && m_blocked.contains(object); }
    QSet<ObjectHandle<Entity>>& objectsBeingSent() { return m_objectsBeingSent; }
    ResubmitPool& resubmitPool() { return m_resubmitPool; }
    const QSet<qint64>& refusedToFetch() const { return m_refusedToFetch; }

    // ---- Edits made here ----
    LocalEdits<Entity>& localEdits() { return m_localEdits; }
    // After an edit ends: the objects whose newer server version was refused during the edit, and
    // that nobody edits now, are fetched again and held back from sending until it is merged.
    void catchUpAfterEditing();

    // Posts a notification with the objects' URIs under the loop's user information key.
    void sendNotification(const QString& name, const QList<Entity*>& objects);

protected:
    // A timer, its period for a polling interval in seconds, and its work, told whether it was asked
    // for at once (a start of the loop, a direct fire) rather than by the timer.
    struct Tick
    {
        QTimer timer;
        std::function<int(qint64 intervalSeconds)> periodMs;
        std::function<void(bool atOnce)> work;

        void fire()
        {
            if (timer.isActive())
                work(true);
        }
    };

    // `pollingInterval` is the stored one (none or 0: 5 s); `objectIDsKey` names the URIs in notifications.
    UpdaterLoop(QXRestManager& manager, std::optional<qint64> pollingInterval, QString objectIDsKey);

    virtual void sendModified() = 0;
    // `atOnce`: see PollingStream::fetchAtOnce.
    virtual void pollModified(bool atOnce) = 0;
    // Fetches the object of that server id and merges it.
    virtual void fetchOne(qint64 serverID, ObjectCallback success, SyncFailure failure) = 0;
    // Tells the views of an object merged after an edit ended, as a poll would.
    virtual void announceCaughtUp(Entity* merged) = 0;

    // A tick with a period of its own, started and fired after the send and fetch ticks.
    Tick& addFixedTick(int periodMs, std::function<void(bool atOnce)> work);
    Tick& fetchTick() { return m_fetchTick; }
    // The settings every stream of a loop shares added to the entity's: a complete page posts
    // `loopedNotification`, objects left behind wait in refusedToFetch(), `tick` fires the stream.
    PollingStream::Settings withLoopSettings(PollingStream::Settings settings, const QString& loopedNotification,
                                             Tick& tick);
    void fetchRefused();
    // Reads an object the change channel brought into a scratch child of the main context and
    // hands it, with the main context, to `merge` inside the merge bracket; false when none was read.
    bool mergeFromChangeChannel(const QJsonObject& json,
                                const std::function<void(Entity* server, ObjectContext* context)>& merge);
    // GETs a list of the entity's objects and hands `merge` the reply with the main context;
    // nothing once the store is gone.
    void fetchReply(const QString& resource, const QueryParameters& parameters,
                    std::function<void(const QJsonObject& reply, ObjectContext* context)> merge,
                    RestSession::Failure failure);
    void refusedObjectTaken(qint64 serverID) { m_refusedToFetch.remove(serverID); }
    // A request's failure handed on to `failure`, left in the breadcrumbs; a refused login becomes
    // `unauthorizedAs` when given.
    RestSession::Failure handOnFailure(SyncFailure failure,
                                       std::optional<SyncError::Code> unauthorizedAs = std::nullopt) const;

private:
    Tick& addTick(std::function<int(qint64)> periodMs, std::function<void(bool atOnce)> work);

    QXRestManager& m_manager;
    const QString m_objectIDsKey;
    qint64 m_currentInterval = 5;
    bool m_isEnding = false;
    std::list<Tick> m_ticks; // in the order they start and fire
    Tick& m_sendTick;
    Tick& m_fetchTick;
    QSet<ObjectHandle<Entity>> m_objectsBeingSent;
    QSet<ObjectHandle<Entity>> m_blocked;
    ResubmitPool m_resubmitPool;
    LocalEdits<Entity> m_localEdits;
    QSet<qint64> m_refusedToFetch;
    QSet<qint64> m_refusedInFlight;
};
