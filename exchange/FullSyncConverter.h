#pragma once

#include "sync/FullSyncTransfer.h"

class ProtoManager;

// The full sync's bytes through the transfer converter: the envelope of local changes going up,
// the server's envelope merged into the store coming back.
class FullSyncConverter : public FullSyncTransfer
{
public:
    explicit FullSyncConverter(ProtoManager& converter) : m_converter(converter) {}

    QByteArray makeUpdatedDataForTransfer() override;
    MergeResult mergeData(const QByteArray& bytes, QString* reason) override;
    bool saveMerged() override;

private:
    ProtoManager& m_converter;
};
