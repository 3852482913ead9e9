/*
 * Serves reminders that have no store of their own: each is a JSON object inside its item.
 * handle() picks the resource by the shape of the path, and create() and update() both end in
 * store(), which writes the reminder back into a copy of the item and puts that copy in the item
 * collection. Looking a reminder up by its id therefore means searching the items.
 */
#include "tests/fakeserver/ReminderHandler.h"

#include "tests/fakeserver/CollectionReplies.h"

namespace fakeserver {

namespace {

const QString kReminder = QStringLiteral("reminder");
const QString kId = QStringLiteral("id");
const QString kItem = QStringLiteral("item");

// Yields 0 for an item without a reminder, because each step of the chain then gives an empty
// value.
qint64 reminderIdOf(const QJsonObject& item)
{
    return item.value(kReminder).toObject().value(kId).toVariant().toLongLong();
}

} // namespace

ReminderHandler::ReminderHandler(FakeServerState& state) : m_state(state) {}

std::optional<FakeReply> ReminderHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    // This path starts with "item", so it has to be tested before the check below turns away
    // everything that does not start with "reminder".
    if (segments.size() == 3 && segments.at(0) == QLatin1String("item") && segments.at(2) == kReminder) {
        if (request.method != "GET")
            return FakeReply::error(405, QStringLiteral("item/<id>/reminder/ takes GET"));
        const std::optional<qint64> id = CollectionReplies::idFromSegment(segments.at(1));
        const std::optional<QJsonObject> item = id ? m_state.items.find(*id) : std::nullopt;
        if (!item || !item->value(kReminder).isObject())
            return FakeReply::error(404, QStringLiteral("no reminder of item %1").arg(segments.at(1)));
        return FakeReply::json(200, item->value(kReminder).toObject());
    }
    // value(0) gives an empty string for an empty list, where at(0) would be out of range.
    if (segments.value(0) != kReminder)
        return std::nullopt;
    if (segments.size() == 1) {
        if (request.method != "POST")
            return FakeReply::error(405, QStringLiteral("reminder/ takes POST"));
        return create(request);
    }
    // at(1) is in range here: the first segment is "reminder" and a single segment has been dealt
    // with above.
    const std::optional<qint64> id = CollectionReplies::idFromSegment(segments.at(1));
    if (segments.size() != 2 || !id)
        return FakeReply::error(404, QStringLiteral("no such reminder resource"));
    if (request.method == "PUT")
        return update(request, *id);
    if (request.method != "GET")
        return FakeReply::error(405, QStringLiteral("reminder/<id>/ takes GET and PUT"));
    const std::optional<QJsonObject> item = itemWithReminder(*id);
    if (!item)
        return FakeReply::error(404, QStringLiteral("no reminder %1").arg(*id));
    return FakeReply::json(200, item->value(kReminder).toObject());
}

std::optional<QJsonObject> ReminderHandler::itemWithReminder(qint64 reminderId) const
{
    for (const QJsonObject& item : m_state.items.objects())
        if (reminderIdOf(item) == reminderId)
            return item;
    return std::nullopt;
}

// Takes both objects by value and changes the copies; the collection sees nothing until seed().
// The id must already be in the reminder, since its URI is built from it.
QJsonObject ReminderHandler::store(QJsonObject item, QJsonObject reminder)
{
    const qint64 id = reminder.value(kId).toVariant().toLongLong();
    reminder.insert(QStringLiteral("timestamp"), m_state.clock.now());
    reminder.insert(QStringLiteral("resource_uri"), QStringLiteral("/api/v1/reminder/%1/").arg(id));
    reminder.insert(kItem, m_state.items.uriFor(m_state.items.idOf(item)));
    item.insert(kReminder, reminder);
    // Set here because seed() adds a timestamp only to an object that lacks one; without this line
    // the item would keep its old time and pollers would miss the change.
    item.insert(QStringLiteral("timestamp"), m_state.clock.now());
    m_state.items.seed(item); // stored as it is now, version kept
    return reminder;
}

FakeReply ReminderHandler::create(const FakeRequest& request)
{
    QJsonObject body = request.json().object();
    // "/api/v1/item/1001/" splits into "api", "v1", "item", "1001": four parts, with the family at
    // index 2 and the id at index 3.
    const QStringList uri = body.value(kItem).toString().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (uri.size() != 4 || uri.at(2) != kItem)
        return FakeReply::error(400, QStringLiteral("\"item\" must be an item's resource URI"));
    const std::optional<qint64> itemId = CollectionReplies::idFromSegment(uri.at(3));
    const std::optional<QJsonObject> item = itemId ? m_state.items.find(*itemId) : std::nullopt;
    if (!item)
        return FakeReply::error(404, QStringLiteral("no item %1").arg(uri.at(3)));
    // Overwrites an "id" of the body. The counter moves only after the item is found, so a failed
    // request uses up no id.
    body.insert(kId, m_nextId++);
    return FakeReply::json(201, store(*item, body));
}

FakeReply ReminderHandler::update(const FakeRequest& request, qint64 reminderId)
{
    const std::optional<QJsonObject> item = itemWithReminder(reminderId);
    if (!item)
        return FakeReply::error(404, QStringLiteral("no reminder %1").arg(reminderId));
    QJsonObject reminder = item->value(kReminder).toObject();
    const QJsonObject body = request.json().object();
    // Merges instead of replacing: keys the body lacks keep their stored values, unlike a PUT of a
    // collection object. Skipping "id" and "item" keeps the reminder in its item; "timestamp" and
    // "resource_uri" may pass, as store() overwrites them.
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key() != kId && it.key() != kItem)
            reminder.insert(it.key(), it.value());
    return FakeReply::json(200, store(*item, reminder));
}

} // namespace fakeserver
