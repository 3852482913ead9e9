#include "sync/UnconfirmedCreates.h"

#include "sync/PollingStream.h"
#include "sync/SyncError.h"

bool UnconfirmedCreates::mayHaveBeenStored(const SyncError& error)
{
    // A refusal (4xx) stored nothing. No answer, a server error or an answer that could not be
    // read may all come after the object was stored.
    if (!error.isNetworkError())
        return false;
    const int status = error.httpStatus;
    return status == 0 || (status >= 200 && status < 300) || status >= 500;
}

void UnconfirmedCreates::add(const ManagedObject* object)
{
    if (object)
        m_lastFetchAtLoss.insert(object, PollingStream::lastFetchNumber());
}

bool UnconfirmedCreates::awaitsPoll(const ManagedObject* object, bool hasServerID, const PollingStream& stream)
{
    const auto found = m_lastFetchAtLoss.constFind(ObjectHandle<const ManagedObject>(object));
    if (found == m_lastFetchAtLoss.cend())
        return false;
    if (!hasServerID && stream.caughtUpFetchNumber() <= found.value())
        return true;
    m_lastFetchAtLoss.erase(found);
    return false;
}
