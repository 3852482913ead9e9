#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class ItemTag;
class ListTag;
class ManagedObject;
class ObjectContext;
class TODOItem;
class TODOList;

// One change of an object's tags as the sync server's action resource "tag/" takes it: "add" or
// "remove" one name, or "set" the whole collection.
struct TagChange
{
    QString action;
    QString tag;      // add, remove: the name as the caller passed it
    QStringList tags; // set: the names as the caller passed them

    bool operator==(const TagChange& other) const = default;
};

// What the tag manager needs of the sync engine: the tag requests, and a bracket for its own
// bookkeeping, whose writes are neither undo steps nor user edits.
class TagRequestSender
{
public:
    virtual ~TagRequestSender() = default;
    // True when the request was started; `done` then reports whether the server took it.
    virtual bool sendTagChange(TODOItem* item, const TagChange& change, std::function<void(bool succeeded)> done) = 0;
    virtual bool sendTagChange(TODOList* project, const TagChange& change, std::function<void(bool succeeded)> done) = 0;
    virtual void performBookkeeping(const std::function<void()>& block) = 0;
    // The context whose objects hold queued changes.
    virtual ObjectContext* tagQueueContext() const = 0;
};

// The one owner of item and project tags: it finds or creates tags by name (every lookup
// lower-cases the name, so one row exists per name and entity), tells whether an object carries a
// tag, lists tags for completion, and changes the tags of items and projects. Every change is
// applied to the store at once and then sent to the sync server; a change that cannot be sent, or
// that the server refuses, waits in its object's queue of tag changes, which is kept in the store
// (so it survives a restart) and replayed every 30 seconds, ten changes per queue at a time, for
// objects that already exist on the server. An object's changes reach the server in the order
// they were made: a new change waits behind the queued ones, and the replay sends the oldest of
// each object. A replayed change only goes to the server: the store has held it since it was
// made, and applying it again would undo what the user changed since.
class TagManager
{
public:
    static constexpr int kReplayIntervalMs = 30000;
    static constexpr int kReplayBatch = 10;

    static TagManager& sharedInstance();

    // ---- Lookup ----
    // The tag with the lower-cased name, created when missing; nothing for no name or no context.
    ItemTag* getItemTagForName(const QString& name, ObjectContext* context);
    ListTag* getListTagForName(const QString& name, ObjectContext* context);
    ManagedObject* getTagForName(const QString& name, const QString& entityName, ObjectContext* context);
    bool existsItemTagForName(const QString& name, ObjectContext* context) const;
    bool existsListTagForName(const QString& name, ObjectContext* context) const;
    bool existsTagForName(const QString& name, const QString& entityName, ObjectContext* context) const;
    // Whether one of the object's tags has exactly this name (no lower-casing).
    bool item(const TODOItem* item, const QString& tagName) const;
    bool list(const TODOList* project, const QString& tagName) const;
    // Item tags used by an open or completed item; project tags used by an active project. A
    // non-empty prefix narrows them to names that begin with it, ignoring case and diacritics.
    QList<ItemTag*> allItemTagsInContext(ObjectContext* context, const QString& prefix = {}) const;
    QList<ListTag*> allListTagsInContext(ObjectContext* context, const QString& prefix = {}) const;
    // Non-empty and ASCII only.
    static bool isValidTagName(const QString& name);
    // Tag names in the order an item's or a project's tags are listed: alphabetical, whatever
    // their case.
    static QStringList sortedTagNames(QStringList names);

    // ---- Changes ----
    // Without force, a change that changes nothing sends nothing.
    void addTagName(const QString& name, TODOItem* item, bool force = false);
    void addTagName(const QString& name, TODOList* project, bool force = false);
    void removeTagName(const QString& name, TODOItem* item, bool force = false);
    void removeTagName(const QString& name, TODOList* project, bool force = false);
    void setTagNames(const QStringList& names, TODOItem* item, bool force = false);
    void setTagNames(const QStringList& names, TODOList* project, bool force = false);
    void updateStarredTag(bool starred, TODOItem* item);
    // Takes the tag off every object that has it; the tag itself stays.
    void deleteItemTag(ItemTag* tag);
    void deleteListTag(ListTag* tag);

    // ---- Queues ----
    // The replay ticks: up to ten queued changes of objects the server knows are sent again.
    void sendItemTags();
    void sendProjectTags();
    static QList<TagChange> queuedChanges(const TODOItem* item);
    static QList<TagChange> queuedChanges(const TODOList* project);

    void setRequestSender(TagRequestSender* sender) { m_sender = sender; }
    TagRequestSender* requestSender() const { return m_sender; }
    // The replay timers run from the first use on; tests replay by hand.
    void setReplayTimersRunning(bool running);

private:
    TagManager();

    // Applies the change to the store, then sends it, or queues it behind the object's waiting ones.
    template <class Object> void change(Object* object, const TagChange& change, bool force);
    // Sends a change the store already holds; one that cannot go, or fails, heads the queue again.
    template <class Object> void send(Object* object, const TagChange& change);
    enum class QueueEnd { Front, Back };
    template <class Object> void queue(Object* object, const TagChange& change, QueueEnd end);
    template <class Object> void replay();
    void bookkeeping(ObjectContext* context, const std::function<void()>& block);

    TagRequestSender* m_sender = nullptr;
    QTimer m_itemTimer;
    QTimer m_projectTimer;
};
