#pragma once

#include "tests/fakeserver/FakeServerState.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// Item reminders. A reminder lives inside its item, under the item's "reminder" key, which is how
// items carry it in every reply; a change stamps the item's "timestamp" with the server clock (its
// version stays) so that other devices poll it.
// - POST "reminder/" with {"item": "/api/v1/item/<id>/", ...} makes the item's reminder (replacing
//   one it had) with a server "id" (from 3001), "timestamp" and "resource_uri"; 201 with it. A body
//   "id" is ignored.
// - GET and PUT "reminder/<id>/" read and update one reminder; a PUT keeps "id" and moves nothing.
// - GET "item/<id>/reminder/" answers the item's reminder.
// 404 for an unknown item or reminder, 400 for a body without an item.
class ReminderHandler : public ResourceHandler
{
public:
    explicit ReminderHandler(FakeServerState& state);

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

private:
    FakeReply create(const FakeRequest& request);
    FakeReply update(const FakeRequest& request, qint64 reminderId);
    // The item that carries the reminder, or none.
    std::optional<QJsonObject> itemWithReminder(qint64 reminderId) const;
    // Stores the reminder in its item.
    QJsonObject store(QJsonObject item, QJsonObject reminder);

    FakeServerState& m_state;
    qint64 m_nextId = 3001;
};

} // namespace fakeserver
