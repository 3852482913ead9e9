// The merge: a received envelope made into the store's projects and items.
#include "exchange/ProtoManager.h"

#include "exchange/MergeBracket.h"
#include "exchange/MergeNotificationSink.h"
#include "exchange/proto/AlllistsBuilder.h"
#include "model/DataModelProtocol.h"
#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"

#include <QLoggingCategory>
#include <QSet>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcMerge, "quexel.exchange.merge")

namespace {

// More projects than this sharing one id call for the clean-up of deleted rows.
constexpr qint64 kDuplicateLimit = 100;

// Items a merge takes from the store by their key, once each.
qint64 itemKey(const TODOItem& item)
{
    return item.isValidUniID() ? item.serverID() : -item.id_();
}

// Sent items that another device moved to another project, or to or from the inbox, since the
// store last heard of them. The envelope lists such an item where it is now and not where the store
// keeps it, so that place's table misses it: it moves to where the envelope lists it, instead of a
// second item with its server id being made there while the store's own copy lived on.
class MovedItems
{
public:
    // Only an item the store held before the merge can have moved: one the merge makes is made
    // where the envelope lists it. A store without items (the first full sync) so skips the
    // look-ups, and the server-id index they would build and keep up for every item made.
    MovedItems(const Alllists::Wire& envelope, bool importInbox, ObjectContext* context, bool resetIDs)
        : m_envelope(envelope), m_importInbox(importInbox),
          m_context(resetIDs || context->objectsOfEntity(TODOItem::entityName()).empty() ? nullptr : context)
    {
    }

    // The item with this server id, moved to `destination` (no project: the inbox), when the store
    // keeps it elsewhere and the envelope does not list it there.
    TODOItem* take(qint64 serverID, TODOList* destination)
    {
        if (!m_context || serverID <= 0)
            return nullptr;
        TODOItem* item = TODOItem::findWithID(serverID, m_context);
        if (!item || item->isDeleted() || item->state() == 3 || item->list() == destination || m_taken.contains(item)
            || listedWhereItIs(*item))
            return nullptr;
        m_taken.insert(item);
        item->setList(destination);
        return item;
    }
    bool wasTaken(TODOItem* item) const { return m_taken.contains(item); }
    // Whether a later look-up may read where the envelope lists its items: while it may, the
    // envelope's project messages must all stay.
    bool readsEnvelope() const { return m_context != nullptr; }

private:
    static constexpr qint64 kInbox = std::numeric_limits<qint64>::min();

    bool listedWhereItIs(const TODOItem& item)
    {
        // Built at the first look: a merge that moves nothing never pays for it.
        if (m_listed.isEmpty()) {
            for (const auto& project : m_envelope.todolist())
                for (const auto& listed : project.todoitems())
                    m_listed.insert({project.idd(), listed.serverid()});
            if (m_importInbox)
                for (const auto& listed : m_envelope.inbox())
                    m_listed.insert({kInbox, listed.serverid()});
        }
        const qint64 place = item.list() ? item.list()->id_() : kInbox;
        return m_listed.contains({place, item.serverID()});
    }

    const Alllists::Wire& m_envelope;
    const bool m_importInbox;
    ObjectContext* const m_context;
    QSet<std::pair<qint64, qint64>> m_listed; // (project id or kInbox, server id)
    QSet<TODOItem*> m_taken;
};

} // namespace

bool ProtoManager::mergeData(const QByteArray& bytes)
{
    // A parse failure leaves the store as it was. The parsed envelope is the merge's own: it takes
    // about as much memory as the objects made from it, and each project's part let go of once
    // merged leaves its memory to the objects of the next ones.
    const std::unique_ptr<Alllists::Wire> envelope = AlllistsBuilder().mergeFromData(bytes).buildOwned();
    return mergeEnvelope(*envelope, envelope.get(), false, true, true, {});
}

bool ProtoManager::merge(const Alllists& envelope)
{
    return merge(envelope, false, true, true);
}

bool ProtoManager::merge(const Alllists& envelope, bool resetIDs, bool deleteNotPresent, bool importInbox,
                         const MergeSuccess& success)
{
    return mergeEnvelope(*envelope, nullptr, resetIDs, deleteNotPresent, importInbox, success);
}

