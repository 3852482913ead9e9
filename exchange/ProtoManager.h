#pragma once

#include "exchange/proto/Alllists.h"
#include "exchange/proto/Todolist.h"
#include "exchange/proto/TodolistTodoitems.h"
#include "platform/Predicate.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DataModelProtocol;
class ItemFile;
class ItemReminder;
class ItemTag;
class ListTag;
class MergeBracket;
class MergeNotificationSink;
class RepeatedTexts;
class ObjectContext;
class TODOItem;
class TODOList;
class WireWriter;

// The one converter between the store and the transfer messages: it builds envelopes of the
// store's projects and items (full-sync upload, project files, templates) and merges received
// envelopes into the store (full-sync reply, project-file import, templates, help project).
//
// Dates and ids travel with their full 64 bits: a date is a whole count of seconds since 1970,
// an id the store's number, never narrowed.
//
// Main thread only, like the document's context.
class ProtoManager
{
public:
    using ProjectsByID = QHash<qint64, TODOList*>;
    using ListTagsByName = QHash<QString, ListTag*>;
    using ItemTagsByName = QHash<QString, ItemTag*>;
    using FilesByID = QHash<qint64, ItemFile*>;
    using RemindersByID = QHash<qint64, ItemReminder*>;
    // Items by their server id when they have one, else by the negative of their local id.
    using ItemsByKey = QHash<qint64, TODOItem*>;
    using MergeSuccess = std::function<void(const QList<TODOList*>& mergedProjects)>;

    static ProtoManager& sharedInstance();

    ProtoManager();
    ~ProtoManager();
    ProtoManager(const ProtoManager&) = delete;
    ProtoManager& operator=(const ProtoManager&) = delete;

    // A weak reference: the document sets it when it opens and the converter never owns it.
    // Without a data model, fetches find nothing and envelopes are empty.
    void setDatamodel(DataModelProtocol* datamodel);
    DataModelProtocol* datamodel() const;
    // The data model's context, where every fetch and insertion of the converter happens.
    ObjectContext* protoMOC() const;

    // The REST client's merge bracket and the notification manager, once they exist.
    void setMergeBracket(std::shared_ptr<MergeBracket> bracket);
    void setNotificationSink(std::shared_ptr<MergeNotificationSink> sink);

    // ---- Building ----

    // Items that still have to reach the server: not deleted, and edited or without server id.
    static Predicate pendingUploadFilter();
    // Every item or project that is not deleted.
    static Predicate allItemsFilter();

    // The full-sync upload: changed or never-synced projects with their unsent items, and the
    // unsent inbox items, ids kept. Marks the selected projects edited in the store.
    QByteArray makeUpdatedDataForTransfer();
    QByteArray makeUpdatedDataForTransferWithListArray(const QList<TODOList*>& projects);
    // Every given (or every) project that is not deleted with all its items, plus the inbox.
    QByteArray makeAllDataForTransfer();
    QByteArray makeAllDataForTransferWithListArray(const QList<TODOList*>& projects, bool resetIDs = false);
    // The projects as a file for someone else: their items carry no server identity.
    QByteArray exportLists(const QList<TODOList*>& projects);

    // A project message. With allItems, every item not deleted; without, the items pending upload.
    Todolist makeDataForList(TODOList* project, bool allItems, bool resetIDs = false);
    // A project message of the given items (nothing given: every item not deleted).
    Todolist makeDataForList(TODOList* project, const std::optional<QList<TODOItem*>>& withItems, bool resetIDs);
    TodolistTodoitems makeDataForItem(TODOItem* item, bool resetID = false);

    // ---- Merging ----

    // Parses the bytes and merges them with the full-sync switches. Throws TransferMessageError
    // before anything in the store changes when the bytes are no envelope; false when the merge
    // could not be saved.
    bool mergeData(const QByteArray& bytes);
    bool merge(const Alllists& envelope);
    // resetIDs: take everything in as new objects without server identity, marked for upload.
    // deleteNotPresent: remove what the envelope lacks. importInbox: merge the inbox part.
    // The callback, when given, receives the merged projects in message order before the call
    // returns. False when the merged data could not be saved (they stay in memory).
    bool merge(const Alllists& envelope, bool resetIDs, bool deleteNotPresent, bool importInbox,
               const MergeSuccess& success = {});

