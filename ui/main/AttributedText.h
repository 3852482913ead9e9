#pragma once

#include <QColor>
#include <QFont>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <optional>

// A text with one style over its whole length, as titles, counters and links show it: a colour, a
// font, an alignment, lines under or through it, a link. Unset parts keep the view's own style.
struct AttributedText
{
    QString text;
    std::optional<QColor> foreground;
    std::optional<QFont> font;
    Qt::Alignment alignment;
    bool underline = false;
    bool strikethrough = false;
    QUrl link;
};

Q_DECLARE_METATYPE(AttributedText)
