/*
 * Drives the periodic sync of one entity type through ticks, each a timer with its work: one sends
 * local changes, one polls the server, and more can be added. Starting the loop starts every timer
 * and fires each tick; stopping it halts the timers and raises a flag the polling streams read
 * through their settings. Server ids a poll had to leave behind are collected and fetched singly
 * later, and an edit begun on an outdated version is held until the newer one has been fetched.
 */
#include "sync/UpdaterLoop.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/CrashReporter.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "sync/QXRestManager.h"

#include "sync/ItemJSON.h"
#include "sync/ProjectJSON.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QPointer>

namespace {

// How each entity reads from the wire.
template <class Entity> struct WireFormat;
template <> struct WireFormat<TODOItem>
{
    using Reader = ItemJSON;
};
template <> struct WireFormat<TODOList>
{
    using Reader = ProjectJSON;
};

} // namespace

// A missing or zero interval becomes 5 seconds, which gives a send period of 1250 ms and a fetch
// period of 5000 ms. addTick() already runs in this initializer list, so m_ticks must be declared
// before both tick members.
template <class Entity>
UpdaterLoop<Entity>::UpdaterLoop(QXRestManager& manager, std::optional<qint64> pollingInterval, QString objectIDsKey)
    : m_manager(manager),
      m_objectIDsKey(std::move(objectIDsKey)),
      m_currentInterval(pollingInterval && *pollingInterval != 0 ? *pollingInterval : 5),
      m_sendTick(addTick([](qint64 seconds) { return int(seconds * 1000 / 4); }, [this](bool) { sendModified(); })),
      m_fetchTick(addTick([](qint64 seconds) { return int(seconds * 1000); },
                          [this](bool atOnce) { pollModified(atOnce); })),
      m_resubmitPool(manager.clock())
{
}

template <class Entity> UpdaterLoop<Entity>::~UpdaterLoop() = default;

template <class Entity>
typename UpdaterLoop<Entity>::Tick& UpdaterLoop<Entity>::addTick(std::function<int(qint64)> periodMs,
                                                                  std::function<void(bool atOnce)> work)
{
    // The timer's callback and the callers keep references to this element, so m_ticks must not
    // move its elements when it grows.
    Tick& tick = m_ticks.emplace_back();
    tick.periodMs = std::move(periodMs);
    tick.work = std::move(work);
    connect(&tick.timer, &QTimer::timeout, this, [&tick] { tick.work(false); });
    return tick;
}

template <class Entity>
typename UpdaterLoop<Entity>::Tick& UpdaterLoop<Entity>::addFixedTick(int periodMs,
                                                                       std::function<void(bool atOnce)> work)
{
    // The period ignores the interval, so a restart with another interval leaves it unchanged.
    return addTick([periodMs](qint64) { return periodMs; }, std::move(work));
}

// ---- Ticks ----

template <class Entity> void UpdaterLoop<Entity>::startLoopWithInterval(unsigned seconds)
{
    // Zero changes nothing: a running loop goes on, a stopped one stays stopped.
    if (seconds == 0)
        return;
    // Restarting with the same interval would reset the timers and fire every tick an extra time.
    if (m_fetchTick.timer.isActive() && qint64(seconds) == m_currentInterval)
        return;
    m_isEnding = false;
    m_currentInterval = seconds;
    for (Tick& tick : m_ticks)
        tick.timer.start(tick.periodMs(m_currentInterval));
    // A second pass, so that every timer already runs when the first tick does its work.
    for (Tick& tick : m_ticks)
        tick.fire();
}

template <class Entity> void UpdaterLoop<Entity>::stopLoop()
{
    // Requests already sent are not cancelled here; streams learn of the stop by asking isEnding.
    m_isEnding = true;
    for (Tick& tick : m_ticks)
        tick.timer.stop();
}

// ---- Polling ----

template <class Entity>
PollingStream::Settings UpdaterLoop<Entity>::withLoopSettings(PollingStream::Settings settings,
                                                              const QString& loopedNotification, Tick& tick)
{
    // These assignments replace whatever the caller had set in the same fields. The callbacks
    // capture the loop and the tick by address, so both must outlive the stream's use of them.
    settings.sender = this;
    settings.isEnding = [this] { return m_isEnding; };
    settings.pageCompleted = [this, loopedNotification](const PollingStream::Page& page) {
        // The cast is unchecked: the stream must deliver only objects of this loop's entity type.
        QList<Entity*> changed;
        for (ManagedObject* object : page.changed)
            changed.append(static_cast<Entity*>(object));
        if (!changed.isEmpty())
            sendNotification(loopedNotification, changed);
    };
    settings.refusedObjectsLeftBehind = [this](const QList<qint64>& serverIDs) {
        for (qint64 serverID : serverIDs)
            if (serverID > 0)
                m_refusedToFetch.insert(serverID);
    };
    settings.fire = [&tick] { tick.fire(); };
    return settings;
}