    // Lookup tables of a merge.
    ProjectsByID getProjectsByID();
    ListTagsByName getListTagsByID();
    ItemTagsByName getItemTagsByID();
    FilesByID getFilesByID();
    RemindersByID getRemindersByID();
    static ItemsByKey getItemsByID(const QList<TODOItem*>& items);

    // Removes deleted items and projects from the store in two batch requests: only rows without
    // an unsent local edit, and only projects that no item belongs to any more.
    void datamodelCleanUp();
    // Set when a project lookup found more than 100 projects sharing an id.
    bool needsCleanDeleted() const { return m_needsCleanDeleted; }

    // ---- Reading one message into one store object ----
    // Each creates the object when the reference holds none and hands it back through it.

    using ProjectMessage = Todolist::Wire;
    using ItemMessage = TodolistTodoitems::Wire;
    using FileMessage = quexel::transfer::FileDescriptor;
    using ReminderMessage = quexel::transfer::ReminderDescriptor;

    void updateProject(TODOList*& project, const ProjectMessage& message, bool resettingIDs,
                       ListTagsByName& usingCachedTags);
    void updateListTag(ListTag*& tag, TODOList* ofProject, const QString& fromTagName);
    void updateItem(TODOItem*& item, TODOList* withProject, const ItemMessage& message, bool resettingIDs,
                    ItemTagsByName& usingCachedTags, FilesByID& cachedFiles, RemindersByID& andCachedReminder);
    void updateItemTag(ItemTag*& tag, TODOItem* ofItem, const QString& fromTagName);
    void updateItemFile(ItemFile*& file, TODOItem* ofItem, const FileMessage& fromFileDescriptor);
    void updateItemReminder(ItemReminder*& reminder, TODOItem* ofItem, const ReminderMessage& fromFileDescriptor);

private:
    // The encodings of a project message and an item message, each alone or as an element of an
    // envelope's list of projects or inbox items.
    void writeProject(WireWriter& out, TODOList* project, const QList<TODOItem*>& items, bool resetIDs,
                      bool withPassword);
    void writeItem(WireWriter& out, TODOItem* item, bool resetIDs) const;
    void writeEnvelopeProject(WireWriter& out, TODOList* project, const QList<TODOItem*>& items, bool resetIDs,
                              bool withPassword);
    void writeEnvelopeInboxItem(WireWriter& out, TODOItem* item) const;
    QList<TODOItem*> itemsOf(TODOList* project, bool allItems) const;
    QList<TODOItem*> inboxItems(const Predicate& filter) const;
    // The merge of an envelope's message. `ownEnvelope` is that same message when the merge may take
    // it apart as it goes, letting go of each project's part once merged; nothing when the caller
    // keeps it.
    bool mergeEnvelope(const Alllists::Wire& envelope, Alllists::Wire* ownEnvelope, bool resetIDs,
                       bool deleteNotPresent, bool importInbox, const MergeSuccess& success);
    void mergeBody(const Alllists::Wire& envelope, Alllists::Wire* ownEnvelope, bool resetIDs, bool deleteNotPresent,
                   bool importInbox, QList<TODOList*>* mergedProjects);

    DataModelProtocol* m_datamodel = nullptr;
    QPointer<QObject> m_datamodelGuard; // set when the data model is a QObject
    bool m_datamodelIsObject = false;
    bool m_needsCleanDeleted = false;
    std::shared_ptr<MergeBracket> m_bracket;
    std::shared_ptr<MergeNotificationSink> m_notifications;
    // The item reader's last text of each field that repeats from item to item.
    std::unique_ptr<RepeatedTexts> m_itemTexts;
};
