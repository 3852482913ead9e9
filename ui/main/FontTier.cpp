/*
 * Turns the stored font tier into sizes and keeps a table's rows at the matching height. Each size
 * lookup bounds its tier first, so a stored value out of range, such as 12, acts as 8.
 */
#include "ui/main/FontTier.h"

#include "platform/UserDefaults.h"

#include <QHeaderView>
#include <QTableView>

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
    // One height for each tier from kLowest to kHighest; a change to that range needs a matching
    // change here.
    static constexpr float heights[] = {20, 24, 28, 32, 35, 38, 40, 45, 50};
    return heights[bounded(tier)];
}

void FontTier::followRowHeight(QTableView& table, UserDefaults* defaults)
{
    UserDefaults& source = defaults ? *defaults : UserDefaults::standardUserDefaults();
    QHeaderView* rows = table.verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(qRound(currentQuadrantRowHeight(&source)));
    // With the header as context, the connection ends when the table's header is destroyed.
    QObject::connect(&source, &UserDefaults::valueChanged, rows, [rows, &source](const QString& key) {
        if (key == kFontTierKey)
            rows->setDefaultSectionSize(qRound(currentQuadrantRowHeight(&source)));
    });
}
