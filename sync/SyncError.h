#pragma once

#include <QJsonDocument>
#include <QString>

#include <functional>
#include <optional>

class ManagedObject;

// The key under which a refusal names the local object it is about.
inline const QString QXRestManagerErrorObjectsKey = QStringLiteral("QXRestManagerErrorObjectsKey");

// An error of the sync engine: either the HTTP client's (a transport failure, or an HTTP status
// outside 200-299, with the reply's body) or one of the program's own domain, by which merges and
// fetches refuse objects.
struct SyncError
{
    static const QString kDomain;        // "vornhalt.quexel.ErrorDomain"
    static const QString kNetworkDomain; // the HTTP client's errors

    enum Code {
        InstantSyncNotPossible = 0,
        ProjectFetchUnauthorized = 1,
        ProjectBeingEdited = 2,
        ProjectBeingSent = 3,
        ProjectHasUnsentEdit = 4,
        ItemFetchUnauthorized = 5,
        ItemBeingEdited = 6,
        ItemBeingSent = 7,
        ItemHasUnsentEdit = 8,
    };

    QString domain;
    int code = 0;
    int httpStatus = 0; // 0 when no HTTP reply arrived
    QString description;
    QJsonDocument body;              // the reply's JSON body, when it had one
    ManagedObject* object = nullptr; // QXRestManagerErrorObjectsKey

    static SyncError refusal(Code code, ManagedObject* object);
    static SyncError unauthorized(Code code);
    bool is(Code ownCode) const { return domain == kDomain && code == ownCode; }
    bool isNetworkError() const { return domain == kNetworkDomain; }
    // A transport failure (no HTTP status): the request may or may not have reached the server.
    bool isTransportFailure() const { return isNetworkError() && httpStatus == 0; }
};

// The failure callback of the sync engine's operations: an error, or none where the operation says so.
using SyncFailure = std::function<void(const std::optional<SyncError>&)>;
