/*
 * Reads a project template from the server's JSON in two steps that must agree on names: the
 * mapping turns the object into a record, and fromJSON copies the record's values into typed
 * fields.
 */
#include "exchange/ProjectTemplate.h"

#include "model/JSONAttributes.h"
#include "platform/ObjectMapper.h"

ObjectMapping ProjectTemplate::defaultMapping()
{
    static const ObjectMapping mapping = [] {
        ObjectMapping result;
        result.addAttribute(AttributeMapping::number(QStringLiteral("id_"), QStringLiteral("id")));
        // Each pair has the server's key first, then the record's name: the text under
        // creator_username is read back below as creatorUsername.
        result.addAttributes({{"name", "name"},
                              {"notes", "notes"},
                              {"content", "content"},
                              {"creator_username", "creatorUsername"},
                              {"resource_uri", "resourceURI"}});
        result.addAttribute(JSONAttributes::date(QStringLiteral("timestamp"), QStringLiteral("timestamp"), true));
        return result;
    }();
    return mapping;
}

ProjectTemplate ProjectTemplate::fromJSON(const QJsonObject& json)
{
    const QVariantMap record = ObjectMapper::readRecord(json, defaultMapping());
    ProjectTemplate result;
    // For an entry the record lacks, Qt's conversions give zero, an empty string or an invalid
    // date, not an error.
    result.id_ = record.value(QStringLiteral("id_")).toLongLong();
    result.name = record.value(QStringLiteral("name")).toString();
    result.notes = record.value(QStringLiteral("notes")).toString();
    result.content = record.value(QStringLiteral("content")).toString();
    result.creatorUsername = record.value(QStringLiteral("creatorUsername")).toString();
    result.timestamp = record.value(QStringLiteral("timestamp")).toDateTime();
    result.resourceURI = record.value(QStringLiteral("resourceURI")).toString();
    return result;
}
