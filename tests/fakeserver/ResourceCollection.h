#pragma once

#include "tests/fakeserver/ServerClock.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>

#include <optional>

namespace fakeserver {

// How a collection reads the JSON of its resources.
struct ResourceSchema
{
    QString name;  // "item": resource URIs read "/api/v1/item/<id>/"
    QString idKey; // the key of the server id: "id" for items, "idd" for projects
    // Keys that a PUT replaces: a key of this list that the body lacks is removed, other keys of the
    // stored object (tags, files, followers, ...) stay. Empty: every key except the server's own.
    QStringList writableKeys;
    qint64 firstId = 1;
};

// What the server does with a PUT whose "version_id" is older than the stored one.
enum class StaleVersionPolicy {
    Reject, // refuse with HTTP 409; the object stays as it is
    Accept  // last writer wins: apply it and bump the version
};

// The objects of one resource family with their ids, version ids and timestamps.
// Keys the server owns: the id key, "version_id", "timestamp" (server clock, seconds since 1970),
// "resource_uri", "creator_username" and "edited_by_username". The server gives ids from
// `firstId` on, version 1 to a new object and one more at every change, and stamps every change
// with the server clock.
class ResourceCollection
{
public:
    enum class UpdateStatus { Updated, NotFound, StaleVersion };
    struct UpdateResult
    {
        UpdateStatus status;
        QJsonObject object; // the stored object after the update, or as it stands when refused
    };

    ResourceCollection(ResourceSchema schema, const ServerClock& clock);

    const ResourceSchema& schema() const { return m_schema; }
    QString uriFor(qint64 id) const;
    // The server id of an object, 0 when it has none.
    qint64 idOf(const QJsonObject& object) const;

    // Requests of clients. `editor` is the e-mail of the session's user.
    QJsonObject create(const QJsonObject& body, const QString& editor);
    UpdateResult update(qint64 id, const QJsonObject& body, const QString& editor, StaleVersionPolicy policy);
    bool remove(qint64 id);

    std::optional<QJsonObject> find(qint64 id) const;
    QList<QJsonObject> objects() const;
    int size() const { return int(m_objects.size()); }

    // Test API.
    // Stores the object as given, adding what it lacks: an id, "version_id" 1, "timestamp" now and
    // "resource_uri". Returns the stored form.
    QJsonObject seed(QJsonObject object);
    // A change made on the server (another device): the keys of `changes` replace those of the
    // object (a JSON null removes the key), the version goes up by one, "timestamp" becomes now and
    // "editedByDevice" becomes "fakeserver-other-device" unless `changes` sets it.
    std::optional<QJsonObject> edit(qint64 id, const QJsonObject& changes);
    void clear();
    // The id the next new object gets.
    qint64 nextId() const { return m_nextId; }

    // The objects and the next id, as the fake server's program keeps them between its runs.
    QJsonObject toJson() const;
    void loadJson(const QJsonObject& saved);

private:
    bool isServerKey(const QString& key) const;
    void stamp(QJsonObject& object, qint64 id, qint64 version) const;

    ResourceSchema m_schema;
    const ServerClock& m_clock;
    QMap<qint64, QJsonObject> m_objects;
    qint64 m_nextId;
};

} // namespace fakeserver
