// The readers of the converter: one transfer message into one store object.
#include "exchange/ProtoManager.h"

#include "exchange/MergeNotificationSink.h"
#include "exchange/TransferValues.h"
#include "model/DataModelProtocol.h"
#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"

using namespace TransferValues;

namespace {

// "if present": the value when the field is present, else the attribute is cleared.
template <class Value> std::optional<Value> ifPresent(bool has, Value value)
{
    return has ? std::optional<Value>(value) : std::nullopt;
}

QString textIfPresent(bool has, const std::string& value)
{
    return has ? storeText(value) : QString();
}

// Every attribute that updateItem gives a value. A new item gets room for all of them at once;
// filled value by value it would grow its arrays some forty times.
constexpr int kItemAttributesRead[] = {
    TODOItem::serverIDAttribute, TODOItem::id_Attribute, TODOItem::quadrantAttribute, TODOItem::indexAttribute,
    TODOItem::timestampAttribute, TODOItem::lastModifiedTimestampAttribute, TODOItem::stateAttribute,
    TODOItem::completionPercentageAttribute, TODOItem::ownerAttribute, TODOItem::nameAttribute,
    TODOItem::descriptionTextAttribute, TODOItem::iconAttribute, TODOItem::frequencyAttribute,
    TODOItem::dueDateAttribute, TODOItem::creationDateAttribute, TODOItem::completionDateAttribute,
    TODOItem::startDateAttribute, TODOItem::untilDateAttribute, TODOItem::childIDAttribute,
    TODOItem::parentIDAttribute, TODOItem::requestedTimeAttribute, TODOItem::allDayAttribute,
    TODOItem::edited_byAttribute, TODOItem::editedByDeviceAttribute, TODOItem::ownerUsernameAttribute,
    TODOItem::creatorUsernameAttribute, TODOItem::editedByUsernameAttribute, TODOItem::macResourceURLAttribute,
    TODOItem::versionIDAttribute, TODOItem::boxFolderIDAttribute, TODOItem::effortAttribute,
    TODOItem::copiedFromIDAttribute, TODOItem::completedByUsernameAttribute, TODOItem::delegatedByUsernameAttribute,
    TODOItem::lastCommentIDAttribute, TODOItem::delegationTimestampAttribute, TODOItem::estimatedEffortAttribute,
    TODOItem::realizedEffortAttribute, TODOItem::followingAttribute, TODOItem::lastReadAttribute,
    TODOItem::lastAttentionAttribute, TODOItem::edited_sinceAttribute};

// "date": a date when the field is present and not 0, else none.
void setDate(ManagedObject& object, int attribute, bool has, uint64_t wire)
{
    object.setDoubleAt(attribute, has ? storeDate(wire) : std::nullopt);
}

} // namespace

void ProtoManager::updateProject(TODOList*& project, const ProjectMessage& m, bool resettingIDs,
                                 ListTagsByName& usingCachedTags)
{
    if (!project)
        project = datamodel()->newProjectToCopy(protoMOC());
    TODOList& p = *project;
    p.setEdited_since(0);

    p.setId_(m.idd());
    p.setName(storeText(m.name()));
    p.setState(m.state());
    p.setTextFirstQuadrant(storeText(m.textfirstquadrant()));
    p.setTextSecondQuadrant(storeText(m.textsecondquadrant()));
    p.setTextThirdQuadrant(storeText(m.textthirdquadrant()));
    p.setTextFourthQuadrant(storeText(m.textfourthquadrant()));
    p.setColorFirstQuadrant(storeText(m.colorfirstquadrant()));
    p.setColorSecondQuadrant(storeText(m.colorsecondquadrant()));
    p.setColorThirdQuadrant(storeText(m.colorthirdquadrant()));
    p.setColorFourthQuadrant(storeText(m.colorfourthquadrant()));
    p.setLastItemIndex(m.lastitemindex());
    p.setTimestamp(qint64(m.timestamp()));
    p.setRequestedTime(m.requestedtime());
    p.setEdited_by(textIfPresent(m.has_editedby(), m.editedby()));
    p.setEditedByDevice(textIfPresent(m.has_editedbydevice(), m.editedbydevice()));
    p.setOwnersCountCache(m.has_ownerscountcache() ? m.ownerscountcache() : 0);
    p.setEditedByUsername(textIfPresent(m.has_editedbyusername(), m.editedbyusername()));
    p.setVersionID(ifPresent<qint64>(m.has_versionid(), m.versionid()));
    p.setBoxFolderID(textIfPresent(m.has_boxfolderid(), m.boxfolderid()));
    p.setQx_notes(textIfPresent(m.has_notes(), m.notes()));
    p.setTemplateCreationDate(ifPresent<double>(m.has_templatecreationdate(), double(m.templatecreationdate())));
    p.setCreatorUsername(textIfPresent(m.has_creatorusername(), m.creatorusername()));
    setDate(p, TODOList::creationDateAttribute, m.has_creationdate(), m.creationdate());
    setDate(p, TODOList::startDateAttribute, m.has_startdate(), m.startdate());
    setDate(p, TODOList::endDateAttribute, m.has_enddate(), m.enddate());
    p.setAccountURI(textIfPresent(m.has_accounturi(), m.accounturi()));
    p.setLazyFetch(m.has_lazyfetch() && m.lazyfetch());

    if (m.sendstags()) {
        p.removeTags(p.tags());
        for (const std::string& wireName : m.tags()) {
            const QString name = storeText(wireName);
            ListTag* tag = usingCachedTags.value(name);
            updateListTag(tag, project, name);
            usingCachedTags.insert(name, tag);
        }
    }

    if (resettingIDs) {
        p.resetIDs();
        p.setEdited_since(1);
    } else {
        m_notifications->addNotificationWithNewObject(project, true);
    }
}

