#pragma once

#include "platform/ObjectHandle.h"

#include <QHash>

class PollingStream;
struct SyncError;

// New objects whose creation request may have reached the server although its reply was lost: a
// time-out, a dropped connection, a server error, or an answer that could not be read. Sending one
// again at once could make a second copy on the server. It waits instead until a poll of its
// list, sent after the loss, has come back without it; a poll that brings it gives the local
// object its server id (the merge rules), and the creation is not sent again.
class UnconfirmedCreates
{
public:
    // Whether a failed creation may have been stored by the server all the same.
    static bool mayHaveBeenStored(const SyncError& error);

    void add(const ManagedObject* object);
    // True while the object must not be sent again: no pass of the stream that started after the
    // loss has come back yet. A pass that has, or a server id the object has received meanwhile,
    // ends the wait for good.
    bool awaitsPoll(const ManagedObject* object, bool hasServerID, const PollingStream& stream);

private:
    QHash<ObjectHandle<const ManagedObject>, quint64> m_lastFetchAtLoss;
};
