#include "ui/item/ItemTextEditSession.h"

#include "model/TODOItem.h"
#include "sync/QXRestManager.h"

const QString ItemTextEditSession::kTitleComponent = QStringLiteral("nameTextViewItemViewController");
const QString ItemTextEditSession::kLinkComponent = QStringLiteral("linkTextFieldItemViewController");
const QString ItemTextEditSession::kOwnerEmailComponent = QStringLiteral("ownerEmailTextFieldItemViewController");

namespace {

QList<ManagedObject*> objects(const QList<TODOItem*>& items)
{
    return QList<ManagedObject*>(items.begin(), items.end());
}

} // namespace

ItemTextEditSession::ItemTextEditSession(QXRestManager& rest, QString componentName)
    : m_rest(rest), m_component(std::move(componentName))
{
}

void ItemTextEditSession::begin(TODOItem* shown, const QList<TODOItem*>& selected)
{
    m_editing = true;
    m_editedItem = shown;
    m_editedVersionID = shown && shown->hasValueAt(TODOItem::versionIDAttribute)
        ? std::optional<qint64>(shown->versionID()) : std::nullopt;
    m_held.clear();
    change(selected);
}

void ItemTextEditSession::change(const QList<TODOItem*>& selected)
{
    if (selected.isEmpty())
        return;
    for (TODOItem* item : selected)
        if (!m_held.contains(item))
            m_held.append(item);
    m_rest.setEditingObjects(objects(selected), m_component);
}

void ItemTextEditSession::end(const Commit& commit)
{
    if (!m_editing)
        return;
    m_editing = false;
    TODOItem* edited = m_editedItem && !m_editedItem->isDeleted() ? m_editedItem : nullptr;
    QList<TODOItem*> held = std::exchange(m_held, {});
    held.removeIf([](const TODOItem* item) { return item->isDeleted(); });
    if (commit)
        commit(edited, held);
    if (edited && m_editedVersionID)
        edited->setVersionID(*m_editedVersionID);
    m_editedItem = nullptr;
    m_editedVersionID.reset();
    m_rest.markAsEditedIfNeeded(objects(held));
    m_rest.setEditingObjects({}, m_component);
}
