#pragma once

#include <QVariant>

// Tells a pending invitation from a settled one for the views that show sharing requests: true
// exactly for the status text "init"; there is no way back.
class IsInitStringValueTransformer
{
public:
    IsInitStringValueTransformer() = delete;
    static bool transformedValue(const QVariant& status);
};
