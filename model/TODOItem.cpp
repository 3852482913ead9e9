/*
 * Implements the task item: its entity description, look-ups by server id, local id and object
 * address, the tests that tell which changes matter, and the merge that copies one item onto
 * another. Attribute values live in the managed object, while followers, project addresses and the
 * star are held in memory beside it and reset by the hooks at the end. Merges run through copyTo,
 * which uses the same date and tag setters as other callers, so that start and due stay in order
 * and the star follows the tags.
 */
#include "model/TODOItem.h"

#include "model/ChangedKeys.h"
#include "model/DataModel.h"
#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemResourceURI.h"
#include "model/ItemTag.h"
#include "model/MyDocument.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "model/Utils.h"
#include "platform/ManagedObjectLists.h"
#include "platform/ObjectContext.h"

#include <QVarLengthArray>

namespace {

// The tag that doubles as the star: applyStarRule and starred() both go by this exact lowercase
// name.
const QString kStarred = QStringLiteral("starred");

// A weak_ordering does not convert to int, and the compare methods promise -1, 0 or 1.
int orderingToInt(std::weak_ordering order)
{
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

QString itemResourceURI(qint64 serverID)
{
    const ItemResourceURI uri(serverID);
    return QString::fromLatin1(uri.text().data(), qsizetype(uri.text().size()));
}

// The server address of the source's id, compared before a string is made: a merged item mostly
// keeps its address.
void copyResourceURI(TODOItem& target, const TODOItem& source)
{
    // A source without a valid server id clears the address, so that the target does not keep one
    // belonging to an earlier id.
    if (!source.isValidUniID()) {
        target.setStringAt(TODOItem::resourceURIAttribute, QString());
        return;
    }
    // `text` is only a view of characters, so `uri` has to stay in scope until the string is made.
    const ItemResourceURI uri(source.serverID());
    const QLatin1StringView text(uri.text().data(), qsizetype(uri.text().size()));
    const QString& current = target.textAt(TODOItem::resourceURIAttribute);
    if (current.isNull() || current != text)
        target.setStringAt(TODOItem::resourceURIAttribute, QString(text));
}

} // namespace

void TODOItem::describe(EntityDescription& entity)
{
    TODOITEM_ATTRIBUTES(QX_ATTRIBUTE_REGISTER)
    // A new item is open and not edited, so that lists and counts take it in at once.
    entity.setDefaultValue(stateAttribute, 0);
    entity.setDefaultValue(edited_sinceAttribute, 0);
    // Same order as the Relationship enum.
    entity.addRelationship(QStringLiteral("list"), QStringLiteral("TODOList"), QStringLiteral("contains"), false);
    entity.addRelationship(QStringLiteral("tags"), QStringLiteral("ItemTag"), QStringLiteral("items"), true);
    // Deleting an item deletes its files and its reminder with it. Tags carry no such rule,
    // because other items may share them.
    entity.addRelationship(QStringLiteral("files"), QStringLiteral("ItemFile"), QStringLiteral("item"), true,
                           DeleteRule::Cascade);
    entity.addRelationship(QStringLiteral("reminder"), QStringLiteral("ItemReminder"), QStringLiteral("item"), false,
                           DeleteRule::Cascade);
    entity.addRelationship(QStringLiteral("needsAttentionBy"), QStringLiteral("CurrentUser"),
                           QStringLiteral("attentionNeeded"), false);
    entity.addRelationship(QStringLiteral("recentlyVisitedBy"), QStringLiteral("CurrentUser"),
                           QStringLiteral("recentlyVisited"), false);
}

FetchRequest TODOItem::fetchRequest()
{
    return FetchRequest(entityName());
}

const QStringList& TODOItem::frequencies()
{
    static const QStringList values{QStringLiteral("Never"),     QStringLiteral("Daily"),     QStringLiteral("Weekdays"),
                                    QStringLiteral("Weekly"),    QStringLiteral("Biweekly"),  QStringLiteral("4-weekly"),
                                    QStringLiteral("Monthly"),   QStringLiteral("Quarterly"), QStringLiteral("Semesterly"),
                                    QStringLiteral("Yearly")};
    return values;
}

// Accepts a number or text that reads as one, such as "42"; anything else gives null instead of
// being looked up as 0.
TODOItem* TODOItem::findWithID(const QVariant& serverID, ObjectContext* context)
{
    bool number = false;
    const qint64 id = serverID.toLongLong(&number);
    return number ? findWithID(id, context) : nullptr;
}

namespace {

// The item of a server id that several items have: the first in objectsOfEntity order that is
// not set aside, else the first.
Q_NEVER_INLINE TODOItem* itemAmongCopies(qint64 serverID, const ObjectContext& context)
{
    // A copy set aside (state 3) yields to a live copy with the same server id: a change from the
    // server belongs to the item the user sees, and must not bring the set-aside copy back beside it.
    const QList<ManagedObject*> copies =
        context.objectsWithInteger(entityOf<TODOItem>(), TODOItem::serverIDAttribute, serverID);
    // With copies in states 3 and 0 the second one is returned; with 3 and 3 the loop finds none
    // and the first is taken below.
    for (ManagedObject* candidate : copies)
        if (static_cast<TODOItem*>(candidate)->state() != 3)
            return static_cast<TODOItem*>(candidate);
    return copies.isEmpty() ? nullptr : static_cast<TODOItem*>(copies.first());
}

} // namespace

TODOItem* TODOItem::findWithID(qint64 serverID, ObjectContext* context)
{
    // 0 stands for "no server id", the value resetIDs writes. Many items can carry it, so it must
    // not match one of them.
    if (serverID == 0 || !context)
        return nullptr;
    // Nearly every server id belongs to one item: that look-up does not read the item. The
    // choice among copies is a call of its own, so that this path saves no registers for it.
    if (ManagedObject* only = context->onlyObjectWithInteger(entityOf<TODOItem>(), serverIDAttribute, serverID))
        return static_cast<TODOItem*>(only);
    // Reached when no item or several items have the id; the call gives null for none.
    return itemAmongCopies(serverID, *context);
}

// Local ids are drawn to be unique within one project only, so the project id has to match too.
TODOItem* TODOItem::findWithIDD(const QVariant& localID, const QVariant& projectID, ObjectContext* context)
{
    if (!context)
        return nullptr;
    const Predicate inProject = Predicate::key(QStringLiteral("list.id_")) == projectID;
    // A whole number takes the integer look-up and tests the project on the few hits. Other values
    // fall to the slower fetch below.
    if (const std::optional<qint64> id = Utils::wholeNumber(localID)) {
        for (ManagedObject* candidate : context->objectsWithInteger(entityOf<TODOItem>(), id_Attribute, *id))
            if (inProject.evaluate(*candidate))
                return static_cast<TODOItem*>(candidate);
        // No fetch follows here: it would ask the same question again.
        return nullptr;
    }
    FetchRequest request = fetchRequest();
    request.predicate = Predicate::key(QStringLiteral("id_")) == localID && inProject;
    return static_cast<TODOItem*>(context->fetchFirst(request));
}

TODOItem* TODOItem::findWithObjectID(const QUrl& uri, ObjectContext* context)
{
    if (!context)
        return nullptr;
    ManagedObject* object = context->objectWithURI(uri);
    // An object address can name an object of another entity, and the cast is right only after
    // this test.
    return object && object->entity().name() == entityName() ? static_cast<TODOItem*>(object) : nullptr;
}

// Both changedKeysToUpload and needToUpload take this set, so that the two agree on which changes
// count. A new attribute that must not cause an upload belongs here.
const QSet<QString>& TODOItem::_nonTrackedPropertiesToUpload()
{
    static const QSet<QString> keys{
        QStringLiteral("creatorUsername"),   QStringLiteral("owner"),          QStringLiteral("edited_since"),
        QStringLiteral("requestedTime"),     QStringLiteral("serverID"),       QStringLiteral("resourceURI"),
        QStringLiteral("edited_by"),         QStringLiteral("editedByDevice"), QStringLiteral("timestamp"),
        QStringLiteral("highlight"),         QStringLiteral("versionID"),      QStringLiteral("starred"),
        QStringLiteral("lastModifiedTimestamp"), QStringLiteral("delegationTimestamp"),
        QStringLiteral("recentlyVisitedBy"), QStringLiteral("needsAttentionBy"), QStringLiteral("files"),
        QStringLiteral("reminder"),          QStringLiteral("tags"),           QStringLiteral("following"),
        QStringLiteral("lastRead"),          QStringLiteral("lastAttention"),  QStringLiteral("attentionNeededState"),
        QStringLiteral("queuedTagChanges")};
    return keys;
}

// Close to the filter set but not equal: "index" and "icon" are only here, "quadrant" and "list"
// only there. A new attribute has to be weighed for each set.
const QSet<QString>& TODOItem::_trackedPropertiesToRearrange()
{
    static const QSet<QString> keys{
        QStringLiteral("state"),         QStringLiteral("following"),       QStringLiteral("ownerUsername"),
        QStringLiteral("creatorUsername"), QStringLiteral("completedByUsername"), QStringLiteral("creationDate"),
        QStringLiteral("lastModifiedTimestamp"), QStringLiteral("dueDate"), QStringLiteral("completionDate"),
        QStringLiteral("delegationTimestamp"), QStringLiteral("allDay"),   QStringLiteral("index"),
        QStringLiteral("name"),          QStringLiteral("starred"),         QStringLiteral("completionPercentage"),
        QStringLiteral("effort"),        QStringLiteral("icon"),            QStringLiteral("tags")};
    return keys;
}

// The only one of the three tracked sets with "startDate"; a change of tags or of following does
// not touch the calendar.
const QSet<QString>& TODOItem::_trackedPropertiesForCalendar()
{
    static const QSet<QString> keys{QStringLiteral("state"),  QStringLiteral("ownerUsername"),
                                    QStringLiteral("dueDate"), QStringLiteral("startDate"),
                                    QStringLiteral("allDay"), QStringLiteral("name"),
                                    QStringLiteral("completionPercentage"), QStringLiteral("effort"),
                                    QStringLiteral("icon")};
    return keys;
}

const QSet<QString>& TODOItem::_trackedPropertiesToFilter()
{
    static const QSet<QString> keys{
        QStringLiteral("state"),          QStringLiteral("following"),       QStringLiteral("ownerUsername"),
        QStringLiteral("creatorUsername"), QStringLiteral("completedByUsername"), QStringLiteral("creationDate"),
        QStringLiteral("lastModifiedTimestamp"), QStringLiteral("dueDate"), QStringLiteral("completionDate"),
        QStringLiteral("delegationTimestamp"), QStringLiteral("allDay"),    QStringLiteral("name"),
        QStringLiteral("starred"),        QStringLiteral("completionPercentage"), QStringLiteral("effort"),
        QStringLiteral("tags"),           QStringLiteral("quadrant"),        QStringLiteral("list")};
    return keys;
}

TODOList* TODOItem::list() const
{
    return static_cast<TODOList*>(objectAt(listRelationship));
}

void TODOItem::setList(TODOList* project)
{
    setObjectAt(listRelationship, project);
}

QList<ItemTag*> TODOItem::tags() const
{
    return typedObjects<ItemTag>(objectsAt(tagsRelationship));
}

QList<ItemFile*> TODOItem::files() const
{
    return typedObjects<ItemFile>(objectsAt(filesRelationship));
}

void TODOItem::removeFiles(const QList<ItemFile*>& files)
{
    for (ItemFile* file : files)
        removeObjectAt(filesRelationship, file);
}

ItemReminder* TODOItem::reminder() const
{
    return static_cast<ItemReminder*>(objectAt(reminderRelationship));
}

void TODOItem::setReminder(ItemReminder* reminder)
{
    setObjectAt(reminderRelationship, reminder);
}

// The linked project wins over the addresses held in memory, of which only the first is read. An
// invalid QVariant means that no project is known.
QVariant TODOItem::getProjectID() const
{
    if (TODOList* project = list())
        return project->valueAt(TODOList::id_Attribute);
    // The server's value kept in memory; computing it would ask for the project id again.
    if (!m_projectURIs || m_projectURIs->isEmpty())
        return {};
    const std::optional<qint64> id = Utils::idFromURI(m_projectURIs->first());
    return id ? QVariant(*id) : QVariant();
}

QString TODOItem::getResourceURI() const
{
    return isValidUniID() ? itemResourceURI(serverID()) : QString();
}

QString TODOItem::getURI() const
{
    const QString resource = getResourceURI();
    if (!resource.isEmpty())
        return resource;
    // Still gives an address for a nonzero server id that isValidUniID does not accept;
    // getResourceURI returns nothing for such an id.
    if (hasValueAt(serverIDAttribute) && serverID() != 0)
        return itemResourceURI(serverID());
    return {};
}

QStringList TODOItem::getTagNames() const
{
    QStringList names;
    for (ItemTag* tag : tags())
        names.append(tag->name());
    // The tags come from an unordered set, so without sorting the order could differ between
    // calls.
    return TagManager::sortedTagNames(names);
}

QStringList TODOItem::getProjectURIs() const
{
    // Worked out on the first request and then kept: project id 7 gives "/api/v1/project/7/". An
    // unknown project is not kept, so a later call tries again.
    if (!m_projectURIs) {
        const QVariant projectID = getProjectID();
        if (!projectID.isValid())
            return {};
        m_projectURIs = std::make_unique<QStringList>(QStringList{QStringLiteral("/api/v1/project/%1/").arg(projectID.toLongLong())});
    }
    return *m_projectURIs;
}

// nullopt and an empty list differ: after nullopt getProjectURIs works the list out from the
// project, while an empty list is kept and returned as it is.
void TODOItem::setProjectURIs(const std::optional<QStringList>& uris)
{
    m_projectURIs = uris ? std::make_unique<QStringList>(*uris) : nullptr;
}

// An empty list is held as a null pointer, so an item without followers needs no list on the heap.
void TODOItem::setFollowers(const QVariantList& followers)
{
    m_followers = followers.isEmpty() ? nullptr : std::make_unique<QVariantList>(followers);
}

// The project that the item's resource link points to, which need not be the one containing the
// item. Null when the link names no project or the context lacks it.
TODOList* TODOItem::projectLinkedToItem() const
{
    const std::optional<qint64> projectID = Utils::projectIDFromURL(QUrl(macResourceURL()));
    if (!projectID)
        return nullptr;
    return TODOList::findWithID(*projectID, context());
}

// Makes the item look new to the server: no server id, version, address or read marks remain.
void TODOItem::resetIDs()
{
    // The id is drawn against the items of the current project, so the item should be in its
    // project before this call.
    setValue(QStringLiteral("id_"), MyDocument::uniqueIdForItemInProject(list()));
    setServerID(0);
    setVersionID(std::nullopt);
    setBoxFolderID(QString());
    setCopiedFromID(std::nullopt);
    setResourceURI(QString());
    setLastRead(std::nullopt);
    setLastAttention(std::nullopt);
}

QStringList TODOItem::changedKeysToUpload() const
{
    return ChangedKeys::uploaded(*this, _nonTrackedPropertiesToUpload());
}

bool TODOItem::needToUpload() const
{
    return ChangedKeys::needUpload(*this, _nonTrackedPropertiesToUpload(), edited_since());
}

bool TODOItem::needToRearrange() const
{
    return ChangedKeys::anyOf(*this, _trackedPropertiesToRearrange());
}

bool TODOItem::needToRefreshCalendar() const
{
    return ChangedKeys::anyOf(*this, _trackedPropertiesForCalendar());
}

bool TODOItem::isAffectedByFilter() const
{
    return ChangedKeys::anyOf(*this, _trackedPropertiesToFilter());
}

// Source and target may belong to different contexts, so tags, files, reminder and project are
// looked up in the target's context and never linked directly. Without a context on either side
// nothing is copied.
void TODOItem::copyTo(TODOItem* target, bool copyIDs, bool copyTags, bool copyFiles, bool addProject) const
{
    if (!target || !target->context() || !context())
        return;
    // By attribute index: every merge of a server item copies all of these.
    if (copyIDs) {
        // The raw values are copied, while the address is made from the source's server id and not
        // taken from its stored text.
        for (const Attribute attribute : {serverIDAttribute, id_Attribute, versionIDAttribute})
            target->copyValueAt(attribute, *this);
        copyResourceURI(*target, *this);
    }
    // edited_since is not among the copied attributes, so the target keeps its own mark.
    for (const Attribute attribute :
         {nameAttribute, descriptionRichTextAttribute, descriptionTextAttribute, quadrantAttribute, indexAttribute,
          iconAttribute, stateAttribute, timestampAttribute, edited_byAttribute, completionPercentageAttribute,
          frequencyAttribute, ownerAttribute, requestedTimeAttribute, allDayAttribute, editedByDeviceAttribute})
        target->copyValueAt(attribute, *this);
    // Start and due dates go through their coupled setters.
    for (const Attribute attribute :
         {creationDateAttribute, startDateAttribute, dueDateAttribute, untilDateAttribute, completionDateAttribute}) {
        // Utils::isAbsentDate recognises dates that stand for "none"; they are stored as an
        // invalid date, which the coupled setters leave out of their comparison.
        const QDateTime date = dateAt(attribute);
        const QDateTime copied = Utils::isAbsentDate(date) ? QDateTime() : date;
        // Start comes before due in the list. If the source starts at 14:00 without a due date and
        // the target was due at 10:00, setting the start moves due to 15:00, and the next round
        // clears it.
        if (attribute == startDateAttribute)
            target->setStartDate(copied);
        else if (attribute == dueDateAttribute)
            target->setDueDate(copied);
        else
            target->setDateAt(attribute, copied);
    }
    for (const Attribute attribute :
         {ownerUsernameAttribute, creatorUsernameAttribute, editedByUsernameAttribute, macResourceURLAttribute,
          effortAttribute, childIDAttribute, parentIDAttribute, copiedFromIDAttribute, lastModifiedTimestampAttribute,
          completedByUsernameAttribute, delegatedByUsernameAttribute, lastCommentIDAttribute, realizedEffortAttribute,
          estimatedEffortAttribute, delegationTimestampAttribute, lastReadAttribute, lastAttentionAttribute,
          attentionNeededStateAttribute, followingAttribute})
        target->copyValueAt(attribute, *this);
    // Followers are held outside the attributes, so copyValueAt does not reach them.
    target->setFollowers(followers());

    if (copyTags) {
        // An item has a few tags: lists searched in place cost less than a hash made per merged
        // item, and short ones on the stack less than lists on the heap.
        const QSet<ManagedObject*>& sourceTags = objectsAt(tagsRelationship);
        QVarLengthArray<QString, 8> sourceNames;
        for (ManagedObject* tag : sourceTags)
            sourceNames.append(static_cast<ItemTag*>(tag)->name());
        // Collected first and removed after the loop, because removing a tag changes the very set
        // being walked.
        QVarLengthArray<ItemTag*, 8> stale;
        QVarLengthArray<QString, 8> held;
        for (ManagedObject* object : target->objectsAt(tagsRelationship)) {
            auto* tag = static_cast<ItemTag*>(object);
            QString name = tag->name();
            if (!sourceNames.contains(name))
                stale.append(tag);
            else
                held.append(std::move(name));
        }
        for (ItemTag* tag : stale)
            target->removeTagsObject(tag);
        // With source tags a and b and target tags b and c, c has been removed, b is held and
        // skipped, and only a is looked up and added. A held name that is not lowercase is looked
        // up all the same.
        for (const QString& name : sourceNames) {
            // A store has one tag per (lowercase) name, so a tag the item holds under the name is the
            // one the look-up would find: a merged item whose tags did not change looks none up.
            if (!held.contains(name) || !name.isLower())
                target->addTagsObject(TagManager::sharedInstance().getItemTagForName(name, target->context()));
        }
    }
    if (copyFiles) {
        // Files are matched by server id: with 1 and 2 in the source and 2 and 3 in the target,
        // file 3 is unlinked, 2 is updated and 1 is found or created. A source file with id 0 or
        // below gets no counterpart.
        QSet<qint64> sourceIDs;
        for (ItemFile* file : files())
            sourceIDs.insert(file->idd());
        QList<ItemFile*> stale;
        for (ItemFile* file : target->files())
            if (!sourceIDs.contains(file->idd()))
                stale.append(file);
        target->removeFiles(stale);
        for (ItemFile* file : files())
            if (ItemFile* targetFile = ItemFile::findWithID(file->idd(), target->context(), nullptr))
                file->copyTo(targetFile, target);
    }
    // A source without a reminder leaves the target's reminder as it is.
    if (ItemReminder* sourceReminder = reminder()) {
        ItemReminder* targetReminder = ItemReminder::findWithID(
            sourceReminder->valueAt(ItemReminder::identifierAttribute), target->context(), target);
        if (targetReminder) {
            // A reminder edited here is kept. With equal timestamps ItemReminder::copyTo changes
            // nothing, but the reminder is still linked to the target.
            if (!targetReminder->edited_since() && sourceReminder->timestamp() >= targetReminder->timestamp()) {
                sourceReminder->copyTo(targetReminder);
                target->setReminder(targetReminder);
            }
        } else if (sourceReminder->timestamp() >= 0) {
            // Reached when the source's reminder has no usable id, so that no counterpart could be
            // found or made.
            target->setReminder(nullptr);
        }
    }
    if (addProject) {
        const QVariant targetProject = target->getProjectID();
        const QVariant sourceProject = getProjectID();
        // Ids are compared rather than pointers, since the same project is a different object in
        // each context. A source without a project never takes the target out of its own.
        if (sourceProject.isValid()
            && (!targetProject.isValid() || targetProject.toLongLong() != sourceProject.toLongLong())) {
            // A project the target's context does not hold leaves the target where it is.
            if (TODOList* project = TODOList::findWithID(sourceProject, target->context())) {
                target->setList(nullptr);
                target->setList(project);
            }
        }
    }
}

void TODOItem::setDueDate(const QDateTime& date)
{
    // Stored before the start is adjusted, so that the nested setStartDate already sees the new
    // due date and the two setters do not call each other endlessly.
    setPrimitiveDueDate(date);
    const QDateTime start = startDate();
    // Due 10:00 with a start at 12:00 moves the start to 09:00. Equal times are allowed, and a
    // missing date on either side changes nothing.
    if (date.isValid() && start.isValid() && start > date)
        setStartDate(date.addSecs(-3600));
}

// The mirror of setDueDate: a start at 12:00 with due 10:00 moves due to 13:00, and the nested
// call then finds the order right and stops.
void TODOItem::setStartDate(const QDateTime& date)
{
    setPrimitiveStartDate(date);
    const QDateTime due = dueDate();
    if (date.isValid() && due.isValid() && due < date)
        setDueDate(date.addSecs(3600));
}

void TODOItem::setValue(const QString& key, const QVariant& newValue)
{
    // Writes by key have to keep the start and due rule too, so these two keys go to the coupled
    // setters instead of the base class.
    if (key == QLatin1String("dueDate"))
        setDueDate(newValue.toDateTime());
    else if (key == QLatin1String("startDate"))
        setStartDate(newValue.toDateTime());
    else
        ManagedObject::setValue(key, newValue);
}

void TODOItem::applyStarRule(const QString& tagName, bool added)
{
    if (tagName != kStarred)
        return;
    // An unknown star becomes true when the tag is added, but stays unknown when it is removed;
    // starred() then works it out from the tags.
    if (added && !(m_starred && *m_starred))
        m_starred = true;
    else if (!added && m_starred && *m_starred)
        m_starred = false;
}

void TODOItem::addTagsObject(ItemTag* tag)
{
    if (!tag)
        return;
    // The link is changed first, then the remembered star, here and in removeTagsObject. Code that
    // bypasses these two methods leaves the star out of step.
    addObjectAt(tagsRelationship, tag);
    applyStarRule(tag->name(), true);
}

void TODOItem::removeTagsObject(ItemTag* tag)
{
    if (!tag)
        return;
    removeObjectAt(tagsRelationship, tag);
    applyStarRule(tag->name(), false);
}

void TODOItem::addTags(const QList<ItemTag*>& tags)
{
    for (ItemTag* tag : tags)
        addTagsObject(tag);
}

void TODOItem::removeTags(const QList<ItemTag*>& tags)
{
    if (objectsAt(tagsRelationship).isEmpty())
        return;
    for (ItemTag* tag : tags)
        removeTagsObject(tag);
}

bool TODOItem::starred() const
{
    // Asked of the tag manager once and then remembered, as sorting by star calls this for each
    // comparison.
    if (!m_starred)
        m_starred = TagManager::sharedInstance().item(this, kStarred);
    return *m_starred;
}

int TODOItem::compareByDueDates(const TODOItem& other) const
{
    return orderingToInt(Utils::compareDueDates(*this, other));
}

// Compares start dates, despite the name; stars are compared by compareByStar.
int TODOItem::compareByStarDates(const TODOItem& other) const
{
    return orderingToInt(Utils::compareStartDates(*this, other));
}

int TODOItem::compareByStar(const TODOItem& other) const
{
    const bool mine = starred();
    const bool theirs = other.starred();
    if (mine == theirs)
        return 0;
    // Starred items sort first, so a starred item compares as the smaller one.
    return mine ? -1 : 1;
}

void TODOItem::awakeFromInsert()
{
    // A scratch item reset for the next item of a reply (resetScratchObject) keeps none of the
    // memory of the one before.
    m_followers.reset();
    m_projectURIs.reset();
    m_starred.reset();
}

void TODOItem::awakeFromFetch()
{
    m_followers.reset();
}

void TODOItem::didTurnIntoFault()
{
    // The star is worked out afresh on the next call of starred(), from the tags as they are then.
    m_starred.reset();
    m_followers.reset();
}
