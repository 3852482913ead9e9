/*
 * Checks how a line of text becomes a colour theme and how a file of such lines becomes a list. A
 * line has a kind, its numbers and a name, separated by colons, and yields four quadrant colours.
 * Those colours are then followed to their outputs: the text form, the preview picture and the
 * four colour texts of a project. Structure decides whether a line is accepted, while an
 * unreadable number inside a well-formed line merely becomes 0.
 */
#include "model/DocumentFixture.h"

#include "model/TODOList.h"
#include "ui/lists/ColorTheme.h"
#include "ui/lists/ColorThemeProducer.h"

#include <gtest/gtest.h>

namespace {

// Nearly the same colours in two notations: 0.36 times 255 is 91.8, and the hexadecimal 5C is 92.
const QString kCalm = QStringLiteral("d:0.36 0.644 0.751 0.636 0.778 0.833 0.636 0.778 0.833 0.854 0.927 0.919:Calm");
const QString kHex = QStringLiteral("h:5CA4BF A2C6D4 A2C6D4 DAECEA:Calm");

TEST(ColorThemeLine, AcceptsOrRejectsByKindFieldsAndNumberCount)
{
    struct Case
    {
        const char* name;
        QString line;
        bool valid;
    };
    // Real and integer kinds need exactly twelve numbers, three per quadrant; the hexadecimal kind
    // needs four colours. Surplus numbers are rejected rather than ignored, and a second colon is
    // not taken as part of the name.
    const Case cases[] = {
        {"real numbers", kCalm, true},
        {"integers", QStringLiteral("i:92 164 191 162 198 212 162 198 212 218 236 234:Calm"), true},
        {"hexadecimal", kHex, true},
        {"only the kind's first character counts", QStringLiteral("hex:5CA4BF A2C6D4 A2C6D4 DAECEA:Calm"), true},
        {"a blank before the kind", QStringLiteral(" h:5CA4BF A2C6D4 A2C6D4 DAECEA:Calm"), false},
        {"an unknown kind", QStringLiteral("x:5CA4BF A2C6D4 A2C6D4 DAECEA:Calm"), false},
        {"an empty kind", QStringLiteral(":5CA4BF A2C6D4 A2C6D4 DAECEA:Calm"), false},
        {"eleven integers", QStringLiteral("i:92 164 191 162 198 212 162 198 212 218 236:Calm"), false},
        {"thirteen integers", QStringLiteral("i:92 164 191 162 198 212 162 198 212 218 236 234 1:Calm"), false},
        {"runs of spaces and tabs", QStringLiteral("i:\t92  164\t\t191 162 198 212 162 198 212 218 236 234  :Calm"), true},
        {"three hexadecimal colours", QStringLiteral("h:5CA4BF A2C6D4 A2C6D4:Calm"), false},
        {"a colon in the name", QStringLiteral("h:5CA4BF A2C6D4 A2C6D4 DAECEA:Calm:er"), false},
        {"no name field", QStringLiteral("h:5CA4BF A2C6D4 A2C6D4 DAECEA"), false},
        {"an empty line", QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorTheme::withString(c.line).has_value(), c.valid) << c.name;
}

TEST(ColorThemeLine, ReadsColoursAsWrittenWithoutClamping)
{
    // Integers are divided by 255, so 510 gives 2 and stays above 1. The fourth component in the
    // text is a constant 1, since a line carries no opacity.
    const auto integers = ColorTheme::withString(QStringLiteral("i:510 0 255 0 0 0 0 0 0 0 0 0:Bright  "));
    ASSERT_TRUE(integers);
    EXPECT_EQ(integers->quadrantColorText(0), QStringLiteral("{2, 0, 1, 1}"));
    EXPECT_EQ(integers->name(), QStringLiteral("Bright  ")) << "the name keeps its trailing blanks";

    const auto hex = ColorTheme::withString(QStringLiteral("h:#5CA4BF 0x5CA4BF 5CA4BF zz:Hex"));
    // Four items satisfy the count, so the line is accepted although two of them cannot be read;
    // those turn into 0, 0, 0.
    ASSERT_TRUE(hex);
    EXPECT_EQ(hex->quadrantColorText(0), QStringLiteral("{0, 0, 0, 1}")) << "a number sign is not a hexadecimal digit";
    // 5C, A4 and BF are 92, 164 and 191; divided by 255 and written with six significant digits
    // they give these values.
    EXPECT_EQ(hex->quadrantColorText(1), QStringLiteral("{0.360784, 0.643137, 0.74902, 1}"));
    EXPECT_EQ(hex->quadrantColorText(2), QStringLiteral("{0.360784, 0.643137, 0.74902, 1}"));
    EXPECT_EQ(hex->quadrantColorText(3), QStringLiteral("{0, 0, 0, 1}"));

    // Reading stops at the first character that does not fit: 0.5x still gives 0.5, while abc has
    // no leading number and gives 0.
    const auto reals = ColorTheme::withString(QStringLiteral("d:0.5 0.25 1 abc 0.5x 1e-1 0 0 0 0 0 0:Reals"));
    ASSERT_TRUE(reals);
    EXPECT_EQ(reals->quadrantColorText(0), QStringLiteral("{0.5, 0.25, 1, 1}")) << "%g drops trailing zeros";
    EXPECT_EQ(reals->quadrantColorText(1), QStringLiteral("{0, 0.5, 0.1, 1}")) << "unreadable numbers are 0";
    EXPECT_EQ(ColorTheme::withString(kCalm)->quadrantColorText(0), QStringLiteral("{0.36, 0.644, 0.751, 1}"));
}

TEST(ColorThemeLine, PreviewShowsTheQuadrantsInPlace)
{
    // Gives each quadrant a different colour, so a swapped pair would show up in the corner
    // pixels.
    const auto theme = ColorTheme::withString(QStringLiteral("d:0.5 0 0 0 1 0 0 0 1 1 1 1:Preview"));
    ASSERT_TRUE(theme);
    const QImage image = theme->image();
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.pixel(0, 0), qRgb(127, 0, 0)) << "0.5 times 255, truncated";
    EXPECT_EQ(image.pixel(31, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(0, 31), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(31, 31), qRgb(255, 255, 255));
    // Pixel 15 is the last one of the first square; the next square starts at 16.
    EXPECT_EQ(image.pixel(15, 15), qRgb(127, 0, 0)) << "each quadrant fills a 16-pixel square";
}

TEST(ColorThemeFile, OneBadLineVoidsTheWholeFile)
{
    struct Case
    {
        const char* name;
        QString text;
        int themes; // -1: rejected
    };
    const QString two = kCalm + QStringLiteral("\n") + kHex;
    // White space around the whole text is dropped before the lines are judged, but an empty line
    // between two themes counts as a bad line. Carriage return with line feed ends in the same
    // rejection.
    const Case cases[] = {
        {"two lines", two, 2},
        {"blank lines around the themes", QStringLiteral("\n\n  ") + two + QStringLiteral("\n\n"), 2},
        {"a blank line between themes", kCalm + QStringLiteral("\n\n") + kHex, -1},
        {"carriage return and line feed", kCalm + QStringLiteral("\r\n") + kHex + QStringLiteral("\r\n"), -1},
        {"a paragraph separator", kCalm + QChar(0x2029) + kHex, 2},
        {"one bad line", two + QStringLiteral("\nh:1 2 3:Bad"), -1},
        {"an empty file", QString(), -1},
    };
    for (const Case& c : cases) {
        // A missing producer is mapped to -1, which keeps a rejected file apart from one that
        // loads with no themes.
        const auto producer = ColorThemeProducer::withText(c.text);
        EXPECT_EQ(producer ? int(producer->themes().size()) : -1, c.themes) << c.name;
    }
    // The first name ends inside the text and keeps its two blanks; the last one loses them with
    // the end of the file.
    const auto trailing = ColorThemeProducer::withText(kHex + QStringLiteral("  \n") + kHex + QStringLiteral("  \n"));
    ASSERT_TRUE(trailing);
    EXPECT_EQ(trailing->themes()[0].name(), QStringLiteral("Calm  "));
    EXPECT_EQ(trailing->themes()[1].name(), QStringLiteral("Calm")) << "the file's trailing white space is trimmed";
}

TEST(ColorThemeFile, TheProgramsThemesLoadAndAMissingResourceGivesNone)
{
    const auto program = ColorThemeProducer::withResourceNamed(QStringLiteral("colorthemes"));
    ASSERT_TRUE(program);
    // A lower bound lets themes be added to the resource, but the first one has to stay Calm.
    EXPECT_GE(program->themes().size(), 4);
    EXPECT_EQ(program->themes().first().name(), QStringLiteral("Calm"));
    EXPECT_FALSE(ColorThemeProducer::withResourceNamed(QStringLiteral("nothemes")));
}

// Adds nothing to the base, but gives the test that needs a document a suite of its own;
// googletest does not allow TEST and TEST_F to share a suite name.
class ColorThemeProjectTest : public DocumentFixture
{
};

TEST_F(ColorThemeProjectTest, ApplyingWritesTheFourColourTexts)
{
    TODOList* project = document->newProject();
    // Twelve numbers are taken in threes, in quadrant order, so 0.1 0.2 0.3 belongs to the third
    // quadrant.
    ColorTheme::withString(QStringLiteral("d:0.5 0.25 1 0 0 0 0.1 0.2 0.3 1 1 1:Test"))->applyTo(*project);
    EXPECT_EQ(project->colorFirstQuadrant(), QStringLiteral("{0.5, 0.25, 1, 1}"));
    EXPECT_EQ(project->colorSecondQuadrant(), QStringLiteral("{0, 0, 0, 1}"));
    EXPECT_EQ(project->colorThirdQuadrant(), QStringLiteral("{0.1, 0.2, 0.3, 1}"));
    EXPECT_EQ(project->colorFourthQuadrant(), QStringLiteral("{1, 1, 1, 1}"));
}

} // namespace
