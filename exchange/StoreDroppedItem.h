#pragma once

#include "exchange/DroppedItem.h"
#include "model/TODOItem.h"
#include "platform/ObjectHandle.h"

#include <functional>

// A dropped item as the store keeps it: the handlers' changes go through the item's own setters,
// tags through the tag service the program hands in, and the item counts as gone once it is
// deleted from its context.
class StoreDroppedItem : public DroppedItem
{
public:
    // Adds an item tag by name (lower-cased, skipped when the item has it) and sends the change.
    using TagAdder = std::function<void(const QString& name, TODOItem* item)>;

    StoreDroppedItem(TODOItem* item, TagAdder addTag);

    TODOItem* todoItem() const { return m_item; }

    bool exists() const override;
    QString localId() const override;
    QString link() const override;
    void setLink(const QString& link) override;
    void setNotes(const QString& notes) override;
    void markEdited() override;
    void setDueDate(const QDateTime& date) override;
    void setStartDate(const QDateTime& date) override;
    void addTag(const QString& name) override;

private:
    ObjectHandle<TODOItem> m_item; // stays in memory, deleted or not, while its context lives
    TagAdder m_addTag;
};