void ProtoManager::updateListTag(ListTag*& tag, TODOList* ofProject, const QString& fromTagName)
{
    if (tag)
        ofProject->addTagsObject(tag);
    else
        tag = datamodel()->newTagWithName(fromTagName, ofProject);
}

void ProtoManager::updateItem(TODOItem*& item, TODOList* withProject, const ItemMessage& m, bool resettingIDs,
                              ItemTagsByName& usingCachedTags, FilesByID& cachedFiles,
                              RemindersByID& andCachedReminder)
{
    if (!item) {
        item = datamodel()->newItemToCopy(protoMOC());
        item->reserveRoomFor(kItemAttributesRead);
        // Linked first, so that a fresh id below is unique within the right project.
        if (withProject)
            withProject->addContainsObject(item);
    }
    TODOItem& i = *item;

    i.setServerID(m.serverid());
    i.setId_(m.idd());
    i.setQuadrant(m.quadrant());
    i.setIndex(m.index());
    i.setTimestamp(qint64(m.timestamp()));
    i.setLastModifiedTimestamp(double(m.lastmodifiedtimestamp()));
    i.setState(m.state());
    i.setCompletionPercentage(m.completionpercentage());
    i.setOwner(storeText(m.owner()));
    i.setName(storeText(m.name()));
    i.setDescriptionText(storeText(m.descriptiontext()));
    i.setIcon(storeText(m.icon()));
    i.setFrequency(storeText(m.frequency()));
    // Both dates as they come: the message carries them already in order.
    setDate(i, TODOItem::dueDateAttribute, m.has_duedate(), m.duedate());
    setDate(i, TODOItem::creationDateAttribute, m.has_creationdate(), m.creationdate());
    // Only a fully completed item keeps its completion date.
    setDate(i, TODOItem::completionDateAttribute, m.has_completiondate() && m.completionpercentage() == 100,
            m.completiondate());
    setDate(i, TODOItem::startDateAttribute, m.has_startdate(), m.startdate());
    setDate(i, TODOItem::untilDateAttribute, m.has_untildate(), m.untildate());
    i.setChildID(m.has_childid() ? m.childid() : 0);
    i.setParentID(m.has_parentid() ? m.parentid() : 0);
    i.setRequestedTime(ifPresent<qint64>(m.has_requestedtime(), m.requestedtime()));
    i.setAllDay(ifPresent<bool>(m.has_allday(), m.allday()));
    i.setEdited_by(textIfPresent(m.has_editedby(), m.editedby()));
    i.setEditedByDevice(textIfPresent(m.has_editedbydevice(), m.editedbydevice()));
    i.setOwnerUsername(textIfPresent(m.has_ownerusername(), m.ownerusername()));
    i.setCreatorUsername(textIfPresent(m.has_creatorusername(), m.creatorusername()));
    i.setEditedByUsername(textIfPresent(m.has_editedbyusername(), m.editedbyusername()));
    i.setMacResourceURL(textIfPresent(m.has_macresourceurl(), m.macresourceurl()));
    i.setVersionID(ifPresent<qint64>(m.has_versionid(), m.versionid()));
    i.setBoxFolderID(textIfPresent(m.has_boxfolderid(), m.boxfolderid()));
    i.setEffort(m.has_effort() ? m.effort() : 0);
    i.setCopiedFromID(ifPresent<qint64>(m.has_copiedfromid(), m.copiedfromid()));
    i.setCompletedByUsername(textIfPresent(m.has_completedbyusername(), m.completedbyusername()));
    i.setDelegatedByUsername(textIfPresent(m.has_delegatedbyusername(), m.delegatedbyusername()));
    i.setLastCommentID(m.has_lastcommentid() ? m.lastcommentid() : 0);
    i.setDelegationTimestamp(
        ifPresent<double>(m.has_delegationtimestamp() && m.delegationtimestamp() != 0, double(m.delegationtimestamp())));
    i.setEstimatedEffort(ifPresent<int>(m.has_estimatedeffort(), m.estimatedeffort()));
    i.setRealizedEffort(ifPresent<int>(m.has_realizedeffort(), m.realizedeffort()));
    i.setFollowing(ifPresent<bool>(m.has_following(), m.following()));
    i.setLastRead(ifPresent<qint64>(m.has_lastread(), qint64(m.lastread())));
    i.setLastAttention(ifPresent<qint64>(m.has_lastattention(), qint64(m.lastattention())));
    i.setEdited_since(0);

    if (m.sendstags()) {
        i.removeTags(i.tags());
        for (const std::string& wireName : m.tags()) {
            const QString name = storeText(wireName);
            ItemTag* tag = usingCachedTags.value(name);
            updateItemTag(tag, item, name);
            usingCachedTags.insert(name, tag);
        }
    }

    if (m.sendsfiledescriptors()) {
        for (const FileMessage& descriptor : m.filedescriptors()) {
            ItemFile* file = cachedFiles.take(descriptor.idd());
            updateItemFile(file, item, descriptor);
        }
    }

    if (m.has_reminder() && m.reminder().reminderdate() != 0) {
        ItemReminder* reminder = andCachedReminder.take(m.reminder().idd());
        updateItemReminder(reminder, item, m.reminder());
    }

    if (resettingIDs) {
        i.resetIDs();
        i.setEdited_since(1);
    } else {
        m_notifications->addNotificationWithNewObject(item, true);
    }
}

