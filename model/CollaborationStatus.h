/*
 * Generates the stored attributes of a managed object from one macro list, an e-mail and a set of
 * binary caches. The enum, the accessors and the registration in describe all expand that list,
 * which keeps them in step. The archives pass through as plain bytes; encoding and decoding them
 * is left to the callers.
 */
#pragma once

#include "platform/FetchRequest.h"
#include "platform/ManagedObjectAccessors.h"

// The collaboration caches of one signed-in user, kept across launches as archives: the owners of
// each project with their fetch dates and the account's collaborators by e-mail.
class CollaborationStatus : public ManagedObject
{
public:
// Each row gives type, attribute, getter and setter. A new attribute needs only a row here, since
// all three expansions pick it up.
#define COLLABORATIONSTATUS_ATTRIBUTES(X)                                                                              \
    X(String, email, email, setEmail)                                                                                  \
    X(Binary, cachedOwnersByProject, cachedOwnersByProject, setCachedOwnersByProject)                                  \
    X(Binary, cachedOwnersByProjectDates, cachedOwnersByProjectDates, setCachedOwnersByProjectDates)                   \
    X(Binary, cachedCollaboratorsByEmail, cachedCollaboratorsByEmail, setCachedCollaboratorsByEmail)                   \
    X(Binary, cachedFollowersByItem, cachedFollowersByItem, setCachedFollowersByItem)                                  \
    X(Binary, cachedFollowersByItemDates, cachedFollowersByItemDates, setCachedFollowersByItemDates)                   \
    X(Binary, cachedMe, cachedMe, setCachedMe)
    enum Attribute { COLLABORATIONSTATUS_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
    COLLABORATIONSTATUS_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)

    static QString entityName() { return QStringLiteral("CollaborationStatus"); }
    static void describe(EntityDescription& entity);
    static FetchRequest fetchRequest();
};
