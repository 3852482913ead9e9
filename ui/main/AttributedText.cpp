/*
 * Builds a text styled as a link in blue with an underline.
 */
#include "ui/main/AttributedText.h"

AttributedText AttributedText::hyperlink(const QString& text, const QUrl& url)
{
    AttributedText link;
    link.text = text;
    link.link = url;
    link.foreground = QColor(Qt::blue);
    link.underline = true;
    return link;
}
