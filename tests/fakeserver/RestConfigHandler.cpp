/*
 * Answers GET on the single segment rest_config by wrapping the configuration held in the shared
 * state in a list reply of one object. Other paths give nullopt, and other methods on this path
 * give 405.
 */
#include "tests/fakeserver/RestConfigHandler.h"

#include "tests/fakeserver/ListReply.h"

namespace fakeserver {

RestConfigHandler::RestConfigHandler(FakeServerState& state) : m_state(state) {}

std::optional<FakeReply> RestConfigHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    if (segments != QStringList{QStringLiteral("rest_config")})
        return std::nullopt;
    if (request.method != "GET")
        return FakeReply::error(405, QStringLiteral("rest_config/ takes GET"));
    // The clock is read once, so requested_time in the object and the time handed to the list
    // reply are equal even while the clock runs.
    const double now = m_state.clock.now();
    const FakeRestConfig& config = m_state.restConfig;
    const QJsonObject object{
        {QStringLiteral("id"), 1},
        {QStringLiteral("requested_time"), now},
        {QStringLiteral("is_online"), config.isOnline},
        {QStringLiteral("item_polling_interval"), config.itemPollingInterval},
        {QStringLiteral("project_polling_interval"), config.projectPollingInterval},
        {QStringLiteral("collaboration_enabled"), config.collaborationEnabled},
    };
    return ListReply::build(request, {object}, {QStringLiteral("id"), now, 0});
}

} // namespace fakeserver
