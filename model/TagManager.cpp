/*
 * Changes the tags of items and projects locally at once, then hands the change to a sender,
 * keeping whatever could not be sent in a queue on the object itself. The public add, remove and
 * set calls build a TagChange and meet in change(), which applies it and either sends it or puts
 * it behind older waiting changes. A failed send returns its change to the front of the queue. Two
 * timers replay the queues, taking the oldest change of an object per tick, so the server receives
 * an object's changes in the order they were made.
 */
#include "model/TagManager.h"

#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandle.h"

#include <QCollator>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTags, "quexel.model.tags")

namespace {

// These action words are also written into stored queues. After renaming one, entries saved under
// the old word would match no action in replay() and be dropped.
const QString kAdd = QStringLiteral("add");
const QString kRemove = QStringLiteral("remove");
const QString kSet = QStringLiteral("set");
const QString kActionKey = QStringLiteral("action");
const QString kTagKey = QStringLiteral("tag");
const QString kTagsKey = QStringLiteral("tags");
const QString kStarred = QStringLiteral("starred");

// What differs between item tags and project tags.
template <class Object> struct TagTraits;

// Lets change(), send() and replay() be written once for both kinds of object; the choice is made
// at compile time, so there is no virtual dispatch.
template <> struct TagTraits<TODOItem>
{
    using Tag = ItemTag;
    static QString entityName() { return TODOItem::entityName(); }
    static const char* kind() { return "item"; }
    static Tag* tagFor(TagManager& manager, const QString& name, ObjectContext* context)
    {
        return manager.getItemTagForName(name, context);
    }
    static void add(TODOItem* item, Tag* tag) { item->addTagsObject(tag); }
    static void remove(TODOItem* item, Tag* tag) { item->removeTagsObject(tag); }
    // An item's upload does not carry its tags, so adding one leaves its edit mark alone.
    static bool markedOnAdd() { return false; }
};

template <> struct TagTraits<TODOList>
{
    using Tag = ListTag;
    static QString entityName() { return TODOList::entityName(); }
    static const char* kind() { return "project"; }
    static Tag* tagFor(TagManager& manager, const QString& name, ObjectContext* context)
    {
        return manager.getListTagForName(name, context);
    }
    static void add(TODOList* project, Tag* tag) { project->addTagsObject(tag); }
    static void remove(TODOList* project, Tag* tag) { project->removeTags({tag}); }
    static bool markedOnAdd() { return true; }
};

// Used for the names of a set change: " Home " becomes "home", and a name of blanks becomes empty,
// for which the tag lookup returns null.
QString cleanedName(const QString& name)
{
    return name.trimmed().toLower();
}

// An add is stored as {"action":"add","tag":"home"} and a set as
// {"action":"set","tags":["home","work"]}. fromJSON() reads both shapes.
QJsonObject toJSON(const TagChange& change)
{
    QJsonObject entry{{kActionKey, change.action}};
    if (change.action == kSet)
        entry.insert(kTagsKey, QJsonArray::fromStringList(change.tags));
    else
        entry.insert(kTagKey, change.tag);
    return entry;
}

// Missing keys read as an empty string or list. An entry that is not an object thus ends up with
// an empty action, which replay() discards.
TagChange fromJSON(const QJsonObject& entry)
{
    TagChange change;
    change.action = entry.value(kActionKey).toString();
    change.tag = entry.value(kTagKey).toString();
    for (const QJsonValue& name : entry.value(kTagsKey).toArray())
        change.tags.append(name.toString());
    return change;
}

// Text that does not parse as a JSON array yields an empty queue, not an error.
QJsonArray queueOf(const QString& stored)
{
    return stored.isEmpty() ? QJsonArray() : QJsonDocument::fromJson(stored.toUtf8()).array();
}

// An emptied queue becomes a null string instead of "[]", because change() takes any non-empty
// text as a sign that older changes are waiting.
QString storedQueue(const QJsonArray& queue)
{
    return queue.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(queue).toJson(QJsonDocument::Compact));
}

