/*
 * Builds the errors of the program's own domain, stamping kDomain on each, because is() compares
 * the domain before it compares the code.
 */
#include "sync/SyncError.h"

const QString SyncError::kDomain = QStringLiteral("vornhalt.quexel.ErrorDomain");
const QString SyncError::kNetworkDomain = QStringLiteral("QXNetworkErrorDomain");

SyncError SyncError::refusal(Code code, ManagedObject* object)
{
    SyncError error;
    error.domain = kDomain;
    error.code = code;
    error.object = object;
    error.description = QStringLiteral("The object was not merged (code %1)").arg(int(code));
    return error;
}

SyncError SyncError::unauthorized(Code code)
{
    SyncError error;
    error.domain = kDomain;
    error.code = code;
    // The status is an HTTP one, yet isNetworkError() stays false because the domain is the
    // program's.
    error.httpStatus = 401;
    error.description = QStringLiteral("The server refused the request: not signed in");
    return error;
}
