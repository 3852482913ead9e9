/*
 * Declares a stored entity that keeps an e-mail beside four polling dates. Its attributes are
 * listed once in a macro, which is expanded for the enum and again for the accessors.
 */
#pragma once

#include "platform/FetchRequest.h"
#include "platform/ManagedObjectAccessors.h"

// The one row of polling dates of instant sync.
class InstantSyncStatus : public ManagedObject
{
public:
// An attribute added here reaches both expansions; the model version in DataModel.cpp must then be
// raised.
#define INSTANTSYNCSTATUS_ATTRIBUTES(X)                                                                                \
    X(String, email, email, setEmail)                                                                                  \
    X(Date, lastItemPollingDate, lastItemPollingDate, setLastItemPollingDate)                                          \
    X(Date, lastInboxItemPollingDate, lastInboxItemPollingDate, setLastInboxItemPollingDate)                           \
    X(Date, lastProjectPollingDate, lastProjectPollingDate, setLastProjectPollingDate)                                 \
    X(Date, lastServerPollingDate, lastServerPollingDate, setLastServerPollingDate)
    enum Attribute { INSTANTSYNCSTATUS_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
    INSTANTSYNCSTATUS_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)

    static QString entityName() { return QStringLiteral("InstantSyncStatus"); }
    // Called by add() in DataModel.cpp while the model is being built, before finish().
    static void describe(EntityDescription& entity);

    static FetchRequest fetchRequest();
};
