#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <optional>

class TODOList;

// A named set of four quadrant colours (top left, top right, bottom left, bottom right) that the
// user applies to a project in one step. A theme is one line of the theme file:
//   KIND:COLOURS:NAME
// where only KIND's first character counts: "d" twelve real numbers (red, green and blue of each
// colour, 0 to 1), "i" twelve integers (0 to 255), "h" four hexadecimal RRGGBB numbers. Values are
// taken as written, out of range ones included; alpha is always 1.
class ColorTheme
{
public:
    // The theme of one line; nothing (and a log line saying why) when the line is not valid.
    static std::optional<ColorTheme> withString(const QString& line);

    QString name() const { return m_name; }
    // The four colours in their quadrants, 32 by 32 pixels.
    QImage image() const { return m_image; }

    // The colour texts a project stores for its quadrants: "{%g, %g, %g, 1}".
    QString quadrantColorText(int index) const;
    // Writes the four colour texts into the project's quadrant colours.
    void applyTo(TODOList& project) const;

private:
    struct Components
    {
        double red = 0;
        double green = 0;
        double blue = 0;
    };

    ColorTheme() = default;
    bool importDoubleString(const QString& colours);
    bool importIntegerString(const QString& colours);
    bool importHexString(const QString& colours);
    static std::optional<QStringList> splitInTokens(const QString& text, int expectedCount);
    QImage buildImage() const;

    std::array<Components, 4> m_colors{};
    QString m_name;
    QImage m_image;
};
