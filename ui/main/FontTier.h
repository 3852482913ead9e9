#pragma once

class QTableView;
class UserDefaults;

// The size of text in item lists: the user default "FONT_TIER" picks one of nine tiers, each with a
// base font size and the row height of the item tables that fits it. Sizes are in the same logical
// pixels as the rows, so a row keeps its proportions at every tier.
class FontTier
{
public:
    static constexpr int kLowest = 0;
    static constexpr int kHighest = 8;

    // The user's tier (the program's defaults when none is given), kept between the lowest and
    // the highest.
    static int current(const UserDefaults* defaults = nullptr);
    static float fontSize(int tier);  // 10 .. 18
    static float rowHeight(int tier); // 20, 24, 28, 32, 35, 38, 40, 45, 50

    static float currentFontSize(const UserDefaults* defaults = nullptr) { return fontSize(current(defaults)); }
    static float currentQuadrantRowHeight(const UserDefaults* defaults = nullptr) { return rowHeight(current(defaults)); }

    // Gives every row of the table the current tier's height, fixed, and the new height whenever
    // the tier changes.
    static void followRowHeight(QTableView& table, UserDefaults* defaults = nullptr);
};