template <class Entity> void UpdaterLoop<Entity>::fetchRefused()
{
    if (m_refusedToFetch.isEmpty() || !m_manager.canInstantSync())
        return;
    int started = 0;
    // Iterates over a copy, because the callbacks below remove ids from the set.
    const QList<qint64> serverIDs(m_refusedToFetch.begin(), m_refusedToFetch.end());
    for (qint64 serverID : serverIDs) {
        if (started >= kRefusedFetchesPerTick)
            break;
        // Ids already in flight do not count toward the limit, so they cannot crowd out the
        // waiting ones.
        if (m_refusedInFlight.contains(serverID))
            continue;
        // Wait until the reason of the refusal is gone; the send's own reply may settle it first.
        Entity* local = Entity::findWithID(serverID, m_manager.managedContext());
        // An id with no local object has nothing to wait for and is fetched straight away.
        if (local && (m_objectsBeingSent.contains(local) || m_manager.isObjectBeingEditing(local) || local->edited_since()))
            continue;
        ++started;
        m_refusedInFlight.insert(serverID);
        fetchOne(
            serverID,
            [this, serverID](Entity*) {
                m_refusedInFlight.remove(serverID);
                m_refusedToFetch.remove(serverID);
            },
            [this, serverID](const std::optional<SyncError>& error) {
                // After other failures the id stays in m_refusedToFetch, so a later call tries it
                // again.
                m_refusedInFlight.remove(serverID);
                // An object the server no longer has is not asked for again.
                if (error && error->isNetworkError() && error->httpStatus == 404)
                    m_refusedToFetch.remove(serverID);
            });
    }
}

template <class Entity> void UpdaterLoop<Entity>::catchUpAfterEditing()
{
    const QList<Entity*> stale =
        m_localEdits.takeStale([this](Entity* object) { return m_manager.isObjectBeingEditing(object); });
    for (Entity* object : stale) {
        if (!object->isValidUniID())
            continue;
        // The edit is not sent with the version it began on: the newer version is merged first
        // and the edit goes on top of it.
        blockSync(object);
        // The object may be gone by the time the reply arrives, so the callbacks hold a handle and
        // test it.
        const ObjectHandle<Entity> handle(object);
        // Must run on success and on failure alike, or the object would stay blocked. The send is
        // fired only if an edit is still pending.
        auto release = [this, handle] {
            unblockSync(handle);
            if (handle && handle->edited_since() != 0)
                fireSend();
        };
        fetchOne(
            object->uniID(),
            [this, release](Entity* merged) {
                if (merged)
                    announceCaughtUp(merged);
                release();
            },
            [release](const std::optional<SyncError>&) { release(); });
    }
}

template <class Entity>
bool UpdaterLoop<Entity>::mergeFromChangeChannel(const QJsonObject& json,
                                                 const std::function<void(Entity*, ObjectContext*)>& merge)
{
    ObjectContext* context = m_manager.managedContext();
    if (!context)
        return false;
    // The server's version is read into a scratch context that ends with this function, so merge
    // must copy what it needs and not keep the pointer.
    ObjectContext scratch(context);
    Entity* server = WireFormat<Entity>::Reader::readOne(json, &scratch);
    if (!server)
        return false;
    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] { merge(server, context); });
    // True means the JSON could be read, not that the merge changed anything.
    return true;
}

template <class Entity>
void UpdaterLoop<Entity>::fetchReply(const QString& resource, const QueryParameters& parameters,
                                     std::function<void(const QJsonObject&, ObjectContext*)> merge,
                                     RestSession::Failure failure)
{
    // If the context is destroyed before the reply arrives, the reply is dropped and neither merge
    // nor failure is called.
    QPointer<ObjectContext> context = m_manager.managedContext();
    m_manager.manager().GET(
        resource, parameters,
        [context, merge = std::move(merge)](const QJsonDocument& reply) {
            if (context)
                merge(reply.object(), context.data());
        },
        std::move(failure));
}

template <class Entity>
RestSession::Failure UpdaterLoop<Entity>::handOnFailure(SyncFailure failure,
                                                        std::optional<SyncError::Code> unauthorizedAs) const
{
    // The breadcrumb names the entity's loop (its class), as each loop once wrote it itself.
    const QString loopName = QString::fromLatin1(metaObject()->className());
    // Captures the name rather than the loop, so it can still run after the loop is gone. The
    // breadcrumb is left even when there is no callback.
    return [loopName, failure = std::move(failure), unauthorizedAs](const SyncError& error) {
        QX_BREADCRUMB(QStringLiteral("%1: %2").arg(loopName, error.description));
        if (!failure)
            return;
        // A 401 becomes the program's own error only if the caller named a code for it; any other
        // error passes unchanged.
        failure(unauthorizedAs && error.httpStatus == 401 ? SyncError::unauthorized(*unauthorizedAs) : error);
    };
}

// ---- Holding back and notifications ----

template <class Entity> void UpdaterLoop<Entity>::blockSync(Entity* object)
{
    // Blocks are not counted: one unblockSync() lifts them however often the object was blocked.
    if (object)
        m_blocked.insert(object);
}

template <class Entity> void UpdaterLoop<Entity>::unblockSync(Entity* object)
{
    if (object)
        m_blocked.remove(object);
}

template <class Entity>
void UpdaterLoop<Entity>::sendNotification(const QString& name, const QList<Entity*>& objects)
{
    if (objects.isEmpty())
        return;
    QVariantMap userInfo;
    // Only the first object is tested, so the list should come from one context. Without a context
    // the notification still goes out, but with no URIs.
    if (objects.first()->context()) {
        // Object URIs of this store stay valid for the whole run, also for objects not saved yet.
        QStringList uris;
        uris.reserve(objects.size());
        for (Entity* object : objects)
            uris.append(object->objectID().toString());
        userInfo.insert(m_objectIDsKey, uris);
    }
    NotificationCenter::defaultCenter().post(name, this, userInfo);
}

// The member templates are defined in this source file, so another entity type needs its own line
// here as well as a WireFormat specialization.
template class UpdaterLoop<TODOItem>;
template class UpdaterLoop<TODOList>;
