#include "ui/main/ColorHelpers.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// Reads the text the way a scanner of tokens does: blanks are skipped before every token.
class ColorTextReader
{
public:
    explicit ColorTextReader(const QString& text) : m_text(text) {}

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

    const QString& m_text;
    qsizetype m_pos = 0;
};

} // namespace

QString ColorHelpers::stringFromColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return QString::asprintf("{%0.3f, %0.3f, %0.3f, %0.3f}", rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

std::optional<QColor> ColorHelpers::colorWithString(const QString& text)
{
    ColorTextReader reader(text);
    if (!reader.take(QLatin1Char('{')))
        return std::nullopt;
    double components[4] = {0, 0, 0, 1};
    int count = 0;
    std::optional<double> value = reader.number();
    if (!value)
        return std::nullopt;
    components[count++] = *value;
    while (!reader.take(QLatin1Char('}'))) {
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
