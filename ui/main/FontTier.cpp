#include "ui/main/FontTier.h"

#include "platform/UserDefaults.h"

#include <QtGlobal>

namespace {

const QString kFontTierKey = QStringLiteral("FONT_TIER");

int bounded(int tier)
{
    return qBound(FontTier::kLowest, tier, FontTier::kHighest);
}

} // namespace

int FontTier::current(const UserDefaults* defaults)
{
    const UserDefaults& source = defaults ? *defaults : UserDefaults::standardUserDefaults();
    return bounded(int(source.integerValue(kFontTierKey)));
}

float FontTier::fontSize(int tier)
{
    return float(10 + bounded(tier));
}

float FontTier::rowHeight(int tier)
{
    static constexpr float heights[] = {20, 24, 28, 32, 35, 38, 40, 45, 50};
    return heights[bounded(tier)];
}
