/*
 * Forwards the full sync's calls to the ProtoManager and turns its answers and exceptions into
 * MergeResult values.
 */
#include "exchange/FullSyncConverter.h"

#include "exchange/ProtoManager.h"
#include "exchange/proto/TransferMessageError.h"
#include "model/DataModelProtocol.h"

QByteArray FullSyncConverter::makeUpdatedDataForTransfer()
{
    return m_converter.makeUpdatedDataForTransfer();
}

// A plain false from the converter means NotMerged; a caught exception means Unreadable, with its
// text in `reason` when the caller passed one.
FullSyncTransfer::MergeResult FullSyncConverter::mergeData(const QByteArray& bytes, QString* reason)
{
    try {
        return m_converter.mergeData(bytes) ? MergeResult::Merged : MergeResult::NotMerged;
    } catch (const TransferMessageError& error) {
        if (reason)
            *reason = QStringLiteral("%1: %2").arg(error.name(), error.reason());
    } catch (const std::exception& error) {
        if (reason)
            *reason = QString::fromLocal8Bit(error.what());
    }
    return MergeResult::Unreadable;
}

bool FullSyncConverter::saveMerged()
{
    DataModelProtocol* model = m_converter.datamodel();
    return model && model->saveContext();
}
