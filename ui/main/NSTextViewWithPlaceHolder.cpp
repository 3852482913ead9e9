/*
 * A text editor that paints its own placeholder over the empty viewport and inserts drops as plain
 * text, linked when an address comes along. Whether the placeholder shows is worked out at each
 * paint from the string, the document and the focus, so a change to the string or the focus has to
 * ask for a repaint.
 */
#include "ui/main/NSTextViewWithPlaceHolder.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextDocumentFragment>

NSTextViewWithPlaceHolder::NSTextViewWithPlaceHolder(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
}

void NSTextViewWithPlaceHolder::setPlaceholderString(const QString& placeholder)
{
    m_placeholder = placeholder;
    viewport()->update();
}

bool NSTextViewWithPlaceHolder::isShowingPlaceholder() const
{
    // A null string means that no placeholder was set.
    return !m_placeholder.isNull() && document()->isEmpty() && !hasFocus();
}

void NSTextViewWithPlaceHolder::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    if (!isShowingPlaceholder())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    const qreal margin = document()->documentMargin();
    // Insetting by the document's margin starts the placeholder where typed text would start.
    painter.drawText(viewport()->rect().adjusted(int(margin), int(margin), -int(margin), 0),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_placeholder);
}

void NSTextViewWithPlaceHolder::focusInEvent(QFocusEvent* event)
{
    // The update merely schedules a paint, which runs after the focus has changed, so asking
    // before the base handler is early enough.
    viewport()->update();
    QTextEdit::focusInEvent(event);
}

void NSTextViewWithPlaceHolder::focusOutEvent(QFocusEvent* event)
{
    viewport()->update();
    QTextEdit::focusOutEvent(event);
}

void NSTextViewWithPlaceHolder::dropEvent(QDropEvent* event)
{
    // The dropped content is taken as plain text; with an address along, the text links to it.
    // Neither is written to the log: dropped text may be private.
    const QMimeData* data = event->mimeData();
    // HTML wins over plain text and loses its markup on the way: "<b>Hi</b>" becomes "Hi".
    const QString text = data->hasHtml() ? QTextDocumentFragment::fromHtml(data->html()).toPlainText() : data->text();
    QTextCharFormat format;
    if (data->hasUrls() && !data->urls().isEmpty()) {
        format.setAnchor(true);
        // Of several addresses, the first becomes the link.
        format.setAnchorHref(data->urls().first().toString(QUrl::FullyEncoded));
        format.setForeground(Qt::blue);
        format.setFontUnderline(true);
    }
    QTextCursor cursor = textCursor();
    cursor.insertText(text, format);
    event->acceptProposedAction();
}
