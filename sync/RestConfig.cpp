/*
 * Turns the server's configuration reply into a RestConfig in two steps. The mapping ties each
 * local name to a key of the reply, and fromListReply() reads the first record through that
 * mapping into a map keyed by the local names. The fields are then filled by looking up the same
 * names, so a name changed in one function must change in the other.
 */
#include "sync/RestConfig.h"

#include "platform/ObjectMapper.h"

#include <QJsonArray>

ObjectMapping RestConfig::defaultMapping()
{
    static const ObjectMapping mapping = [] {
        ObjectMapping built;
        built.setRootKeyPath(QStringLiteral("objects"));
        built.addAttribute(AttributeMapping::number(QStringLiteral("lastServerSecondsSince1970"),
                                                    QStringLiteral("requested_time")));
        built.addAttribute(AttributeMapping::number(QStringLiteral("isOnline"), QStringLiteral("is_online")));
        built.addAttribute(AttributeMapping::number(QStringLiteral("projectPollingInterval"),
                                                    QStringLiteral("project_polling_interval")));
        built.addAttribute(AttributeMapping::number(QStringLiteral("itemPollingInterval"),
                                                    QStringLiteral("item_polling_interval")));
        built.addAttribute(AttributeMapping::number(QStringLiteral("collaborationEnabled"),
                                                    QStringLiteral("collaboration_enabled")));
        return built;
    }();
    return mapping;
}

std::optional<RestConfig> RestConfig::fromListReply(const QJsonObject& reply)
{
    const ObjectMapping mapping = defaultMapping();
    const QJsonArray objects = reply.value(mapping.rootKeyPath()).toArray();
    // A missing "objects" key or one that is not an array gives an empty array here, so it ends as
    // nothing, just like an empty list.
    if (objects.isEmpty() || !objects.first().isObject())
        return std::nullopt;
    const QVariantMap values = ObjectMapper::readRecord(objects.first().toObject(), mapping);
    RestConfig config;
    // A name absent from the map gives an invalid QVariant, which converts to 0, or to false for
    // the two flags.
    config.lastServerSecondsSince1970 = values.value(QStringLiteral("lastServerSecondsSince1970")).toDouble();
    // The flags are mapped as numbers: 0 is false, 1 or another non-zero value is true.
    config.isOnline = values.value(QStringLiteral("isOnline")).toDouble() != 0;
    config.projectPollingInterval = values.value(QStringLiteral("projectPollingInterval")).toLongLong();
    config.itemPollingInterval = values.value(QStringLiteral("itemPollingInterval")).toLongLong();
    config.collaborationEnabled = values.value(QStringLiteral("collaborationEnabled")).toDouble() != 0;
    return config;
}