template <class Object> QList<TagChange> changesOf(const Object* object)
{
    QList<TagChange> changes;
    if (!object)
        return changes;
    for (const QJsonValue& entry : queueOf(object->queuedTagChanges()))
        changes.append(fromJSON(entry.toObject()));
    return changes;
}

QString uriText(const ManagedObject* object)
{
    return object->objectID().toString();
}

} // namespace

// The language guarantees a single initialisation even when several threads arrive together, but
// it may happen on any of them; the constructor allows for that.
TagManager& TagManager::sharedInstance()
{
    // Lives until the process ends, with its replay timers.
    static TagManager* manager = new TagManager;
    return *manager;
}

TagManager::TagManager()
{
    m_itemTimer.callOnTimeout([this] { sendItemTags(); });
    m_projectTimer.callOnTimeout([this] { sendProjectTags(); });
    // The replay runs on the main thread, whichever thread used the manager first.
    QCoreApplication* application = QCoreApplication::instance();
    // Without an application object there is no main thread to run on, so the timers stay stopped
    // until setReplayTimersRunning(true) is called.
    if (!application)
        return;
    if (QThread::currentThread() == application->thread()) {
        setReplayTimersRunning(true);
        return;
    }
    // A QTimer can be moved only from the thread it belongs to and started only in its own thread.
    // So the move happens here and the start is posted to the main thread; starting directly would
    // fail.
    m_itemTimer.moveToThread(application->thread());
    m_projectTimer.moveToThread(application->thread());
    QMetaObject::invokeMethod(application, [this] { setReplayTimersRunning(true); }, Qt::QueuedConnection);
}

// Must run on the thread that owns the timers. Calling it with true while they run restarts the
// current interval.
void TagManager::setReplayTimersRunning(bool running)
{
    for (QTimer* timer : {&m_itemTimer, &m_projectTimer}) {
        if (running)
            timer->start(kReplayIntervalMs);
        else
            timer->stop();
    }
}

// ---- Lookup ----

ManagedObject* TagManager::getTagForName(const QString& name, const QString& entityName, ObjectContext* context)
{
    // An empty name gives null instead of creating a nameless tag, and callers have to test for
    // it.
    if (name.isEmpty() || !context)
        return nullptr;
    // Names are stored in lower case, so "Home" and "HOME" share the tag "home".
    const QString lowered = name.toLower();
    if (ManagedObject* found = context->fetchFirst(FetchRequest(entityName, Predicate::key(QStringLiteral("name")) == lowered)))
        return found;
    // A miss inserts the tag into the context, so this lookup can modify data; existsTagForName()
    // asks the same question without inserting.
    ManagedObject* tag = context->insertNewObject(entityName);
    tag->setValue(QStringLiteral("name"), lowered);
    return tag;
}

ItemTag* TagManager::getItemTagForName(const QString& name, ObjectContext* context)
{
    // The cast relies on the entity name matching the class: the object was fetched or inserted
    // under ItemTag's own entity.
    return static_cast<ItemTag*>(getTagForName(name, ItemTag::entityName(), context));
}

ListTag* TagManager::getListTagForName(const QString& name, ObjectContext* context)
{
    return static_cast<ListTag*>(getTagForName(name, ListTag::entityName(), context));
}

bool TagManager::existsTagForName(const QString& name, const QString& entityName, ObjectContext* context) const
{
    if (name.isEmpty() || !context)
        return false;
    return context->fetchFirst(FetchRequest(entityName, Predicate::key(QStringLiteral("name")) == name.toLower())) != nullptr;
}

bool TagManager::existsItemTagForName(const QString& name, ObjectContext* context) const
{
    return existsTagForName(name, ItemTag::entityName(), context);
}

bool TagManager::existsListTagForName(const QString& name, ObjectContext* context) const
{
    return existsTagForName(name, ListTag::entityName(), context);
}

