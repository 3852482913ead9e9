#pragma once

#include "platform/ObjectMapping.h"

#include <QJsonObject>

#include <optional>

// The server's configuration as one "rest_config/" reply gives it.
struct RestConfig
{
    double lastServerSecondsSince1970 = 0; // "requested_time"
    bool isOnline = false;                 // "is_online"
    qint64 projectPollingInterval = 0;     // "project_polling_interval", seconds
    qint64 itemPollingInterval = 0;        // "item_polling_interval", seconds
    bool collaborationEnabled = false;     // "collaboration_enabled"

    // The mapping of the five values; every call hands out a copy of one mapping built once.
    static ObjectMapping defaultMapping();
    // The first object under "objects" of a list reply; nothing when the reply holds none.
    static std::optional<RestConfig> fromListReply(const QJsonObject& reply);
};
