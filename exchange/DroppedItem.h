#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

// An item that a drop made, as the drop handlers see it after it was made. The handle may outlive
// the item: later steps (notes that arrive after a delay, a finished upload) ask exists() first.
class DroppedItem
{
public:
    virtual ~DroppedItem() = default;

    // False once the item is gone from the store.
    virtual bool exists() const = 0;
    // The item's local id, which names its own folder for files.
    virtual QString localId() const = 0;

    virtual QString link() const = 0;
    virtual void setLink(const QString& link) = 0;
    virtual void setNotes(const QString& notes) = 0;
    // Marks an unsent local change for the sync engine.
    virtual void markEdited() = 0;
    // The item's own date setters (an invalid date clears it): a start date after the due date
    // moves the other date by an hour, so the order of the calls matters.
    virtual void setDueDate(const QDateTime& date) = 0;
    virtual void setStartDate(const QDateTime& date) = 0;
    // Adds the tag of that name (lower-cased) unless the item has it, and sends the change.
    virtual void addTag(const QString& name) = 0;
};

using DroppedItemPtr = std::shared_ptr<DroppedItem>;