// The comparison is exact. Since the lookup above creates tags in lower case, asking for "Home"
// does not find "home".
bool TagManager::item(const TODOItem* item, const QString& tagName) const
{
    if (!item)
        return false;
    for (ItemTag* tag : item->tags())
        if (tag->name() == tagName)
            return true;
    return false;
}

bool TagManager::list(const TODOList* project, const QString& tagName) const
{
    if (!project)
        return false;
    for (ListTag* tag : project->tags())
        if (tag->name() == tagName)
            return true;
    return false;
}

QList<ItemTag*> TagManager::allItemTagsInContext(ObjectContext* context, const QString& prefix) const
{
    // At least one item with a state below 2 is needed, so a tag left on no item disappears from
    // the list although its object still exists.
    Predicate used = Predicate::anyKey(QStringLiteral("items.state")) < 2;
    if (!prefix.isEmpty())
        used = used
            && Predicate::key(QStringLiteral("name")).beginsWith(prefix, Predicate::CaseInsensitive | Predicate::DiacriticInsensitive);
    return ItemTag::getAllInManagedContext(context, used);
}

QList<ListTag*> TagManager::allListTagsInContext(ObjectContext* context, const QString& prefix) const
{
    // Stricter than for items: at least one project must be active, state 0.
    Predicate used = Predicate::anyKey(QStringLiteral("lists.state")) == 0;
    if (!prefix.isEmpty())
        used = used
            && Predicate::key(QStringLiteral("name")).beginsWith(prefix, Predicate::CaseInsensitive | Predicate::DiacriticInsensitive);
    return ListTag::getAllInManagedContext(context, used);
}

// Accepts non-empty ASCII, spaces included: "to do" passes and "café" fails. Characters outside
// the basic plane fail too, as both their surrogate halves exceed 127.
bool TagManager::isValidTagName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar character : name)
        if (character.unicode() > 127)
            return false;
    return true;
}

// Sorts its own copy by the collator's language rules. Names that differ only in case compare
// equal and may come out in either order.
QStringList TagManager::sortedTagNames(QStringList names)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), collator);
    return names;
}

// ---- Changes ----

namespace {

// Every change of a project's tags marks it edited; of an item's, all but an added tag.
template <class Object> void markEdited(Object* object, const TagChange& change)
{
    if (change.action != kAdd || TagTraits<Object>::markedOnAdd())
        object->setEdited_since(1);
}

// Applies one change to an object's tags; false when it changes nothing and is not forced.
template <class Object> bool applyLocally(TagManager& manager, Object* object, const TagChange& change, bool force)
{
    using Traits = TagTraits<Object>;
    using Tag = typename Traits::Tag;
    ObjectContext* context = object->context();
    // Read before anything changes, both to detect a change without effect and to give the set
    // branch a fixed list to walk while it removes tags.
    const QList<Tag*> current = object->tags();
    if (change.action == kAdd) {
        Tag* tag = Traits::tagFor(manager, change.tag, context);
        // A forced add of a tag already present still returns true, so change() passes it on to
        // the server again.
        if (!tag || (!force && current.contains(tag)))
            return false;
        Traits::add(object, tag);
        markEdited(object, change);
        return true;
    }
    if (change.action == kRemove) {
        Tag* tag = Traits::tagFor(manager, change.tag, context);
        if (!tag || (!force && !current.contains(tag)))
            return false;
        Traits::remove(object, tag);
        markEdited(object, change);
        if constexpr (std::is_same_v<Object, TODOItem>)
            qCInfo(lcTags).noquote() << QStringLiteral("Removing '%1'").arg(change.tag);
        return true;
    }
    // Comparing sets makes order and repetition irrelevant: "Home" and "home " give one wanted
    // tag. An empty list of names wants no tags and so clears the object.
    QSet<Tag*> wanted;
    for (const QString& name : change.tags)
        if (Tag* tag = Traits::tagFor(manager, cleanedName(name), context))
            wanted.insert(tag);
    if (!force && wanted == QSet<Tag*>(current.begin(), current.end()))
        return false;
    // The tags are replaced completely, so one that is both current and wanted is removed and then
    // added again.
    for (Tag* tag : current)
        Traits::remove(object, tag);
    for (Tag* tag : wanted)
        Traits::add(object, tag);
    markEdited(object, change);
    return true;
}

} // namespace

