#pragma once

#include <QList>
#include <QUrl>

#include <optional>

class ObjectContext;
class QMimeData;
class TODOItem;
class TODOList;

// The program's own format for items on the clipboard and in drags ("TODOItemDataType"): store
// object URIs, not copies, so it means something only to this store. A keyed map of
//   "URIRepresentationList"  the list the items come from: a project's object URI, or "inbox://"
//   "URIRepresentations"     the items' object URIs, in the order shown
//   "RowIndexes"             the dragged rows of the source list (drags only)
// Whatever the clipboard or a drop holds is outside input: reading checks the form, and URIs count
// only when they name a live object of this store of the expected entity.
class TODOItemDataType
{
public:
    static const QString kMimeType;      // "TODOItemDataType"
    static const QString kSourceListKey; // "URIRepresentationList"
    static const QString kItemsKey;      // "URIRepresentations"
    static const QString kRowsKey;       // "RowIndexes"
    static const QUrl kInboxList;        // "inbox://"

    std::optional<QUrl> sourceList;
    QList<QUrl> items;
    std::optional<QList<int>> rowIndexes;

    // Nothing when the drop or clipboard holds no data of the format, or data not of its form.
    static std::optional<TODOItemDataType> read(const QMimeData& data);
    void writeTo(QMimeData& data) const;
    QByteArray encoded() const;
    static std::optional<TODOItemDataType> decoded(const QByteArray& bytes);

    bool isFromInbox() const { return sourceList && sourceList->scheme() == kInboxList.scheme(); }
    // Whether the items come from this project.
    bool isFrom(const TODOList& project) const;
    // The items the URIs name in `context`, each once, in order; others are left out.
    QList<TODOItem*> resolveItems(ObjectContext* context) const;
};