void ProtoManager::updateItemTag(ItemTag*& tag, TODOItem* ofItem, const QString& fromTagName)
{
    if (tag)
        ofItem->addTagsObject(tag);
    else
        tag = datamodel()->newTagWithName(fromTagName, ofItem);
}

void ProtoManager::updateItemFile(ItemFile*& file, TODOItem* ofItem, const FileMessage& d)
{
    if (!file)
        file = datamodel()->newFileForItem(ofItem);
    file->setIdd(d.idd());
    file->setFilename(storeText(d.filename()));
    file->setItem_uri(storeText(d.itemuri()));
    file->setOwner_uri(storeText(d.owneruri()));
    file->setResource_uri(storeText(d.resourceuri()));
    file->setTimestamp(qint64(d.timestamp()));
    file->setUrl(storeText(d.url()));
    file->setSize(d.size());
    // A file that belonged to another item moves to this one.
    file->setItem(ofItem);
}

void ProtoManager::updateItemReminder(ItemReminder*& reminder, TODOItem* ofItem, const ReminderMessage& d)
{
    if (!reminder)
        reminder = datamodel()->newReminderForItem(ofItem);
    reminder->setIdentifier(d.idd());
    reminder->setEnabled(d.enabled());
    reminder->setNotes(storeText(d.notes()));
    reminder->setRemind_all_followers(d.remindallfollowers());
    reminder->setDoubleAt(ItemReminder::reminder_dateAttribute, double(int64_t(d.reminderdate())));
    reminder->setRepeat_after(d.repeatafter());
    reminder->setTimestamp(qint64(d.timestamp()));
    reminder->setItem(ofItem);
}
