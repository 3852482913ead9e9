#pragma once

#include "platform/ManagedObjectAccessors.h"

#include <QIcon>

class ObjectContext;
class ObjectMapping;
class QJsonObject;
class TODOItem;

// The description of a file attached to an item and kept on the server's file store.
class ItemFile : public ManagedObject
{
public:
#define ITEMFILE_ATTRIBUTES(X)                                                                                         \
    X(Integer64, idd, idd, setIdd)                                                                                     \
    X(String, filename, filename, setFilename)                                                                         \
    X(String, item_uri, item_uri, setItem_uri)                                                                         \
    X(String, owner_uri, owner_uri, setOwner_uri)                                                                      \
    X(String, resource_uri, resource_uri, setResource_uri)                                                             \
    X(Integer64, size, size, setSize)                                                                                  \
    X(Integer64, timestamp, timestamp, setTimestamp)                                                                   \
    X(String, url, url, setUrl)
    enum Attribute { ITEMFILE_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
    enum Relationship { itemRelationship };
    ITEMFILE_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)

    static QString entityName() { return QStringLiteral("ItemFile"); }
    static void describe(EntityDescription& entity);

    TODOItem* item() const;
    void setItem(TODOItem* item);

    // The file row for a server id: among the item's files first, then in the whole context; a
    // missing row is made with only that id. Nothing for an id that is not positive or no context.
    static ItemFile* findWithID(qint64 fileID, ObjectContext* context, TODOItem* item);
    // Copies the eight described values onto the target and attaches it to the item.
    void copyTo(ItemFile* target, TODOItem* item) const;

    // The JSON form of the server's file object; the server id is the primary key.
    static ObjectMapping defaultMapping();
    // Sets each value whose key the file object holds; "item" also attaches the file to that item
    // of the context.
    void updateFrom(const QJsonObject& json, ObjectContext* context);

    // The icon of the file type of the name's extension, from the desktop's icon theme.
    QString iconName() const;
    QIcon icon() const;
};
