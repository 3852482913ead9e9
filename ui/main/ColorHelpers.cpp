/*
 * Converts colours to and from their brace text and picks text colours for a background. Parsing
 * pulls one token at a time from ColorTextReader and gives up at the first that does not fit. The
 * two text colour choices measure differently: textColorForBackground compares the HSV value with
 * a threshold, while readableTextColor compares contrast ratios built on relative luminance.
 */
#include "ui/main/ColorHelpers.h"

#include <algorithm>
#include <cmath>

#include <QLocale>
#include <QRegularExpression>

namespace {

// Reads the text the way a scanner of tokens does: blanks are skipped before every token.
class ColorTextReader
{
public:
    explicit ColorTextReader(const QString& text) : m_text(text) {}

    // Moves past the token only when it matches, so a caller can try one token and then another at
    // the same place.
    bool take(QChar token)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == token) {
            ++m_pos;
            return true;
        }
        return false;
    }

    std::optional<double> number()
    {
        static const QRegularExpression decimal(QStringLiteral(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
        skipBlanks();
        // Anchored at the current position, so text such as "x1" gives no number instead of
        // skipping ahead to the 1.
        const QRegularExpressionMatch match =
            decimal.match(m_text, m_pos, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return std::nullopt;
        m_pos = match.capturedEnd();
        return QLocale::c().toDouble(match.captured());
    }

    bool atEnd()
    {
        skipBlanks();
        return m_pos == m_text.size();
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // A reference, not a copy: the text must outlive the reader.
    const QString& m_text;
    qsizetype m_pos = 0;
};

} // namespace

QString ColorHelpers::stringFromColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // asprintf writes a decimal point whatever the user's locale. A decimal comma would read back
    // as a separator.
    return QString::asprintf("{%0.3f, %0.3f, %0.3f, %0.3f}", rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

std::optional<QColor> ColorHelpers::colorWithString(const QString& text)
{
    ColorTextReader reader(text);
    if (!reader.take(QLatin1Char('{')))
        return std::nullopt;
    // Preset for numbers left out: "{0.5}" becomes red 0.5, green 0, blue 0, alpha 1. The first
    // number is required, so "{}" gives nothing.
    double components[4] = {0, 0, 0, 1};
    int count = 0;
    std::optional<double> value = reader.number();
    if (!value)
        return std::nullopt;
    components[count++] = *value;
    while (!reader.take(QLatin1Char('}'))) {
        // The count is tested before a further number is read, which keeps writes within the four
        // components. A comma must be followed by a number, so "{1,}" fails too.
        if (count == 4 || !reader.take(QLatin1Char(',')))
            return std::nullopt;
        value = reader.number();
        if (!value)
            return std::nullopt;
        components[count++] = *value;
    }
    if (!reader.atEnd())
        return std::nullopt;
    for (double& component : components)
        component = qBound(0.0, component, 1.0);
    return QColor::fromRgbF(float(components[0]), float(components[1]), float(components[2]), float(components[3]));
}

QColor ColorHelpers::textColorForBackground(const QColor& background, double threshold)
{
    // Compared at the colour's own precision, so that a brightness of exactly the threshold is not above it.
    if (background.toHsv().valueF() > float(threshold))
        return QColor(Qt::black);
    return QColor::fromRgbF(0.9f, 0.9f, 0.9f, 1.0f);
}

namespace {

double relativeLuminance(const QColor& color)
{
    // Undoes the sRGB curve, because the weights below apply to linear light. They add up to 1, so
    // white gives 1 and black 0; alpha plays no part.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

double ColorHelpers::contrastRatio(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The larger luminance goes on top, so the order of the arguments does not matter, and the
    // 0.05 keeps the divisor above zero. Black and white give 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ColorHelpers::readableTextColor(const QColor& background)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // A tie goes to black. A grey of 0.5 has a luminance near 0.21, so black reaches about 5.3 and
    // white about 4.0, and black is chosen.
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}
