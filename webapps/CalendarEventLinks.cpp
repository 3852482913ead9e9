/*
 * Keeps a one-to-one pairing between to-do items and calendar events and stores it as JSON in a
 * file. Two maps hold it: the one by event owns the full link, the one by item holds just the
 * event's key, so a lookup by item goes through both. Changes stay in memory and set a flag until
 * save() writes them. A link whose item still has a temporary ID is left out of the file, and the
 * context's didSave signal then triggers another write.
 */
#include "webapps/CalendarEventLinks.h"

#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

const QString kLinksKey = QStringLiteral("links");
const QString kItemKey = QStringLiteral("item");
const QString kCalendarKey = QStringLiteral("calendar");
const QString kEventKey = QStringLiteral("event");

// The key of an item in the links by item.
ObjectHandle<TODOItem> keyOf(const TODOItem* item)
{
    // The cast is there for lookups with a const item; the handle serves as a key and the item is
    // not modified through it.
    return ObjectHandle<TODOItem>(const_cast<TODOItem*>(item));
}

} // namespace

bool CalendarEventLinks::Link::itemIsGone() const
{
    return !item || item->isDeleted();
}

CalendarEventLinks::CalendarEventLinks(ObjectContext* context, QString filePath, QObject* parent)
    : QObject(parent), m_context(context), m_filePath(std::move(filePath))
{
    load();
    connect(context, &ObjectContext::didSave, this, [this] {
        if (m_waitingForItems) {
            // The save that skipped these links has already reset the flag, and save() returns
            // early without it.
            m_changed = true;
            save();
        }
    });
}

void CalendarEventLinks::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    QJsonParseError error{};
    QJsonDocument document;
    if (file.open(QIODevice::ReadOnly))
        document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    // A file that could not be opened leaves the document null, so it takes this branch as well.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString aside = m_filePath + QStringLiteral(".unreadable");
        // QFile::rename does not overwrite, so an earlier set-aside file has to go first.
        QFile::remove(aside);
        QFile::rename(m_filePath, aside);
        qWarning("Calendar sync starts without its links between items and events: %s cannot be read (%s); "
                 "it was renamed to %s",
                 qPrintable(m_filePath), qPrintable(error.errorString()), qPrintable(aside));
        return;
    }
    // QUrl turns hosts into lower case, so the identifier must be lower case too for the
    // comparison below to match.
    const QString storeIdentifier = m_context && m_context->store() ? m_context->store()->identifier().toLower()
                                                                     : QString();
    const QJsonArray links = document.object().value(kLinksKey).toArray();
    for (const QJsonValue& value : links) {
        const QJsonObject entry = value.toObject();
        Link link;
        link.itemURI = QUrl(entry.value(kItemKey).toString());
        link.calendarIdentifier = entry.value(kCalendarKey).toString();
        link.eventIdentifier = entry.value(kEventKey).toString();
        if (!link.itemURI.isValid() || link.calendarIdentifier.isEmpty() || link.eventIdentifier.isEmpty())
            continue;
        ManagedObject* object = m_context ? m_context->objectWithURI(link.itemURI) : nullptr;
        if (object && object->entity().name() != TODOItem::entityName())
            continue;
        // An item of another store: the local data was replaced since, and the link means nothing.
        if (!object && link.itemURI.host() != storeIdentifier)
            continue;
        // The item may be null here: its URI names this store but the object was not found. The
        // link is kept by event alone, and itemIsGone() reports it.
        link.item = static_cast<TODOItem*>(object);
        const EventKey key(link.calendarIdentifier, link.eventIdentifier);
        if (link.item)
            m_byItem.insert(link.item, key);
        m_byEvent.insert(key, link);
    }
}

std::optional<CalendarEventLinks::Link> CalendarEventLinks::linkOfItem(const TODOItem* item) const
{
    const auto key = m_byItem.constFind(keyOf(item));
    if (key == m_byItem.constEnd())
        return std::nullopt;
    return m_byEvent.value(*key);
}

std::optional<CalendarEventLinks::Link> CalendarEventLinks::linkOfEvent(const QString& calendarIdentifier,
                                                                        const QString& eventIdentifier) const
{
    const auto link = m_byEvent.constFind(EventKey(calendarIdentifier, eventIdentifier));
    if (link == m_byEvent.constEnd())
        return std::nullopt;
    return *link;
}

QList<CalendarEventLinks::Link> CalendarEventLinks::linksOfCalendar(const QString& calendarIdentifier) const
{
    // The result holds copies, so a caller can unlink while going through it.
    QList<Link> result;
    for (const Link& link : m_byEvent)
        if (link.calendarIdentifier == calendarIdentifier)
            result.append(link);
    return result;
}

void CalendarEventLinks::link(TODOItem* item, const QString& calendarIdentifier, const QString& eventIdentifier)
{
    // Both sides are freed first to keep the pairing one-to-one. With A–e1 and B–e2 linked,
    // link(A, e2) drops both and leaves A–e2, with B unlinked.
    unlinkItem(item);
    unlinkEvent(calendarIdentifier, eventIdentifier);
    const EventKey key(calendarIdentifier, eventIdentifier);
    m_byEvent.insert(key, Link{item, item->objectID(), calendarIdentifier, eventIdentifier});
    m_byItem.insert(item, key);
    m_changed = true;
}

void CalendarEventLinks::unlinkItem(const TODOItem* item)
{
    const auto key = m_byItem.constFind(keyOf(item));
    if (key == m_byItem.constEnd())
        return;
    // The key is read through the iterator, so the entry by item is erased last.
    m_byEvent.remove(*key);
    m_byItem.erase(key);
    m_changed = true;
}

void CalendarEventLinks::unlinkEvent(const QString& calendarIdentifier, const QString& eventIdentifier)
{
    const auto link = m_byEvent.constFind(EventKey(calendarIdentifier, eventIdentifier));
    if (link == m_byEvent.constEnd())
        return;
    if (link->item)
        m_byItem.remove(link->item);
    m_byEvent.erase(link);
    m_changed = true;
}

void CalendarEventLinks::clear()
{
    if (m_byEvent.isEmpty())
        return;
    m_byEvent.clear();
    m_byItem.clear();
    m_changed = true;
}

bool CalendarEventLinks::save()
{
    if (!m_changed)
        return true;
    QJsonArray links;
    bool waiting = false;
    for (const Link& link : std::as_const(m_byEvent)) {
        if (link.item && link.item->hasTemporaryID()) {
            waiting = true;
            continue;
        }
        // The current ID is preferred because the stored one may date from when the item was still
        // unsaved. Without an item, the stored URI carries the link over into the new file.
        const QUrl uri = link.item ? link.item->objectID() : link.itemURI;
        links.append(QJsonObject{{kItemKey, uri.toString()},
                                 {kCalendarKey, link.calendarIdentifier},
                                 {kEventKey, link.eventIdentifier}});
    }
    // QSaveFile replaces the old file on commit, so a failed write leaves the earlier links on
    // disk, and m_changed stays set for the next save() to retry.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(QJsonObject{{kLinksKey, links}}).toJson(QJsonDocument::Compact)) < 0
        || !file.commit()) {
        qWarning("Calendar sync cannot keep its links between items and events in %s: %s", qPrintable(m_filePath),
                 qPrintable(file.errorString()));
        return false;
    }
    m_changed = false;
    // With three links, one of them to an unsaved item, two are written and this becomes true; the
    // next didSave writes again, adding the third once its ID is permanent.
    m_waitingForItems = waiting;
    return true;
}
