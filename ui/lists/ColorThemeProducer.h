#pragma once

#include "ui/lists/ColorTheme.h"

#include <QList>
#include <QString>

#include <optional>

// The colour themes of the program, read once from a theme file: one theme a line, in file
// order. White space around the whole text is ignored; every other line end separates two lines,
// so an empty line (or a carriage return before a line feed) is an invalid line, and one invalid
// line voids the whole file.
class ColorThemeProducer
{
public:
    // The themes of the resource of that name (the program's is "colorthemes"); nothing when it is
    // missing, not UTF-8 or holds an invalid line.
    static std::optional<ColorThemeProducer> withResourceNamed(const QString& name);
    // The themes of a theme file's text; nothing when a line is invalid.
    static std::optional<ColorThemeProducer> withText(const QString& text);

    const QList<ColorTheme>& themes() const { return m_themes; }

private:
    ColorThemeProducer() = default;

    QList<ColorTheme> m_themes;
};
