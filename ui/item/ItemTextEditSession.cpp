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
    if (!selected.isEmpty())
        m_rest.setEditingObjects(objects(selected), m_component);
}

void ItemTextEditSession::change(const QList<TODOItem*>& selected)
{
    if (!selected.isEmpty())
        m_rest.setEditingObjects(objects(selected), m_component);
}

void ItemTextEditSession::end(const QList<TODOItem*>& selected, const std::function<void()>& commit)
{
    if (!m_editing)
        return;
    m_editing = false;
    if (commit)
        commit();
    if (m_editedItem && !m_editedItem->isDeleted() && m_editedVersionID)
        m_editedItem->setVersionID(*m_editedVersionID);
    m_editedItem = nullptr;
    m_editedVersionID.reset();
    m_rest.markAsEditedIfNeeded(objects(selected));
    m_rest.setEditingObjects({}, m_component);
}
