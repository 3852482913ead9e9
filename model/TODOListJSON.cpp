// The JSON forms of a project: the server's read form and the body sent with POST and PUT, which
// the embedded web pages also receive.
#include "model/JSONAttributes.h"
#include "model/ListTag.h"
#include "model/TODOList.h"
#include "platform/ObjectMapping.h"

namespace {

// No primary key: a project read from a reply is always a new object of the scratch context,
// which the merge matches to the stored project itself.
void addWrittenAttributes(ObjectMapping& mapping)
{
    mapping.addAttributes({{"idd", "id_"},
                           {"name", "name"},
                           {"state", "state"},
                           {"index", "index"},
                           {"textFirstQuadrant", "textFirstQuadrant"},
                           {"textSecondQuadrant", "textSecondQuadrant"},
                           {"textThirdQuadrant", "textThirdQuadrant"},
                           {"textFourthQuadrant", "textFourthQuadrant"},
                           {"colorFirstQuadrant", "colorFirstQuadrant"},
                           {"colorSecondQuadrant", "colorSecondQuadrant"},
                           {"colorThirdQuadrant", "colorThirdQuadrant"},
                           {"colorFourthQuadrant", "colorFourthQuadrant"},
                           {"edited_by", "edited_by"},
                           {"requested_time", "requestedTime"},
                           {"editedByDevice", "editedByDevice"},
                           {"version_id", "versionID"},
                           {"notes", "qx_notes"},
                           {"templateCreationDate", "templateCreationDate"},
                           {"account_uri", "accountURI"}});
}

// Projects write their dates as the protocol date text.
void addDates(ObjectMapping& mapping)
{
    for (const char* key : {"creationDate", "startDate", "endDate"})
        mapping.addAttribute(JSONAttributes::date(QLatin1String(key), QLatin1String(key), false));
}

ObjectMapping buildReadMapping()
{
    ObjectMapping mapping(TODOList::entityName());
    addWrittenAttributes(mapping);
    mapping.addAttributes({{"timestamp", "timestamp"},
                           {"owners_count", "ownersCountCache"},
                           {"edited_by_username", "editedByUsername"},
                           {"creator_username", "creatorUsername"}});
    addDates(mapping);
    mapping.addRelationship(QStringLiteral("tags"), QStringLiteral("tags"), ListTag::defaultMapping(), true);
    return mapping;
}

ObjectMapping buildInverseMapping()
{
    ObjectMapping mapping(TODOList::entityName());
    addWrittenAttributes(mapping);
    addDates(mapping);
    return mapping;
}

} // namespace

ObjectMapping TODOList::defaultMapping()
{
    static const ObjectMapping mapping = buildReadMapping();
    return mapping;
}

ObjectMapping TODOList::defaultInverseMapping()
{
    static const ObjectMapping mapping = buildInverseMapping();
    return mapping;
}

ObjectMapping TODOList::embeddedInverseMapping()
{
    return defaultInverseMapping();
}
