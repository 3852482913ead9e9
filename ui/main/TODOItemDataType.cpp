/*
 * Turns references to items into a CBOR map and back for the clipboard and drags. writeTo stores
 * what encoded makes, and read passes the bytes to decoded, which gives either a whole value or
 * nothing. The URIs become items only in resolveItems, which looks them up in a context.
 */
#include "ui/main/TODOItemDataType.h"

#include "exchange/DropTypes.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QMimeData>
#include <QSet>

#include <algorithm>
#include <limits>

const QString TODOItemDataType::kMimeType = DropTypes::kTodoItem;
const QString TODOItemDataType::kSourceListKey = QStringLiteral("URIRepresentationList");
const QString TODOItemDataType::kItemsKey = QStringLiteral("URIRepresentations");
const QString TODOItemDataType::kRowsKey = QStringLiteral("RowIndexes");
const QUrl TODOItemDataType::kInboxList = QUrl(QStringLiteral("inbox://"));

// The source list and the rows are left out of the map when unset, while the items array is
// written even when empty; decoded relies on the same distinction.
QByteArray TODOItemDataType::encoded() const
{
    QCborMap map;
    if (sourceList)
        map.insert(kSourceListKey, sourceList->toString(QUrl::FullyEncoded));
    QCborArray uris;
    for (const QUrl& uri : items)
        uris.append(uri.toString(QUrl::FullyEncoded));
    map.insert(kItemsKey, uris);
    if (rowIndexes) {
        QCborArray rows;
        for (int row : *rowIndexes)
            rows.append(row);
        map.insert(kRowsKey, rows);
    }
    return map.toCborValue().toCbor();
}

// One entry of the wrong type rejects the whole data. Only the source list and the rows may be
// missing; keys not known here are ignored.
std::optional<TODOItemDataType> TODOItemDataType::decoded(const QByteArray& bytes)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return std::nullopt;
    const QCborMap map = value.toMap();
    TODOItemDataType result;
    const QCborValue source = map.value(kSourceListKey);
    if (source.isString()) {
        const QUrl url(source.toString(), QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        result.sourceList = url;
    } else if (!source.isUndefined()) {
        return std::nullopt;
    }
    const QCborValue uris = map.value(kItemsKey);
    if (!uris.isArray())
        return std::nullopt;
    for (const QCborValue& uri : uris.toArray()) {
        if (!uri.isString())
            return std::nullopt;
        // Only the source list's URL is tested for validity above; an item's URI is judged later,
        // by the lookup in resolveItems.
        result.items.append(QUrl(uri.toString(), QUrl::StrictMode));
    }
    const QCborValue rows = map.value(kRowsKey);
    if (rows.isArray()) {
        QList<int> indexes;
        for (const QCborValue& row : rows.toArray()) {
            // The range is checked on the 64-bit value, before the cast to int could change it.
            if (!row.isInteger() || row.toInteger() < 0 || row.toInteger() > std::numeric_limits<int>::max())
                return std::nullopt;
            indexes.append(int(row.toInteger()));
        }
        // A set of rows: each once, ascending.
        std::sort(indexes.begin(), indexes.end());
        // unique drops only neighbours that are equal, hence the sort first: 3, 1, 3 becomes 1, 3.
        indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
        result.rowIndexes = indexes;
    } else if (!rows.isUndefined()) {
        return std::nullopt;
    }
    return result;
}

std::optional<TODOItemDataType> TODOItemDataType::read(const QMimeData& data)
{
    if (!data.hasFormat(kMimeType))
        return std::nullopt;
    return decoded(data.data(kMimeType));
}

void TODOItemDataType::writeTo(QMimeData& data) const
{
    data.setData(kMimeType, encoded());
}

// False when the data names no source list.
bool TODOItemDataType::isFrom(const TODOList& project) const
{
    return sourceList && project.isNamedBy(*sourceList);
}

// The first mention of an item sets its place: the URIs A, B, A with B not found give just A.
QList<TODOItem*> TODOItemDataType::resolveItems(ObjectContext* context) const
{
    QList<TODOItem*> resolved;
    QSet<TODOItem*> seen;
    for (const QUrl& uri : items) {
        TODOItem* item = TODOItem::findWithObjectID(uri, context);
        if (!item || seen.contains(item))
            continue;
        seen.insert(item);
        resolved.append(item);
    }
    return resolved;
}