// The local result decides whether anything is sent: an unforced change without effect ends here,
// as does one for an object without a context.
template <class Object> void TagManager::change(Object* object, const TagChange& change, bool force)
{
    if (!object || !object->context() || !applyLocally(*this, object, change, force))
        return;
    // Sent ahead of older changes still waiting, it would be undone by them on the server.
    if (!object->queuedTagChanges().isEmpty()) {
        // With "add a" waiting, a new "remove a" gives the queue add, remove. The replay then ends
        // with the tag removed, as the user left it.
        queue(object, change, QueueEnd::Back);
        return;
    }
    send(object, change);
}

template <class Object> void TagManager::send(Object* object, const TagChange& change)
{
    using Traits = TagTraits<Object>;
    // The object stays in memory until the answer, whatever happens to it meanwhile.
    const auto failed = [this, object = ObjectHandle<Object>(object), change] {
        const QString what = change.action == kSet ? change.tags.join(QStringLiteral(", ")) : change.tag;
        const QString verb = change.action == kRemove ? QStringLiteral("removing") : QStringLiteral("adding");
        qCWarning(lcTags).noquote() << QStringLiteral("Problem %1 tag %2 to %3 %4")
                                           .arg(verb, what, QLatin1String(Traits::kind()), uriText(object));
        // This change is older than those queued while it was under way. If "add a" fails after
        // "remove a" was queued, the queue becomes add, remove again.
        queue(object.get(), change, QueueEnd::Front);
    };
    // Having no sender counts as not sent, so the change is queued at once. Should a sender both
    // return false and report failure, the neighbour check in queue() still holds the change once.
    const bool sent = m_sender && m_sender->sendTagChange(object, change, [failed](bool succeeded) {
        if (!succeeded)
            failed();
    });
    // Whatever was queued meanwhile was made later.
    if (!sent)
        queue(object, change, QueueEnd::Front);
}

void TagManager::addTagName(const QString& name, TODOItem* item, bool force)
{
    // Add and remove fill the single tag and leave the list empty; a set change does the reverse,
    // and toJSON() relies on this split.
    change(item, TagChange{kAdd, name, {}}, force);
}

void TagManager::addTagName(const QString& name, TODOList* project, bool force)
{
    change(project, TagChange{kAdd, name, {}}, force);
}

void TagManager::removeTagName(const QString& name, TODOItem* item, bool force)
{
    change(item, TagChange{kRemove, name, {}}, force);
}

void TagManager::removeTagName(const QString& name, TODOList* project, bool force)
{
    change(project, TagChange{kRemove, name, {}}, force);
}

void TagManager::setTagNames(const QStringList& names, TODOItem* item, bool force)
{
    change(item, TagChange{kSet, {}, names}, force);
}

void TagManager::setTagNames(const QStringList& names, TODOList* project, bool force)
{
    change(project, TagChange{kSet, {}, names}, force);
}

// Repeating the state an item already has does nothing, since these calls are not forced.
void TagManager::updateStarredTag(bool starred, TODOItem* item)
{
    if (starred)
        addTagName(kStarred, item);
    else
        removeTagName(kStarred, item);
}

// Takes the tag off its items one by one, each as an ordinary removal that is sent or queued. The
// tag object stays in the context.
void TagManager::deleteItemTag(ItemTag* tag)
{
    if (!tag)
        return;
    const QString name = tag->name();
    for (TODOItem* item : tag->items())
        removeTagName(name, item);
}

void TagManager::deleteListTag(ListTag* tag)
{
    if (!tag)
        return;
    const QString name = tag->name();
    // Forced, so the removal is applied and sent even if the project's tags do not hold the tag
    // found by that name.
    for (TODOList* project : tag->lists())
        removeTagName(name, project, true);
}

