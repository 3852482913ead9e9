#pragma once

#include "platform/ManagedObjectAccessors.h"

#include <QDateTime>
#include <QStringList>

class ObjectContext;
class ObjectMapping;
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

    // The JSON form, read and written; the server id is the primary key.
    static ObjectMapping defaultMapping();

    // The labels of the repeat modes 0 to 6, index = repeat_after.
    static const QStringList& repeatStrings();
    // The item's reminder, made when it has none, with a date that is not in the past: one hour
    // before the item's start (or due) date, else a day from now. Nothing without an item or context.
    static ItemReminder* reminderForItem(TODOItem* item, const QDateTime& now = QDateTime::currentDateTime());

    // Valid unless its date lies before 1970.
    bool isValid() const;
    // The first occurrence after `now` and the last one at or before it; invalid when there is none
    // (switched off, a repeating reminder of a completed item, or no such occurrence).
    QDateTime nextReminderDate(const QDateTime& now = QDateTime::currentDateTime()) const;
    QDateTime previousReminderDate(const QDateTime& now = QDateTime::currentDateTime()) const;
    // One step of the repeat mode in local calendar time; invalid when the reminder does not repeat
    // (modes 0, 1 and unknown modes) or its item is completed.
    QDateTime _incDate(const QDateTime& date) const;
};
