/*
 * Loads a theme file from the program's resources, decodes it strictly as UTF-8 and turns each of
 * its lines into a ColorTheme. withResourceNamed() does the reading and hands the text to
 * withText(), which does the parsing and also works on a text from elsewhere.
 */
#include "ui/lists/ColorThemeProducer.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

// Outside any namespace: the resource's initialiser is declared where it is called.
static void loadThemeResources()
{
    // The static initialiser runs once, however often themes are loaded.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(project_list_resources);
        return true;
    }();
    Q_UNUSED(loaded);
}

std::optional<ColorThemeProducer> ColorThemeProducer::withResourceNamed(const QString& name)
{
    loadThemeResources();
    QFile file(QStringLiteral(":/quexel/themes/%1.txt").arg(name));
    std::optional<QString> text;
    if (file.open(QIODevice::ReadOnly)) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString decoded = decoder.decode(file.readAll());
        // Badly encoded text is dropped here, so it ends in the same warning as a file that cannot
        // be opened.
        if (!decoder.hasError())
            text = std::move(decoded);
    }
    if (!text) {
        qWarning().noquote() << QStringLiteral("ERROR: Cannot open theme file '%1.txt'").arg(name);
        return std::nullopt;
    }
    return withText(*text);
}

std::optional<ColorThemeProducer> ColorThemeProducer::withText(const QString& text)
{
    // Every line end counts on its own: a carriage return and line feed pair leaves an empty line.
    static const QRegularExpression lineEnds(QStringLiteral("[\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}]"));
    // An empty text still splits into one empty line, which is no theme, so a producer returned
    // from here has at least one.
    const QStringList lines = text.trimmed().split(lineEnds);
    ColorThemeProducer producer;
    producer.m_themes.reserve(lines.size());
    for (const QString& line : lines) {
        std::optional<ColorTheme> theme = ColorTheme::withString(line);
        if (!theme) {
            qWarning().noquote() << QStringLiteral("ERROR: Invalid color theme string: '%1'").arg(line);
            return std::nullopt;
        }
        producer.m_themes.append(std::move(*theme));
    }
    return producer;
}
