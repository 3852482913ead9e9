/*
 * Shows a link as underlined, read-only text and becomes an ordinary line editor on request.
 * Outside edit mode the press handlers open the link through the delegate or start editing, and
 * leave every other press to QLineEdit. The end of typing in edit mode turns the mode off and
 * emits the text.
 */
#include "ui/item/LinkTextField.h"

#include "platform/widgets/TypingEnd.h"

#include <QKeyEvent>
#include <QMouseEvent>

LinkTextField::LinkTextField(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("linkTextField"));
    setAccessibleName(tr("Link"));
    setReadOnly(true);
    QFont font = this->font();
    font.setUnderline(true);
    setFont(font);
    connect(this, &QLineEdit::textChanged, this, &LinkTextField::updateCursor);
    connect(new TypingEnd(*this), &TypingEnd::ended, this, [this] {
        if (!m_editionMode)
            return;
        // The mode goes off before the signal, so receivers find the field read-only, and a
        // further end of typing stops at the check above instead of committing twice.
        setEditionMode(false);
        Q_EMIT linkCommitted(text());
    });
    updateCursor();
}

void LinkTextField::setEditionMode(bool on)
{
    // Switching the mode emits nothing by itself; linkCommitted comes only from the end-of-typing
    // handler.
    m_editionMode = on;
    setReadOnly(!on);
    QFont font = this->font();
    font.setUnderline(!on);
    setFont(font);
}

void LinkTextField::alternateEditionMode()
{
    setEditionMode(!m_editionMode);
    if (m_editionMode) {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    }
}

void LinkTextField::updateCursor()
{
    if (text().isEmpty())
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
}

void LinkTextField::mousePressEvent(QMouseEvent* event)
{
    if (!m_editionMode && event->button() == Qt::LeftButton) {
        if (text().isEmpty()) {
            alternateEditionMode();
            return;
        }
        if (m_linkOpener) {
            m_linkOpener->openItemLink(this);
            return;
        }
    }
    QLineEdit::mousePressEvent(event);
}

void LinkTextField::keyPressEvent(QKeyEvent* event)
{
    if (!m_editionMode) {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_linkOpener && !text().isEmpty()) {
            m_linkOpener->openItemLink(this);
            return;
        }
        if (event->key() == Qt::Key_F2) {
            alternateEditionMode();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}
