#include "ui/main/ColorHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorHelpersTest, ColourTextsReadAndWrite)
{
    EXPECT_EQ(ColorHelpers::stringFromColor(QColor(Qt::red)), QStringLiteral("{1.000, 0.000, 0.000, 1.000}"));

    struct Case
    {
        const char* text;
        std::optional<QColor> color;
    };
    const Case cases[] = {
        {"{0.5, 0.5, 0.5, 1}", QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1)},
        {"  {  0.5 ,0.5,   0.5 , 1 }  ", QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1)},
        {"{1.000, 0.000, 0.000, 1.000}", QColor(Qt::red)},
        {"{0.2, 0.4, 0.6}", QColor::fromRgbF(0.2f, 0.4f, 0.6f, 1)}, // a missing alpha is opaque
        {"{0.1, 0.2, 0.3, 0.4, 0.5}", std::nullopt},
        {"{0.1, 0.2, 0.3, 0.4} x", std::nullopt},
        {"{0.1 0.2, 0.3, 0.4}", std::nullopt},
        {"(0.1, 0.2, 0.3, 0.4)", std::nullopt},
        {"{, 0.2}", std::nullopt},
        {"{0.1, }", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QColor> read = ColorHelpers::colorWithString(QLatin1String(c.text));
        ASSERT_EQ(read.has_value(), c.color.has_value());
        if (c.color) {
            EXPECT_EQ(read->rgba(), c.color->rgba());
        }
    }
    // What the program writes, it reads back.
    const QColor teal = QColor::fromRgbF(0.125f, 0.5f, 0.75f, 0.25f);
    EXPECT_EQ(ColorHelpers::colorWithString(ColorHelpers::stringFromColor(teal))->rgba(), teal.rgba());
}

TEST(ColorHelpersTest, TextOnAColouredBackgroundStaysReadable)
{
    const QColor lightGrey = QColor::fromRgbF(0.9f, 0.9f, 0.9f);
    EXPECT_EQ(ColorHelpers::textColorForBackground(QColor(153, 0, 60)), lightGrey);      // brightness 0.6
    EXPECT_EQ(ColorHelpers::textColorForBackground(QColor(156, 0, 60)), QColor(Qt::black)); // 0.61
    EXPECT_EQ(ColorHelpers::textColorForBackground(QColor(Qt::yellow)), QColor(Qt::black));
    EXPECT_EQ(ColorHelpers::textColorForBackground(QColor(Qt::darkBlue)), lightGrey);
    EXPECT_EQ(ColorHelpers::textColorForBackground(QColor(Qt::yellow), 1.0), lightGrey);
}

} // namespace