// ---- Queues ----

void TagManager::bookkeeping(ObjectContext* context, const std::function<void()>& block)
{
    // The user's own change is announced first, as a user edit.
    if (context)
        context->processPendingChanges();
    // The block has to run before this returns: the callers' lambdas capture local variables and
    // parameters by reference.
    if (m_sender)
        m_sender->performBookkeeping(block);
    else
        block();
}

template <class Object> void TagManager::queue(Object* object, const TagChange& change, QueueEnd end)
{
    // A change for a deleted object is dropped, which also covers an object deleted while its send
    // was under way.
    if (!object || object->isDeleted())
        return;
    bookkeeping(object->context(), [object, &change, end] {
        QJsonArray entries = queueOf(object->queuedTagChanges());
        const QJsonObject entry = toJSON(change);
        // A change equal to its neighbour is held once: done twice in a row it does what it does once.
        const qsizetype neighbour = end == QueueEnd::Front ? 0 : entries.size() - 1;
        // The emptiness test comes first because the neighbour index is -1 for an empty queue at
        // the back. Only the adjacent entry counts: after add a, remove a, another "add a" is
        // kept, since it alters the outcome.
        if (!entries.isEmpty() && entries.at(neighbour) == entry)
            return;
        entries.insert(end == QueueEnd::Front ? 0 : entries.size(), entry);
        object->setQueuedTagChanges(storedQueue(entries));
    });
}

QList<TagChange> TagManager::queuedChanges(const TODOItem* item)
{
    return changesOf(item);
}

QList<TagChange> TagManager::queuedChanges(const TODOList* project)
{
    return changesOf(project);
}

template <class Object> void TagManager::replay()
{
    ObjectContext* context = m_sender ? m_sender->tagQueueContext() : nullptr;
    if (!context)
        return;
    const QList<ManagedObject*> queued =
        context->objectsWithValue(TagTraits<Object>::entityName(), Object::queuedTagChangesAttribute);
    struct Picked
    {
        Object* object;
        TagChange change;
    };
    QList<Picked> picked;
    QHash<Object*, QJsonArray> remaining;
    for (ManagedObject* found : queued) {
        // The limit counts picked changes, so objects that are skipped below do not use up the
        // batch.
        if (picked.size() >= kReplayBatch)
            break;
        auto* object = static_cast<Object*>(found);
        // Changes of objects the server does not know yet wait for their first upload.
        if (!object->isValidUniID())
            continue;
        // The oldest change of each object; the next one goes at a later tick.
        QJsonArray entries = queueOf(object->queuedTagChanges());
        if (entries.isEmpty())
            continue;
        picked.append(Picked{object, fromJSON(entries.first().toObject())});
        entries.removeFirst();
        remaining.insert(object, entries);
    }
    if (picked.isEmpty())
        return;
    // The queues are shortened before anything is sent. From A, B the text becomes B, and if A
    // fails at once it is put back as A, B. Storing the shortened queue after the sends would
    // erase that returned entry.
    bookkeeping(context, [&remaining] {
        for (auto it = remaining.cbegin(); it != remaining.cend(); ++it)
            it.key()->setQueuedTagChanges(storedQueue(it.value()));
    });
    for (const Picked& entry : picked) {
        // Other actions are dropped.
        if (!entry.object->context()
            || (entry.change.action != kAdd && entry.change.action != kRemove && entry.change.action != kSet))
            continue;
        // Marked as when it was made, so that no reply older than the change is merged before the
        // upload that follows it.
        markEdited(entry.object, entry.change);
        // Goes to send() and not change(), because the tags were already altered locally when the
        // change was made; applying it again could undo later edits.
        send(entry.object, entry.change);
    }
}

// Items and projects replay on separate timers, each with its own batch, so a long item queue does
// not hold back projects.
void TagManager::sendItemTags()
{
    replay<TODOItem>();
}

void TagManager::sendProjectTags()
{
    replay<TODOList>();
}
