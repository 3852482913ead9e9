#include "ui/main/UndoTarget.h"

#include "platform/web/WebEngine.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace {

bool documentTakes(const QTextDocument& document, bool readOnly, UndoTarget::Command command)
{
    if (readOnly || !document.isUndoRedoEnabled())
        return false;
    return command == UndoTarget::Command::Undo ? document.isUndoAvailable() : document.isRedoAvailable();
}

// A page has the keys in a widget of the view's own, which takes typed text (and asks for the
// input method) only while a field of the page has them.
WebView* pageTyping(QWidget* keyHolder)
{
    if (!keyHolder || !keyHolder->inputMethodQuery(Qt::ImEnabled).toBool())
        return nullptr;
    return WebEngine::viewHolding(keyHolder);
}

} // namespace

UndoTarget::UndoTarget(QWidget* keyHolder)
    : m_line(qobject_cast<QLineEdit*>(keyHolder)),
      m_text(qobject_cast<QTextEdit*>(keyHolder)),
      m_plainText(qobject_cast<QPlainTextEdit*>(keyHolder)),
      m_page(m_line || m_text || m_plainText ? nullptr : pageTyping(keyHolder))
{
}

bool UndoTarget::takes(Command command) const
{
    const bool undo = command == Command::Undo;
    if (m_line)
        return undo ? m_line->isUndoAvailable() : m_line->isRedoAvailable();
    if (m_text)
        return documentTakes(*m_text->document(), m_text->isReadOnly(), command);
    if (m_plainText)
        return documentTakes(*m_plainText->document(), m_plainText->isReadOnly(), command);
    // What the page's field could take back is known to the page alone.
    return m_page != nullptr;
}

bool UndoTarget::run(Command command) const
{
    if (!takes(command))
        return false;
    const bool undo = command == Command::Undo;
    if (m_line)
        undo ? m_line->undo() : m_line->redo();
    else if (m_text)
        undo ? m_text->undo() : m_text->redo();
    else if (m_plainText)
        undo ? m_plainText->undo() : m_plainText->redo();
    else
        m_page->triggerEditCommand(undo ? WebEditCommand::Undo : WebEditCommand::Redo);
    return true;
}