bool ProtoManager::mergeEnvelope(const Alllists::Wire& envelope, Alllists::Wire* ownEnvelope, bool resetIDs,
                                 bool deleteNotPresent, bool importInbox, const MergeSuccess& success)
{
    DataModelProtocol* model = datamodel();
    ObjectContext* context = protoMOC();
    if (!model || !context)
        return true;
    QList<TODOList*> mergedProjects;
    bool saved = false;
    m_bracket->processPendingChangesDisablingRegistrationWithBlock(context, [&] {
        mergeBody(envelope, ownEnvelope, resetIDs, deleteNotPresent, importInbox,
                  success ? &mergedProjects : nullptr);
        // Not saved, the merged data stay in memory for a later save; the caller must not take
        // them as stored (a full sync is then not recorded as done).
        saved = model->saveContext();
        if (!resetIDs)
            m_notifications->deliveryNotifications();
        if (success) {
            QList<TODOList*> projects;
            for (TODOList* project : mergedProjects)
                if (!project->isDeleted())
                    projects.append(project);
            success(projects);
        }
    });
    return saved;
}

void ProtoManager::mergeBody(const Alllists::Wire& envelope, Alllists::Wire* ownEnvelope, bool resetIDs,
                             bool deleteNotPresent, bool importInbox, QList<TODOList*>* mergedProjects)
{
    ObjectContext* context = protoMOC();
    ProjectsByID projects = resetIDs ? ProjectsByID() : getProjectsByID();
    ListTagsByName listTags = getListTagsByID();
    ItemTagsByName itemTags = getItemTagsByID();
    FilesByID files = resetIDs ? FilesByID() : getFilesByID();
    RemindersByID reminders = resetIDs ? RemindersByID() : getRemindersByID();

    MovedItems moved(envelope, importInbox, context, resetIDs);
    // Set aside only at the end: a later message may list one of them where it moved.
    QList<TODOItem*> missingFromTheirProject;
    const bool letGoOfMergedProjects = ownEnvelope && !moved.readsEnvelope();
    for (int index = 0; index < envelope.todolist_size(); ++index) {
        const ProjectMessage& projectMessage = envelope.todolist(index);
        TODOList* project = projects.take(projectMessage.idd());
        updateProject(project, projectMessage, resetIDs, listTags);
        ItemsByKey items = getItemsByID(project->contains());
        // Each message's item is found (in the project, or moved here from elsewhere) or made
        // first, and the project takes all the items it makes in one step before any is read.
        const auto& itemMessages = projectMessage.todoitems();
        std::vector<TODOItem*> itemOfMessage(size_t(itemMessages.size()), nullptr);
        std::vector<ManagedObject*> made;
        for (int m = 0; m < itemMessages.size(); ++m) {
            const qint64 serverID = itemMessages.Get(m).serverid();
            TODOItem* item = items.take(serverID);
            if (!item)
                item = moved.take(serverID, project);
            if (!item) {
                item = datamodel()->newItemToCopy(context);
                made.push_back(item);
            }
            itemOfMessage[size_t(m)] = item;
        }
        project->addObjectsAt(TODOList::containsRelationship, made);
        for (int m = 0; m < itemMessages.size(); ++m)
            updateItem(itemOfMessage[size_t(m)], project, itemMessages.Get(m), resetIDs, itemTags, files, reminders);
        if (deleteNotPresent)
            for (TODOItem* missing : std::as_const(items))
                missingFromTheirProject.append(missing);
        if (mergedProjects)
            mergedProjects->append(project);
        // Swapped into an empty message that ends at once: clearing a message keeps its texts' room.
        if (letGoOfMergedProjects)
            ProjectMessage().Swap(ownEnvelope->mutable_todolist(index));
    }

    if (deleteNotPresent) {
        for (TODOList* missing : std::as_const(projects)) {
            missing->setState(3);
            missing->setEdited_since(0);
            for (TODOItem* item : missing->contains()) {
                item->setState(3);
                context->deleteObject(item);
            }
            context->deleteObject(missing);
        }
    }

    if (importInbox) {
        ItemsByKey inbox = getItemsByID(datamodel()->getAllItemsForTODOList(nullptr, Predicate(), context));
        for (const ItemMessage& itemMessage : envelope.inbox()) {
            TODOItem* item = inbox.take(itemMessage.serverid());
            if (!item)
                item = moved.take(itemMessage.serverid(), nullptr);
            updateItem(item, nullptr, itemMessage, resetIDs, itemTags, files, reminders);
        }
        if (deleteNotPresent) {
            for (TODOItem* missing : std::as_const(inbox)) {
                missing->setState(3);
                context->deleteObject(missing);
            }
        }
    }

    for (TODOItem* missing : std::as_const(missingFromTheirProject))
        if (!moved.wasTaken(missing))
            missing->setState(3);

    if (deleteNotPresent) {
        for (ItemFile* file : std::as_const(files))
            if (!file->isDeleted() && !file->item())
                context->deleteObject(file);
        for (ItemTag* tag : std::as_const(itemTags))
            if (!tag->isDeleted() && tag->items().isEmpty())
                context->deleteObject(tag);
        for (ListTag* tag : std::as_const(listTags))
            if (!tag->isDeleted() && tag->lists().isEmpty())
                context->deleteObject(tag);
    }
}

