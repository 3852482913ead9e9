/*
 * Finds the character under the pointer through the document layout, and swaps it for the other
 * box when a left press hits one. Presses elsewhere go on to QTextEdit.
 */
#include "ui/main/SubTaskTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>

SubTaskTextView::SubTaskTextView(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    viewport()->setMouseTracking(true);
}

int SubTaskTextView::characterAt(const QPoint& point) const
{
    // The layout counts from the top of the document, so the scrolled distance is added to the
    // viewport point.
    const QPointF inDocument(point.x() + horizontalScrollBar()->value(), point.y() + verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(inDocument, Qt::ExactHit);
    // characterCount includes the closing paragraph separator: "abc" counts 4, and only positions
    // 0 to 2 are text.
    if (position < 0 || position >= document()->characterCount() - 1)
        return -1;
    return position;
}

void SubTaskTextView::mousePressEvent(QMouseEvent* event)
{
    const int position = event->button() == Qt::LeftButton ? characterAt(event->position().toPoint()) : -1;
    const QChar character = position >= 0 ? document()->characterAt(position) : QChar();
    if (character != kOpenBox && character != kTickedBox) {
        QTextEdit::mousePressEvent(event);
        return;
    }
    // A cursor of its own selects the one character, so the widget's caret is not used; insertText
    // replaces the selection as an undoable edit.
    QTextCursor box(document());
    box.setPosition(position);
    box.setPosition(position + 1, QTextCursor::KeepAnchor);
    box.insertText(QString(character == kOpenBox ? kTickedBox : kOpenBox));
}

void SubTaskTextView::mouseMoveEvent(QMouseEvent* event)
{
    QTextEdit::mouseMoveEvent(event);
    const int position = characterAt(event->position().toPoint());
    if (position < 0)
        return;
    const QChar character = document()->characterAt(position);
    viewport()->setCursor(character == kOpenBox || character == kTickedBox ? Qt::PointingHandCursor : Qt::IBeamCursor);
}
