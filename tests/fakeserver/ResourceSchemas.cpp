/*
 * Describes each resource family to ResourceCollection: the name in its URIs, the key of its id,
 * the keys a PUT may replace and the first id. The values are given by position, so they must
 * follow the field order of ResourceSchema. Changing a key list changes what a PUT removes, not
 * just what it accepts.
 */
#include "tests/fakeserver/ResourceSchemas.h"

namespace fakeserver {

// "reminder" is not listed, so a PUT of an item neither sets nor removes the reminder that
// ReminderHandler keeps there. "idd" is an ordinary client key here, as the server's id is "id".
ResourceSchema itemSchema()
{
    return ResourceSchema{
        QStringLiteral("item"),
        QStringLiteral("id"),
        {QStringLiteral("idd"), QStringLiteral("requested_time"), QStringLiteral("owner_username"),
         QStringLiteral("projects"), QStringLiteral("name"), QStringLiteral("quadrant"), QStringLiteral("index"),
         QStringLiteral("icon"), QStringLiteral("state"), QStringLiteral("completionPercentage"),
         QStringLiteral("effort"), QStringLiteral("frequency"), QStringLiteral("allDay"),
         QStringLiteral("macResourceURL"), QStringLiteral("completed_by_username"), QStringLiteral("creationDate"),
         QStringLiteral("completionDate"), QStringLiteral("startDate"), QStringLiteral("dueDate"),
         QStringLiteral("untilDate"), QStringLiteral("descriptionText"), QStringLiteral("childID"),
         QStringLiteral("parentID"), QStringLiteral("edited_by"), QStringLiteral("editedByDevice"),
         QStringLiteral("copiedFromID")},
        1001,
    };
}

// The server's id is "idd" here, so a client cannot set it, and an "id" in a PUT body is ignored
// because it is not listed.
ResourceSchema projectSchema()
{
    return ResourceSchema{
        QStringLiteral("project"),
        QStringLiteral("idd"),
        {QStringLiteral("name"), QStringLiteral("state"), QStringLiteral("index"),
         QStringLiteral("textFirstQuadrant"), QStringLiteral("textSecondQuadrant"),
         QStringLiteral("textThirdQuadrant"), QStringLiteral("textFourthQuadrant"),
         QStringLiteral("colorFirstQuadrant"), QStringLiteral("colorSecondQuadrant"),
         QStringLiteral("colorThirdQuadrant"), QStringLiteral("colorFourthQuadrant"), QStringLiteral("edited_by"),
         QStringLiteral("requested_time"), QStringLiteral("editedByDevice"), QStringLiteral("notes"),
         QStringLiteral("templateCreationDate"), QStringLiteral("account_uri"), QStringLiteral("creationDate"),
         QStringLiteral("startDate"), QStringLiteral("endDate")},
        2001,
    };
}

ResourceSchema templateSchema()
{
    return ResourceSchema{
        QStringLiteral("template"),
        QStringLiteral("id"),
        {QStringLiteral("name"), QStringLiteral("notes"), QStringLiteral("content")},
        3001,
    };
}

// A PUT can change "status" alone; other keys keep the values they were created with.
ResourceSchema sharingRequestSchema()
{
    return ResourceSchema{QStringLiteral("sharing_request"), QStringLiteral("id"), {QStringLiteral("status")}, 4001};
}

// The empty list opens every key except the server's own, so a PUT that leaves out a key such as a
// text removes it from the comment.
ResourceSchema commentSchema()
{
    return ResourceSchema{QStringLiteral("comment"), QStringLiteral("id"), {}, 5001};
}

} // namespace fakeserver
