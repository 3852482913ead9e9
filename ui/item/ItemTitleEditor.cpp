/*
 * Ties the title's text box to the shown item and to an edit session. The first change by the user
 * opens the session, further ones extend it, and leaving the box or showing another item writes
 * the trimmed text to the item whose edit began. While a session is open, changes of the selected
 * items do not redraw the text.
 */
#include "ui/item/ItemTitleEditor.h"

#include "model/TODOItem.h"
#include "platform/widgets/AlertPresenter.h"
#include "ui/item/SelectionBinding.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

ItemTitleEditor::ItemTitleEditor(QXRestManager& rest, AlertPresenter& alerts, QWidget* parent)
    : QPlainTextEdit(parent), m_alerts(alerts), m_session(rest, ItemTextEditSession::kTitleComponent)
{
    setObjectName(QStringLiteral("nameTextView"));
    setAccessibleName(tr("Title"));
    setTabChangesFocus(false);
    m_selection = new SelectionBinding(this);
    connect(m_selection, &SelectionBinding::selectionChanged, this, [this] {
        // The item being typed is shown from another list now (a change moved it to another
        // quadrant): the typing goes on.
        if (m_session.isEditing() && getItem() && getItem() == m_session.editedItem())
            return;
        // Another item is shown: what was typed belongs to the one shown before.
        endEditing();
        // The edit has to be ended first: endEditing() reads the text still in the box, which this
        // call replaces with the other item's name.
        showTitle();
    });
    connect(m_selection, &SelectionBinding::selectedItemsChanged, this, [this] {
        if (!m_session.isEditing())
            showTitle();
    });
    connect(this, &QPlainTextEdit::textChanged, this, &ItemTitleEditor::userChanged);
}

void ItemTitleEditor::setRepresentedObject(ArrayController* controller)
{
    m_selection->setController(controller);
}

TODOItem* ItemTitleEditor::getItem() const
{
    return m_selection->item();
}

void ItemTitleEditor::showTitle()
{
    TODOItem* item = getItem();
    const QString name = item ? item->name() : QString();
    // Setting equal text again would still reset the cursor and the editor's undo history.
    if (name == toPlainText())
        return;
    // setPlainText() emits textChanged before it returns; without the flag userChanged() would
    // take a loaded name for typing and open a session.
    m_loading = true;
    setPlainText(name);
    m_loading = false;
}

void ItemTitleEditor::userChanged()
{
    if (m_loading)
        return;
    const QList<TODOItem*> selected = m_selection->selectedItems();
    if (!m_session.isEditing())
        m_session.begin(getItem(), selected);
    else
        m_session.change(selected);
    if (toPlainText().size() > kTitleLimit) {
        Alert alert;
        alert.style = Alert::Style::Warning;
        alert.message = QStringLiteral("Title size limit reached");
        alert.informativeText = QStringLiteral("The item title max size is %1 characters at this moment. Consider "
                                               "adding more text to the notes sections.")
                                    .arg(kTitleLimit);
        alert.buttons = {QStringLiteral("Ok")};
        m_alerts.runModal(alert);
    }
}

void ItemTitleEditor::endEditing()
{
    const QString title = toPlainText().trimmed();
    m_session.end([&title](TODOItem* edited, const QList<TODOItem*>&) {
        // Without an open session this is not called, so passing through the box without typing
        // leaves the name as it was.
        if (edited)
            edited->setName(title);
    });
}

void ItemTitleEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab) {
        Q_EMIT gotoCommentInput();
        // Where there is no comment input to type in (offline, say) Tab goes on from the title to
        // the next control, as anywhere else.
        const QWidget* focused = QApplication::focusWidget();
        // The focus is read after the signal's handlers have run: if it is still here, nobody took
        // it. Return and Enter then simply stay in the title.
        if (event->key() == Qt::Key_Tab && (!focused || focused == this || focused->focusPolicy() == Qt::NoFocus))
            moveFocusOn();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ItemTitleEditor::moveFocusOn()
{
    // The focus chain is a ring, so arriving back at this editor ends the search with the focus
    // unchanged.
    for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain())
        if (next->window() == window() && next->isVisible() && next->isEnabled() && !next->focusProxy()
            && (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
}

void ItemTitleEditor::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A popup such as the context menu borrows the focus for a moment, so the edit stays open; any
    // other loss of focus ends it.
    if (event->reason() != Qt::PopupFocusReason)
        endEditing();
}
