/*
 * Moves a link between one text field and the selected items. The user's first keystroke opens an
 * edit session on the current selection, and later keystrokes update it. When the field commits or
 * the selection changes, the session ends and the text goes into the items it held. Outside an
 * edit, the field follows the selection.
 */
#include "ui/item/ItemLinkEditor.h"

#include "exchange/ItemLinkOpener.h"
#include "model/TODOItem.h"
#include "ui/item/SelectionBinding.h"

namespace {

const QString kLinkKey = QStringLiteral("macResourceURL");

} // namespace

ItemLinkEditor::ItemLinkEditor(LinkTextField* field, QXRestManager& rest, const ItemLinkOpener& opener, QObject* parent)
    : QObject(parent), m_field(field), m_opener(opener), m_session(rest, ItemTextEditSession::kLinkComponent)
{
    m_selection = new SelectionBinding(this);
    field->setLinkOpener(this);
    connect(m_selection, &SelectionBinding::selectionChanged, this, [this] {
        // What was typed belongs to the items selected before.
        if (m_session.isEditing())
            m_field->setEditionMode(false);
        // Must run before showLink: commit reads the typed text from the field, and showLink
        // replaces that text with the new selection's link.
        commit();
        showLink();
    });
    connect(m_selection, &SelectionBinding::selectedItemsChanged, this, [this] {
        if (!m_session.isEditing())
            showLink();
    });
    // Qt emits textEdited for the user's changes but not for setText, so the text that showLink
    // puts in never starts a session.
    connect(field, &QLineEdit::textEdited, this, [this] {
        if (!m_session.isEditing())
            m_session.begin(m_selection->item(), m_selection->selectedItems());
        else
            m_session.change(m_selection->selectedItems());
    });
    connect(field, &LinkTextField::linkCommitted, this, &ItemLinkEditor::commit);
}

void ItemLinkEditor::commit()
{
    const QString link = m_field->text().trimmed();
    // Writes to the items the session held, not to those selected now, which may already be
    // others. A field with nothing but blanks clears their link.
    m_session.end([&link](TODOItem*, const QList<TODOItem*>& held) {
        for (TODOItem* item : held)
            item->setMacResourceURL(link.isEmpty() ? QString() : link);
    });
}

void ItemLinkEditor::setRepresentedObject(ArrayController* controller)
{
    m_selection->setController(controller);
}

void ItemLinkEditor::editingMacResourceURL()
{
    m_field->alternateEditionMode();
}

void ItemLinkEditor::openItemLink(LinkTextField*)
{
    if (TODOItem* item = m_selection->item())
        m_opener.openResourceURLForItem(*item);
}

void ItemLinkEditor::showLink()
{
    const std::optional<QVariant> shared = m_selection->commonValue(kLinkKey);
    const QString link = shared ? shared->toString() : QString();
    // Setting the same text again would still move the cursor and drop the selection and undo
    // history.
    if (link == m_field->text())
        return;
    m_field->setText(link);
    // A link longer than the field shows its beginning (the scheme, the host), not its end, unless
    // the user is editing it.
    if (!m_field->hasFocus())
        m_field->home(false);
}
