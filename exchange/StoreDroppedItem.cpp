/*
 * Passes a drop handler's changes straight to one stored item through its setters and keeps no
 * copy of the values. exists() is the check to make first, since the other methods use the item
 * without testing it.
 */
#include "exchange/StoreDroppedItem.h"

#include "model/TODOItem.h"

StoreDroppedItem::StoreDroppedItem(TODOItem* item, TagAdder addTag)
    : m_item(item)
    , m_addTag(std::move(addTag))
{
}

bool StoreDroppedItem::exists() const
{
    // The handle is tested before the item is asked anything; an item without a context counts as
    // gone.
    return m_item && !m_item->isDeleted() && m_item->context();
}

QString StoreDroppedItem::localId() const
{
    return QString::number(m_item->id_());
}

QString StoreDroppedItem::link() const
{
    return m_item->macResourceURL();
}

void StoreDroppedItem::setLink(const QString& link)
{
    m_item->setMacResourceURL(link);
}

void StoreDroppedItem::setNotes(const QString& notes)
{
    m_item->setDescriptionText(notes);
}

void StoreDroppedItem::markEdited()
{
    m_item->setEdited_since(1);
}

void StoreDroppedItem::setDueDate(const QDateTime& date)
{
    m_item->setDueDate(date);
}

void StoreDroppedItem::setStartDate(const QDateTime& date)
{
    m_item->setStartDate(date);
}

void StoreDroppedItem::addTag(const QString& name)
{
    m_addTag(name, m_item);
}
