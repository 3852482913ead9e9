// The font tiers of the item lists and the program's own colours.
#include "tests/shell/ProgramInProcess.h"

#include "shell/ColorList.h"
#include "ui/main/FontTier.h"

#include <QColorDialog>

// Checks how the stored font tier moves and is clamped, which size and row height belong to each
// tier, and how colour lists are read and handed to the colour dialog. The tier steps run through
// a started program and its defaults, while the table and colour tests call the static functions
// directly. This helper must run before a colour list is read from the resources, and it stands
// outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void loadShellResources()
{
    Q_INIT_RESOURCE(shell);
}

namespace {

class FontTierTest : public shelltest::ProgramInProcess
{
};

TEST_F(FontTierTest, TiersGoUpAndDownOneAtATimeWithinTheirRangeAndAStrayTierIsClamped)
{
    AppDelegate& program = start();
    // A stray tier is clamped before the step is taken: 12 counts as 8, so a decrease gives 7, and
    // -3 counts as 0, so an increase gives 1. A tier never set counts as 0.
    const struct
    {
        const char* name;
        QVariant stored;
        int afterIncrease;
        int afterDecrease;
    } cases[] = {
        {"never set", QVariant(), 1, 0},
        {"the first tier", 0, 1, 0},
        {"a middle tier", 4, 5, 3},
        {"the last tier", 8, 8, 7},
        {"above the range", 12, 8, 7},
        {"below the range", -3, 1, 0},
    };
    for (const auto& c : cases) {
        for (const bool increase : {true, false}) {
            // The value is written again for each direction, since the step before has changed it.
            // An invalid QVariant stands for a missing key.
            if (c.stored.isValid())
                defaults.setValue(QStringLiteral("FONT_TIER"), c.stored);
            else
                defaults.removeValue(QStringLiteral("FONT_TIER"));
            increase ? program.increaseFontTier() : program.decreaseFontTier();
            EXPECT_EQ(FontTier::current(&defaults), increase ? c.afterIncrease : c.afterDecrease)
                << c.name << (increase ? ", increased" : ", decreased");
        }
    }
    defaults.setValue(QStringLiteral("FONT_TIER"), 8);
    program.increaseFontTier();
    // Reads the stored number itself, because FontTier::current could hide a stored 9 by clamping
    // it.
    EXPECT_EQ(defaults.integerValue(QStringLiteral("FONT_TIER")), 8) << "the last tier stays as it was stored";
}

TEST(FontTierTableTest, EachTierHasItsFontSizeAndRowHeight)
{
    const float sizes[] = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    const float heights[] = {20, 24, 28, 32, 35, 38, 40, 45, 50};
    for (int tier = 0; tier <= 8; ++tier) {
        EXPECT_EQ(FontTier::fontSize(tier), sizes[tier]) << tier;
        EXPECT_EQ(FontTier::rowHeight(tier), heights[tier]) << tier;
    }
}

TEST(ColorListTest, EveryLineOfAColourAndANameAddsOneColourInOrder)
{
    testsupport::TempFolder folder;
    const QString path = folder.file(QStringLiteral("colors.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The Blue line ends in a carriage return and a line feed, and neither may end up in the
        // name.
        file.write("{1, 0, 0, 1};Red\n"
                   "\n"
                   "{0, 1, 0, 1};Green;Extra\n"    // two semicolons: skipped
                   "{0, 0, 1, 0.5};Blue\r\n"
                   "no colour;Broken\n"            // the colour does not read: skipped
                   "{0.5, 0.5, 0.5, 1}\n");        // no name: skipped
    }
    QList<ColorList::NamedColor> colors;
    QString error;
    ASSERT_TRUE(ColorList::read(path, &colors, &error));
    ASSERT_EQ(colors.size(), 2);
    EXPECT_EQ(colors.at(0).key, QStringLiteral("Red"));
    EXPECT_EQ(colors.at(0).color, QColor(255, 0, 0));
    EXPECT_EQ(colors.at(1).key, QStringLiteral("Blue"));
    EXPECT_EQ(colors.at(1).color, QColor::fromRgbF(0, 0, 1, 0.5f));

    // The colour dialog offers them in order (its custom colours are opaque); a list that cannot be
    // read changes nothing.
    ColorList::loadColors(path);
    EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 0, 0));
    EXPECT_EQ(QColorDialog::customColor(1), QColor(0, 0, 255));
    // The missing file must leave the dialog's first colour as the earlier call set it.
    ColorList::loadColors(folder.file(QStringLiteral("missing.txt")));
    EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 0, 0));
    EXPECT_FALSE(ColorList::read(folder.file(QStringLiteral("missing.txt")), &colors, &error));
}

TEST(ColorListTest, TheProgramsOwnColoursAllRead)
{
    loadShellResources();
    QList<ColorList::NamedColor> colors;
    QString error;
    ASSERT_TRUE(ColorList::read(QStringLiteral(":/quexel/colors.txt"), &colors, &error)) << error.toStdString();
    EXPECT_EQ(colors.size(), 12);
    // The dialog has a fixed number of custom slots, so a longer list would not fit into it.
    EXPECT_LE(colors.size(), QColorDialog::customCount());
}

} // namespace
