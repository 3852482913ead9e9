/*
 * Brackets one text edit with the REST client's editing hold. begin() resets the state and goes on
 * into change(), which collects the items and renews the hold; end() commits the text, marks the
 * items edited and only then frees the hold.
 */
#include "ui/item/ItemTextEditSession.h"

#include "model/TODOItem.h"
#include "platform/ManagedObjectLists.h"
#include "sync/QXRestManager.h"

#include <algorithm>

const QString ItemTextEditSession::kTitleComponent = QStringLiteral("nameTextViewItemViewController");
const QString ItemTextEditSession::kLinkComponent = QStringLiteral("linkTextFieldItemViewController");
const QString ItemTextEditSession::kOwnerEmailComponent = QStringLiteral("ownerEmailTextFieldItemViewController");

ItemTextEditSession::ItemTextEditSession(QXRestManager& rest, QString componentName)
    : m_rest(rest), m_component(std::move(componentName))
{
}

void ItemTextEditSession::begin(TODOItem* shown, const QList<TODOItem*>& selected)
{
    m_editing = true;
    m_editedItem = shown;
    m_held.clear();
    change(selected);
}

void ItemTextEditSession::change(const QList<TODOItem*>& selected)
{
    if (selected.isEmpty())
        return;
    // Items add up over the whole edit: starting with A and B and typing on with B and C selected
    // leaves A, B and C held, each once, while the call below passes on just B and C.
    for (TODOItem* item : selected)
        if (std::none_of(m_held.cbegin(), m_held.cend(), [item](const ObjectHandle<TODOItem>& held) { return held.get() == item; }))
            m_held.append(item);
    m_rest.setEditingObjects(asManagedObjects(selected), m_component);
}

void ItemTextEditSession::end(const Commit& commit)
{
    if (!m_editing)
        return;
    // The state is cleared before the commit runs, so an end() reached from inside the commit
    // returns at once.
    m_editing = false;
    TODOItem* edited = m_editedItem && !m_editedItem->isDeleted() ? m_editedItem.get() : nullptr;
    m_editedItem = {};
    QList<TODOItem*> held;
    for (const ObjectHandle<TODOItem>& item : std::exchange(m_held, {}))
        if (item && !item->isDeleted())
            held.append(item);
    if (commit)
        commit(edited, held);
    m_rest.markAsEditedIfNeeded(asManagedObjects(held));
    m_rest.setEditingObjects({}, m_component);
}
