#pragma once

#include "platform/ObjectHandle.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class ObjectContext;
class TODOItem;

// Which calendar event belongs to which item, both ways: an item has at most one event and an
// event at most one item. Kept in a file of its own, never in the item's link field, which holds
// the user's own links to mails, files and web pages.
//
// An item is named by its object URI. A link whose item has never been saved is kept in memory
// only and written once the store has saved the item, so that a crash never leaves a link to an
// item that does not exist. A link whose item was deleted stays (its item then reads as gone)
// until calendar sync has removed the event; the link's handle keeps the deleted item in memory
// until then, also once its deletion is saved.
class CalendarEventLinks : public QObject
{
    Q_OBJECT
public:
    struct Link
    {
        ObjectHandle<TODOItem> item; // null when the item was deleted before this run of the program
        QUrl itemURI;
        QString calendarIdentifier;
        QString eventIdentifier;

        // Deleted from the store, in this run of the program or before.
        bool itemIsGone() const;
    };

    // Reads the links kept in `filePath`. A file that cannot be read is set aside (renamed with
    // ".unreadable" added) and calendar sync starts without links.
    CalendarEventLinks(ObjectContext* context, QString filePath, QObject* parent = nullptr);

    std::optional<Link> linkOfItem(const TODOItem* item) const;
    std::optional<Link> linkOfEvent(const QString& calendarIdentifier, const QString& eventIdentifier) const;
    QList<Link> linksOfCalendar(const QString& calendarIdentifier) const;

    // Links the item with the event, dropping the item's earlier link and the event's earlier one.
    void link(TODOItem* item, const QString& calendarIdentifier, const QString& eventIdentifier);
    void unlinkItem(const TODOItem* item);
    void unlinkEvent(const QString& calendarIdentifier, const QString& eventIdentifier);
    void clear();

    // Writes the links when they changed; false when the file could not be written.
    bool save();

private:
    using EventKey = QPair<QString, QString>; // calendar, event
    void load();

    QPointer<ObjectContext> m_context;
    QString m_filePath;
    QHash<EventKey, Link> m_byEvent;
    QHash<ObjectHandle<TODOItem>, EventKey> m_byItem;
    bool m_changed = false;
    bool m_waitingForItems = false; // links of items not saved yet are not written yet
};
