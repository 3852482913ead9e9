/*
 * Moves sharing requests between JSON and a plain record by way of one table of key pairs. The
 * mapping pairs each JSON key with a property name, and value() and setValue() turn such a name
 * into the matching field for ObjectMapper. The text fields share one lookup, textField(), while
 * the identifier is handled apart because it is an optional number. A new text field therefore
 * needs both a pair in defaultMapping() and a branch in textField().
 */
#include "collaboration/SharingRequest.h"

#include "platform/ObjectMapper.h"
#include "platform/ObjectMapping.h"

#include <QJsonArray>

const QString SharingRequest::kStatusInit = QStringLiteral("init");
const QString SharingRequest::kStatusAccepted = QStringLiteral("accepted");
const QString SharingRequest::kStatusRejected = QStringLiteral("rejected");
const QString SharingRequest::kStatusRemove = QStringLiteral("remove");

namespace {

const QString kIdentifier = QStringLiteral("identifier");

// One lookup serves reading and writing: the return type follows the request's constness, so
// value() gets a const QString* and setValue() a QString*. A name that is no text field,
// "identifier" included, gives null.
template <class R> auto textField(R& request, const QString& property) -> decltype(&request.status)
{
    if (property == QLatin1String("resourceURI"))
        return &request.resourceURI;
    if (property == QLatin1String("projectURI"))
        return &request.projectURI;
    if (property == QLatin1String("projectName"))
        return &request.projectName;
    if (property == QLatin1String("sourceUserURI"))
        return &request.sourceUserURI;
    if (property == QLatin1String("sourceUsername"))
        return &request.sourceUsername;
    if (property == QLatin1String("targetUserURI"))
        return &request.targetUserURI;
    if (property == QLatin1String("targetUsername"))
        return &request.targetUsername;
    if (property == QLatin1String("status"))
        return &request.status;
    if (property == QLatin1String("randomHash"))
        return &request.randomHash;
    if (property == QLatin1String("message"))
        return &request.message;
    return nullptr;
}

} // namespace

bool SharingRequest::isEqual(const SharingRequest& other) const
{
    // Needed for a request without identifier, which the comparison below would call unequal even
    // to itself.
    if (this == &other)
        return true;
    return identifier && other.identifier && *identifier == *other.identifier;
}

ObjectMapping SharingRequest::defaultMapping()
{
    static const ObjectMapping mapping = [] {
        ObjectMapping built;
        built.addAttributes({{"id", "identifier"},
                             {"resource_uri", "resourceURI"},
                             {"project", "projectURI"},
                             {"project_name", "projectName"},
                             {"source_user", "sourceUserURI"},
                             {"source_username", "sourceUsername"},
                             {"target_user", "targetUserURI"},
                             {"target_username", "targetUsername"},
                             {"status", "status"},
                             {"random_hash", "randomHash"},
                             {"message", "message"}});
        return built;
    }();
    return mapping;
}


QVariant SharingRequest::value(const QString& property) const
{
    if (property == kIdentifier)
        return identifier ? QVariant(*identifier) : QVariant();
    // Null and empty differ here: a null text becomes an invalid QVariant, while an empty text
    // that is not null is passed on as a value.
    if (const QString* text = textField(*this, property))
        return text->isNull() ? QVariant() : QVariant(*text);
    return QVariant();
}

void SharingRequest::setValue(const QString& property, const QVariant& value)
{
    // A variant can be valid and still hold null, so both tests are needed to catch every form of
    // "no value".
    const bool none = !value.isValid() || value.isNull();
    if (property == kIdentifier) {
        bool ok = false;
        // ok stays false for no value and for text that is no number, and either way the
        // identifier is cleared: "42" gives 42, "abc" gives none.
        const qint64 number = none ? 0 : value.toLongLong(&ok);
        identifier = ok ? std::optional<qint64>(number) : std::nullopt;
    } else if (QString* text = textField(*this, property)) {
        *text = none ? QString() : value.toString();
    }
}

SharingRequest SharingRequest::fromJSON(const QJsonObject& json)
{
    static const ObjectMapping mapping = defaultMapping();
    SharingRequest request;
    ObjectMapper::readRecord(json, mapping,
                             [&request](const QString& property, const QVariant& value) { request.setValue(property, value); });
    return request;
}

QList<SharingRequest> SharingRequest::listFromJSON(const QJsonObject& reply)
{
    QList<SharingRequest> requests;
    // A missing key or one that holds no array reads as an empty array, so the result is an empty
    // list. Entries that are not objects are skipped.
    for (const QJsonValue& object : reply.value(QStringLiteral("objects")).toArray())
        if (object.isObject())
            requests.append(fromJSON(object.toObject()));
    return requests;
}

QJsonObject SharingRequest::toJSON() const
{
    static const ObjectMapping mapping = defaultMapping();
    return ObjectMapper::writeRecord(mapping, [this](const QString& property) { return value(property); });
}
