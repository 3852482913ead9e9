/*
 * Translates between the sync server's JSON and a map of values keyed by property name, driven by
 * a single mapping table. Reading passes the JSON object through ObjectMapper and stores the
 * resulting map whole; writing hands the mapper a lookup that fetches values by property name.
 * Both directions use the same table, so a field added there needs no further code to be read and
 * written.
 */
#include "collaboration/TODOComment.h"

#include "model/JSONAttributes.h"
#include "platform/ObjectMapper.h"
#include "platform/ObjectMapping.h"

#include <QJsonArray>

ObjectMapping TODOComment::defaultMapping()
{
    static const ObjectMapping mapping = [] {
        ObjectMapping built;
        // The server's key stands left, the property name right: "author_email" is kept under
        // "authorEmail", the name authorEmail() looks up, so a property renamed here must be
        // renamed in its accessor too.
        built.addAttributes({{"id", "serverID"},
                             {"resource_uri", "resourceURI"},
                             {"text", "text"},
                             {"author", "author"},
                             {"author_email", "authorEmail"},
                             {"author_fullname", "authorFullname"},
                             {"author_avatar", "authorAvatar"},
                             {"item", "item"},
                             {"item_name", "itemName"},
                             {"item_completed", "itemCompleted"},
                             {"item_deleted", "itemDeleted"},
                             {"project", "project"},
                             {"project_name", "projectName"},
                             {"project_state", "projectState"},
                             {"object_id", "objectID"},
                             {"target_email", "targetEmail"},
                             {"is_read", "isRead"},
                             {"is_attention", "isAttention"},
                             {"is_automatic", "isAutomatic"},
                             {"is_command", "isCommand"},
                             {"is_email", "isEmail"},
                             {"interest_level", "interestLevel"},
                             {"order", "order"},
                             {"color", "color"},
                             {"tooltip", "tooltip"},
                             {"json", "json"}});
        built.addAttribute(JSONAttributes::date(QStringLiteral("timestamp"), QStringLiteral("timestamp"), true));
        return built;
    }();
    return mapping;
}

TODOComment TODOComment::fromJSON(const QJsonObject& json)
{
    static const ObjectMapping mapping = defaultMapping();
    TODOComment comment;
    comment.m_values = ObjectMapper::readRecord(json, mapping);
    return comment;
}

QList<TODOComment> TODOComment::listFromJSON(const QJsonObject& reply)
{
    QList<TODOComment> comments;
    // A reply without an "objects" array gives an empty list, and entries that are not objects are
    // skipped, so the result can be shorter than the array.
    for (const QJsonValue& object : reply.value(QStringLiteral("objects")).toArray())
        if (object.isObject())
            comments.append(fromJSON(object.toObject()));
    return comments;
}

QJsonObject TODOComment::toJSON() const
{
    static const ObjectMapping mapping = defaultMapping();
    return ObjectMapper::writeRecord(mapping, [this](const QString& property) { return value(property); });
}

void TODOComment::setValue(const QString& property, const QVariant& value)
{
    // An invalid or null variant removes the key instead of being stored, so value() then reads as
    // invalid, just as for a property never set.
    if (value.isValid() && !value.isNull())
        m_values.insert(property, value);
    else
        m_values.remove(property);
}
