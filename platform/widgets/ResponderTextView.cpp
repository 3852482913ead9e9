/*
 * Lays a label over an empty text view. Focus changes decide whether the label shows, setOnline()
 * decides its text and the view's focus policy, and each change of text or size ends in
 * layoutPlaceholder().
 */
#include "platform/widgets/ResponderTextView.h"

#include <QLabel>

ResponderTextView::ResponderTextView(QWidget* parent) : QTextEdit(parent)
{
    // Brings the focus policy in line with m_online's initial false; QTextEdit would otherwise
    // accept the focus.
    setOnline(false);
}

void ResponderTextView::setPlaceholder(QLabel* placeholder)
{
    delete m_placeholder;
    m_placeholder = placeholder;
    if (!placeholder)
        return;
    placeholder->setParent(viewport());
    placeholder->setFont(font());
    placeholder->setWordWrap(true);
    // Clicks fall through to the viewport, so clicking on the label still puts the cursor into the
    // text.
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder->setText(m_online ? tr("Enter a comment (Ctrl+R)") : tr("Offline..."));
    placeholder->setVisible(!hasFocus() && document()->isEmpty());
    layoutPlaceholder();
}

void ResponderTextView::setOnline(bool online)
{
    m_online = online;
    setFocusPolicy(online ? Qt::StrongFocus : Qt::NoFocus);
    if (m_placeholder)
        m_placeholder->setText(online ? tr("Enter a comment (Ctrl+R)") : tr("Offline..."));
    // The new text may wrap to another number of lines, which changes the label's height.
    layoutPlaceholder();
}

void ResponderTextView::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    if (m_placeholder)
        m_placeholder->hide();
}

void ResponderTextView::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    if (m_placeholder && document()->isEmpty())
        m_placeholder->show();
}

void ResponderTextView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    layoutPlaceholder();
}

void ResponderTextView::layoutPlaceholder()
{
    if (!m_placeholder)
        return;
    // Across the text's width, as high as its text needs, centred from top to bottom.
    const int padding = int(document()->documentMargin());
    const QRect bounds = viewport()->rect();
    const int width = qMax(0, bounds.width() - 2 * padding);
    // heightForWidth() is not positive when the content's height does not depend on its width, and
    // the size hint serves then. In a viewport of 200 by 100 with a margin of 4, a label 20 high
    // gets x 4, y 40 and width 192.
    const int height = m_placeholder->heightForWidth(width) > 0 ? m_placeholder->heightForWidth(width)
                                                                : m_placeholder->sizeHint().height();
    m_placeholder->setGeometry(padding, (bounds.height() - height) / 2, width, height);
}