ProtoManager::ProjectsByID ProtoManager::getProjectsByID()
{
    if (m_needsCleanDeleted)
        datamodelCleanUp();
    m_needsCleanDeleted = false;
    ProjectsByID table;
    table.reserve(10);
    DataModelProtocol* model = datamodel();
    if (!model)
        return table;
    qint64 duplicates = 0;
    for (TODOList* project : model->getAllProjectsWithFilter(Predicate(), protoMOC())) {
        auto entry = table.find(project->id_());
        if (entry == table.end()) {
            table.insert(project->id_(), project);
            continue;
        }
        ++duplicates;
        if (project->state() != 3)
            entry.value() = project;
    }
    m_needsCleanDeleted = duplicates > kDuplicateLimit;
    if (duplicates > 0)
        qCInfo(lcMerge).noquote() << QStringLiteral("-- Duplicated = %1").arg(duplicates);
    return table;
}

ProtoManager::ListTagsByName ProtoManager::getListTagsByID()
{
    ListTagsByName table;
    table.reserve(50);
    if (ObjectContext* context = protoMOC())
        for (ManagedObject* object : context->objectsOfEntity(ListTag::entityName()))
            table.insert(static_cast<ListTag*>(object)->name(), static_cast<ListTag*>(object));
    return table;
}

ProtoManager::ItemTagsByName ProtoManager::getItemTagsByID()
{
    ItemTagsByName table;
    table.reserve(50);
    if (ObjectContext* context = protoMOC())
        for (ManagedObject* object : context->objectsOfEntity(ItemTag::entityName()))
            table.insert(static_cast<ItemTag*>(object)->name(), static_cast<ItemTag*>(object));
    return table;
}

ProtoManager::FilesByID ProtoManager::getFilesByID()
{
    FilesByID table;
    table.reserve(50);
    if (DataModelProtocol* model = datamodel())
        for (ItemFile* file : model->getAllFilesForTODOItem(nullptr, protoMOC()))
            table.insert(file->idd(), file);
    return table;
}

ProtoManager::RemindersByID ProtoManager::getRemindersByID()
{
    RemindersByID table;
    table.reserve(50);
    if (DataModelProtocol* model = datamodel())
        for (ItemReminder* reminder : model->getAllReminderForTODOItem(nullptr, protoMOC()))
            table.insert(reminder->identifier(), reminder);
    return table;
}

ProtoManager::ItemsByKey ProtoManager::getItemsByID(const QList<TODOItem*>& items)
{
    ItemsByKey table;
    table.reserve(items.size());
    for (TODOItem* item : items)
        if (item->state() != 3)
            table.insert(itemKey(*item), item);
    return table;
}

void ProtoManager::datamodelCleanUp()
{
    ObjectContext* context = protoMOC();
    // Only a context on a writable store takes direct store requests.
    if (!context || context->isScratch() || !context->store())
        return;
    // A deleted row that still carries an unsent local edit waits for its upload.
    const Predicate deletedAndSent =
        Predicate::key(QStringLiteral("state")) == 3 && Predicate::key(QStringLiteral("edited_since")) != 1;
    QString error;
    if (context->batchDelete(FetchRequest(TODOItem::entityName(), deletedAndSent), &error) < 0)
        qCWarning(lcMerge).noquote() << error;
    // A project row goes only when no item belongs to it any more: its remaining items would
    // otherwise lose their project and turn up in the inbox.
    const Predicate withoutItems = Predicate::block([](const ManagedObject& object) {
        return static_cast<const TODOList&>(object).objectsAt(TODOList::containsRelationship).isEmpty();
    });
    error.clear();
    if (context->batchDelete(FetchRequest(TODOList::entityName(), deletedAndSent && withoutItems), &error) < 0)
        qCWarning(lcMerge).noquote() << error;
}
