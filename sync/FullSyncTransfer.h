#pragma once

#include <QByteArray>
#include <QString>

// The bytes a full sync sends and takes in: the transfer converter's work, reached from the sync
// engine through this interface (the converter lives in a layer above).
class FullSyncTransfer
{
public:
    enum class MergeResult { Merged, NotMerged, Unreadable };

    virtual ~FullSyncTransfer() = default;
    // The transfer message of every local change not yet on the server.
    virtual QByteArray makeUpdatedDataForTransfer() = 0;
    // Merges a received transfer message into the store; Unreadable (with the reason) when the
    // bytes are no message the converter can read.
    virtual MergeResult mergeData(const QByteArray& bytes, QString* reason) = 0;
    // Saves what a merge left unsaved; whether the store now holds it.
    virtual bool saveMerged() = 0;
};
