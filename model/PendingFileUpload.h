#pragma once

#include "platform/ManagedObjectAccessors.h"

// A file waiting to be uploaded to an item that the server may not know yet. Kept in the store so
// that the wait survives a restart; the file manager deletes the row once the upload has started.
class PendingFileUpload : public ManagedObject
{
public:
#define PENDINGFILEUPLOAD_ATTRIBUTES(X)                                                                                \
    X(String, fileURL, fileURL, setFileURL)                                                                            \
    X(String, itemURI, itemURI, setItemURI)                                                                            \
    X(Integer64, position, position, setPosition)
    enum Attribute { PENDINGFILEUPLOAD_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
    PENDINGFILEUPLOAD_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)

    static QString entityName() { return QStringLiteral("PendingFileUpload"); }
    static void describe(EntityDescription& entity) { PENDINGFILEUPLOAD_ATTRIBUTES(QX_ATTRIBUTE_REGISTER) }
};
