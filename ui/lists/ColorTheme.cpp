/*
 * Parses one theme line into four RGB colours, builds a small preview from them and writes them as
 * colour texts into a project. withString() picks one of three import methods by the line's first
 * letter; each splits the colour field with splitInTokens() and stores its numbers on a scale
 * where 1 is full intensity. The name and the image are filled in only after an import succeeds,
 * and no method changes the theme after that.
 */
#include "ui/lists/ColorTheme.h"

#include "model/TODOList.h"
#include "model/Utils.h"

#include <QColor>
#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

constexpr int kThemeColors = 4;
constexpr int kComponentCount = 3 * kThemeColors;
constexpr int kPreviewSize = 32;

// The number at the start of the text, as a scanner reads it: trailing characters are ignored and
// a text that starts with no number reads as 0. Independent of the user's locale.
float leadingReal(const QString& text)
{
    // Reads "0.5x" as 0.5, ".5" as 0.5 and "1e" as 1, since an exponent without digits is left out
    // of the match.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).toFloat() : 0.0f;
}

qint64 leadingInteger(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = match.captured(0).toLongLong(&ok);
    // A number that fits 64 bits is clamped to the int range: 3000000000 becomes 2147483647.
    if (ok)
        return std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // Too long even for 64 bits: only the sign decides which end of the range is taken.
    return match.captured(0).startsWith(QLatin1Char('-')) ? std::numeric_limits<int>::min()
                                                          : std::numeric_limits<int>::max();
}

int previewSample(double component)
{
    // 0.5 gives 127, as the fraction is cut off; 1.2 gives 306 and is held at 255. Only the
    // preview is clamped, the stored components keep their value.
    return std::clamp(int(component * 255), 0, 255);
}

} // namespace

std::optional<ColorTheme> ColorTheme::withString(const QString& line)
{
    // A colon inside the name makes a fourth field, so such a line is rejected.
    const QStringList fields = line.split(QLatin1Char(':'));
    if (fields.size() != 3) {
        qWarning().noquote() << QStringLiteral("ERROR: String format requires 3 colon-separated tokens. %1 found").arg(fields.size());
        return std::nullopt;
    }
    ColorTheme theme;
    bool valid = false;
    const QString& kind = fields[0];
    if (kind.isEmpty()) {
        qWarning().noquote() << QStringLiteral("ERROR: String format must start with 'h', 'i' or 'd'. Got ''");
        return std::nullopt;
    }
    // Case matters, and a blank before the letter lands in the default branch.
    switch (kind.at(0).unicode()) {
    case 'd':
        valid = theme.importDoubleString(fields[1]);
        break;
    case 'i':
        valid = theme.importIntegerString(fields[1]);
        break;
    case 'h':
        valid = theme.importHexString(fields[1]);
        break;
    default:
        qWarning().noquote() << QStringLiteral("ERROR: String format must start with 'h', 'i' or 'd'. Got '%1'").arg(kind.at(0));
        return std::nullopt;
    }
    // The reason has been logged by splitInTokens(), the one place where an import fails.
    if (!valid)
        return std::nullopt;
    theme.m_name = fields[2];
    theme.m_image = theme.buildImage();
    return theme;
}

QString ColorTheme::quadrantColorText(int index) const
{
    if (index < 0 || index >= kThemeColors)
        return QString();
    const Components& c = m_colors[size_t(index)];
    // %g keeps six significant digits and drops trailing zeros: the integers 255 128 0 end up as
    // "{1, 0.501961, 0, 1}".
    return QString::asprintf("{%g, %g, %g, 1}", c.red, c.green, c.blue);
}

void ColorTheme::applyTo(TODOList& project) const
{
    project.setColorFirstQuadrant(quadrantColorText(0));
    project.setColorSecondQuadrant(quadrantColorText(1));
    project.setColorThirdQuadrant(quadrantColorText(2));
    project.setColorFourthQuadrant(quadrantColorText(3));
}

bool ColorTheme::importDoubleString(const QString& colours)
{
    const std::optional<QStringList> numbers = splitInTokens(colours, kComponentCount);
    if (!numbers)
        return false;
    // Three tokens in a row make one colour: the third colour, k = 2, takes tokens 6, 7 and 8.
    for (int k = 0; k < kThemeColors; ++k)
        m_colors[size_t(k)] = {leadingReal(numbers->at(3 * k)), leadingReal(numbers->at(3 * k + 1)),
                               leadingReal(numbers->at(3 * k + 2))};
    return true;
}

bool ColorTheme::importIntegerString(const QString& colours)
{
    const std::optional<QStringList> numbers = splitInTokens(colours, kComponentCount);
    if (!numbers)
        return false;
    // Dividing by 255.0 rather than 255 keeps the fraction; integer division would turn 128 into
    // 0.
    for (int k = 0; k < kThemeColors; ++k)
        m_colors[size_t(k)] = {leadingInteger(numbers->at(3 * k)) / 255.0, leadingInteger(numbers->at(3 * k + 1)) / 255.0,
                               leadingInteger(numbers->at(3 * k + 2)) / 255.0};
    return true;
}

bool ColorTheme::importHexString(const QString& colours)
{
    const std::optional<QStringList> numbers = splitInTokens(colours, kThemeColors);
    if (!numbers)
        return false;
    for (int k = 0; k < kThemeColors; ++k) {
        const QColor color = Utils::colorWithHexColorString(numbers->at(k));
        m_colors[size_t(k)] = {color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0};
    }
    return true;
}

std::optional<QStringList> ColorTheme::splitInTokens(const QString& text, int expectedCount)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    // A run of blanks counts as one separator, and blanks at either end of the field add no token.
    const QStringList tokens = text.split(blanks, Qt::SkipEmptyParts);
    if (tokens.size() != expectedCount) {
        qWarning().noquote() << QStringLiteral("ERROR: Theme string format requires %1 numbers. %2 found")
                                    .arg(expectedCount)
                                    .arg(tokens.size());
        return std::nullopt;
    }
    return tokens;
}

QImage ColorTheme::buildImage() const
{
    // One pixel per quadrant, in place, then shown large without smoothing.
    QImage pixels(2, 2, QImage::Format_RGB888);
    for (int k = 0; k < kThemeColors; ++k) {
        const Components& c = m_colors[size_t(k)];
        // Column k % 2, row k / 2: index 1 is top right and index 2 bottom left.
        pixels.setPixel(k % 2, k / 2, qRgb(previewSample(c.red), previewSample(c.green), previewSample(c.blue)));
    }
    return pixels.scaled(kPreviewSize, kPreviewSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
