#pragma once

#include "platform/ManagedObjectAccessors.h"

class ObjectContext;
class TODOItem;

// An item's reminder: a date, an optional repetition, a switch and a note.
class ItemReminder : public ManagedObject
{
public:
#define ITEMREMINDER_ATTRIBUTES(X)                                                                                     \
    X(Integer64, identifier, identifier, setIdentifier)                                                                \
    X(Boolean, enabled, enabled, setEnabled)                                                                           \
    X(String, notes, notes, setNotes)                                                                                  \
    X(Date, reminder_date, reminder_date, setReminder_date)                                                            \
    X(Boolean, remind_all_followers, remind_all_followers, setRemind_all_followers)                                    \
    X(Integer32, repeat_after, repeat_after, setRepeat_after)                                                          \
    X(Integer64, timestamp, timestamp, setTimestamp)                                                                   \
    X(Integer32, edited_since, edited_since, setEdited_since)
    enum Attribute { ITEMREMINDER_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
    enum Relationship { itemRelationship };
    ITEMREMINDER_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)

    static QString entityName() { return QStringLiteral("ItemReminder"); }
    static void describe(EntityDescription& entity);

    TODOItem* item() const;
    void setItem(TODOItem* item);

    // The reminder with a server id: the item's own when it matches, else one of the context, made
    // (one hour ahead, timestamp 0, unattached) when none exists. Nothing for an id that is not
    // positive or no context.
    static ItemReminder* findWithID(const QVariant& reminderID, ObjectContext* context, TODOItem* item);
    // Copies this reminder onto an older one (smaller timestamp); equal or newer ones stay as they are.
    void copyTo(ItemReminder* target) const;
};
