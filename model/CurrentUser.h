#pragma once

#include "platform/ManagedObjectAccessors.h"

class TODOItem;

// The one row of the signed-in user: the user record (archived) and the items kept for that user.
class CurrentUser : public ManagedObject
{
public:
#define CURRENTUSER_ATTRIBUTES(X) X(Binary, me, archivedMe, setArchivedMe)
    enum Attribute { CURRENTUSER_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
    enum Relationship { attentionNeededRelationship, recentlyVisitedRelationship };
    CURRENTUSER_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)

    static QString entityName() { return QStringLiteral("CurrentUser"); }
    static void describe(EntityDescription& entity);
};
