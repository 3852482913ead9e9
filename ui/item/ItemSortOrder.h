#pragma once

#include "platform/FetchRequest.h"

#include <QList>

#include <optional>

// The orders of item lists. One shared sort mode (0-16) orders every list: mode 0 is the user's
// own manual order, every other mode is computed. Open items always come before completed ones,
// starred items come first in the computed modes when the user asks for it, and the newer item
// comes first where the mode sees no difference. The comparisons run on items in memory.
class ItemSortOrder
{
public:
    static constexpr int kManualMode = 0;
    static constexpr int kLastMode = 16;

    // Nothing for a mode outside 0-16.
    static std::optional<QList<SortDescriptor>> descriptors(qint64 mode, bool starredOnTop);

    // The breadcrumb left when the stored mode is none of the modes.
    static inline const QString kErrorBreadcrumb = QStringLiteral("ERROR IN SORT DESCRIPTORS");
};
