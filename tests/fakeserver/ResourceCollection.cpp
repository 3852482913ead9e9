/*
 * Stores JSON objects by id and plays the server's part in their life: giving ids, counting
 * versions and stamping times. Client requests go through create() and update(), which ignore the
 * server's keys in a body, while seed() and edit() let a test write past that filter. Methods work
 * on a copy of the object, put it back in the map and return the stored form. m_nextId does not go
 * down except in loadJson(), so a removed id is not given out again.
 */
#include "tests/fakeserver/ResourceCollection.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QVariant>

namespace fakeserver {

namespace {

const QString kVersion = QStringLiteral("version_id");
const QString kTimestamp = QStringLiteral("timestamp");
const QString kResourceUri = QStringLiteral("resource_uri");
const QString kCreator = QStringLiteral("creator_username");
const QString kEditor = QStringLiteral("edited_by_username");
const QString kEditedByDevice = QStringLiteral("editedByDevice");

qint64 integerOf(const QJsonValue& value)
{
    return value.toVariant().toLongLong(); // numbers, and texts of digits
}

} // namespace

// m_nextId reads the member m_schema, since the parameter has been moved from; this relies on
// m_schema being declared first. The clock is kept by reference and must outlive the collection.
ResourceCollection::ResourceCollection(ResourceSchema schema, const ServerClock& clock)
    : m_schema(std::move(schema)), m_clock(clock), m_nextId(m_schema.firstId)
{
}

QString ResourceCollection::uriFor(qint64 id) const
{
    return QStringLiteral("/api/v1/%1/%2/").arg(m_schema.name).arg(id);
}

qint64 ResourceCollection::idOf(const QJsonObject& object) const
{
    return integerOf(object.value(m_schema.idKey));
}

// "editedByDevice" is not among these keys, so clients may write it.
bool ResourceCollection::isServerKey(const QString& key) const
{
    return key == m_schema.idKey || key == kVersion || key == kTimestamp || key == kResourceUri || key == kCreator
        || key == kEditor;
}

// Changes only the object passed in; the caller still has to store it.
void ResourceCollection::stamp(QJsonObject& object, qint64 id, qint64 version) const
{
    object.insert(m_schema.idKey, id);
    object.insert(kVersion, version);
    object.insert(kTimestamp, m_clock.now());
    object.insert(kResourceUri, uriFor(id));
}

QJsonObject ResourceCollection::create(const QJsonObject& body, const QString& editor)
{
    QJsonObject object;
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (!isServerKey(it.key()))
            object.insert(it.key(), it.value());
    }
    const qint64 id = m_nextId++;
    stamp(object, id, 1);
    if (!editor.isEmpty()) {
        object.insert(kCreator, editor);
        object.insert(kEditor, editor);
    }
    m_objects.insert(id, object);
    return object;
}

// Checks first, then changes a copy, so a refused update leaves the stored object untouched.
ResourceCollection::UpdateResult ResourceCollection::update(qint64 id, const QJsonObject& body, const QString& editor,
                                                            StaleVersionPolicy policy)
{
    const auto found = m_objects.find(id);
    if (found == m_objects.end())
        return {UpdateStatus::NotFound, {}};
    QJsonObject object = found.value();
    const qint64 storedVersion = integerOf(object.value(kVersion));
    const QJsonValue sentVersion = body.value(kVersion);
    // A body without a version asks for no check.
    const bool stale = !sentVersion.isUndefined() && !sentVersion.isNull() && integerOf(sentVersion) < storedVersion;
    // With version 5 stored, a body with 4 is stale, while 5, 6 or no version passes. Under Accept
    // the stale body is applied too.
    if (stale && policy == StaleVersionPolicy::Reject)
        return {UpdateStatus::StaleVersion, object};

    const auto replaces = [this](const QString& key) {
        return !isServerKey(key) && (m_schema.writableKeys.isEmpty() || m_schema.writableKeys.contains(key));
    };
    // Removing first is what makes a missing key disappear. With "name" and "notes" writable, a
    // stored {name, notes, tags} and a body {name} leave the new name and the old tags. keys()
    // returns a separate list, so removing inside the loop is fine.
    for (const QString& key : object.keys()) {
        if (replaces(key))
            object.remove(key);
    }
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (replaces(it.key()))
            object.insert(it.key(), it.value());
    }
    // Counts from the stored version, not the sent one, so the number rises by exactly one even
    // after a stale body is accepted.
    stamp(object, id, storedVersion + 1);
    if (!editor.isEmpty())
        object.insert(kEditor, editor);
    found.value() = object;
    return {UpdateStatus::Updated, object};
}

bool ResourceCollection::remove(qint64 id)
{
    return m_objects.remove(id) > 0;
}

std::optional<QJsonObject> ResourceCollection::find(qint64 id) const
{
    const auto found = m_objects.constFind(id);
    if (found == m_objects.constEnd())
        return std::nullopt;
    return found.value();
}

// In ascending order of id, which is the order of the map.
QList<QJsonObject> ResourceCollection::objects() const
{
    return m_objects.values();
}

// Replaces an object that has the same id.
QJsonObject ResourceCollection::seed(QJsonObject object)
{
    qint64 id = idOf(object);
    if (id <= 0)
        id = m_nextId;
    // Keeps the counter above every id stored: with the next id at 1001, seeding 1500 moves it to
    // 1501, and seeding 1200 afterwards leaves it there.
    m_nextId = std::max(m_nextId, id + 1);
    object.insert(m_schema.idKey, id);
    if (!object.contains(kVersion))
        object.insert(kVersion, 1);
    if (!object.contains(kTimestamp))
        object.insert(kTimestamp, m_clock.now());
    object.insert(kResourceUri, uriFor(id));
    m_objects.insert(id, object);
    return object;
}

std::optional<QJsonObject> ResourceCollection::edit(qint64 id, const QJsonObject& changes)
{
    const auto found = m_objects.find(id);
    if (found == m_objects.end())
        return std::nullopt;
    QJsonObject object = found.value();
    const qint64 version = integerOf(object.value(kVersion));
    // Inserted before the loop so that a value in `changes` wins.
    object.insert(kEditedByDevice, QStringLiteral("fakeserver-other-device"));
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            object.remove(it.key());
        else
            object.insert(it.key(), it.value());
    }
    // Stamped after the loop, so an id, version, time or URI in `changes` has no effect: version 3
    // becomes 4 even if `changes` says 9.
    stamp(object, id, version + 1);
    found.value() = object;
    return object;
}

// The id counter stays, so objects created afterwards do not reuse earlier ids.
void ResourceCollection::clear()
{
    m_objects.clear();
}

QJsonObject ResourceCollection::toJson() const
{
    QJsonArray objects;
    for (const QJsonObject& object : m_objects)
        objects.append(object);
    return QJsonObject{{QStringLiteral("next_id"), m_nextId}, {QStringLiteral("objects"), objects}};
}

void ResourceCollection::loadJson(const QJsonObject& saved)
{
    m_objects.clear();
    // Starts again from the schema, then seed() raises the counter past each loaded id. A saved
    // "next_id" can only raise it further: with 1004 the highest id and 1008 saved, the next is
    // 1008; a missing one reads as 0 and changes nothing.
    m_nextId = m_schema.firstId;
    for (const QJsonValue& object : saved.value(QStringLiteral("objects")).toArray())
        seed(object.toObject());
    // Ids of deleted objects are not given out again.
    m_nextId = std::max(m_nextId, integerOf(saved.value(QStringLiteral("next_id"))));
}

} // namespace fakeserver
