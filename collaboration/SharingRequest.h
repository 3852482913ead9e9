#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class ObjectMapping;

// One invitation of a person to a project, as the sync server's "sharing_request/" resource
// carries it. Statuses: "init" (pending, also what a new invitation is posted with), "accepted"
// and "rejected" (the invitee's answers) and "remove" (posted to take a person out of a project).
class SharingRequest
{
public:
    static const QString kStatusInit;
    static const QString kStatusAccepted;
    static const QString kStatusRejected;
    static const QString kStatusRemove;

    // A null text or an empty optional is "no value".
    std::optional<qint64> identifier;
    QString resourceURI;
    QString projectURI; // "/api/v1/project/<id>/"
    QString projectName;
    QString sourceUserURI;
    QString sourceUsername; // the inviting person's e-mail
    QString targetUserURI;  // when the server knows the invited person
    QString targetUsername; // the invited person's e-mail
    QString status;
    QString randomHash;
    QString message;

    // Equal to another request with the same identifier. A request without identifier is equal
    // only to itself.
    bool isEqual(const SharingRequest& other) const;

    // One mapping reads replies (one request, or a list under the root key path "objects" set by
    // the caller) and writes request bodies; values pass unconverted.
    static ObjectMapping defaultMapping();
    QVariant value(const QString& property) const;
    // No value clears the field.
    void setValue(const QString& property, const QVariant& value);

    // Keys present set their fields, a JSON null clears them, absent keys leave them alone.
    static SharingRequest fromJSON(const QJsonObject& json);
    static QList<SharingRequest> listFromJSON(const QJsonObject& reply);
    // Fields without value are left out.
    QJsonObject toJSON() const;
};
