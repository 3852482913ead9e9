/*
 * Checks the type before the text, so a null or numeric value gives false.
 */
#include "collaboration/IsInitStringValueTransformer.h"

#include "collaboration/SharingRequest.h"

bool IsInitStringValueTransformer::transformedValue(const QVariant& status)
{
    return status.typeId() == QMetaType::QString && status.toString() == SharingRequest::kStatusInit;
}
