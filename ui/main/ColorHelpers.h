#pragma once

#include <QColor>
#include <QString>

#include <optional>

// Colours in the text form that projects store their quadrant colours in and colour lists name
// them by: "{red, green, blue, alpha}", each a number from 0 to 1. And the text colour that stays
// readable on a coloured background.
class ColorHelpers
{
public:
    ColorHelpers() = delete;

    // "{1.000, 0.000, 0.000, 1.000}" for opaque red.
    static QString stringFromColor(const QColor& color);
    // The colour of a text of up to four numbers between braces, separated by commas, with blanks
    // allowed around every token; nothing for any other text (a fifth number, a missing comma,
    // anything after the closing brace). Missing numbers read as 0, and a missing alpha as 1;
    // numbers are kept between 0 and 1.
    static std::optional<QColor> colorWithString(const QString& text);
    // Black on a background brighter than the threshold, light grey (0.9) on a darker one.
    static QColor textColorForBackground(const QColor& background, double threshold = 0.6);
    // The contrast of two opaque colours by their relative luminance: 1 (alike) to 21 (black on white).
    static double contrastRatio(const QColor& first, const QColor& second);
    // Black or white, whichever stands out more from the background (at least 4.5:1 for any colour).
    static QColor readableTextColor(const QColor& background);
};
