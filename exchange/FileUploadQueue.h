#pragma once

#include "exchange/DroppedItem.h"

#include <QString>

#include <functional>

// The queue that uploads local files as files of items (an item without a server id waits).
class FileUploadQueue
{
public:
    virtual ~FileUploadQueue() = default;

    // Queues the file (a file: URL text) for upload as a file of the item; `uploaded` runs on the
    // main thread after the upload succeeded, never after a failure.
    virtual void uploadURLFile(const QString& fileUrl, const DroppedItemPtr& item,
                               std::function<void()> uploaded) = 0;
};
