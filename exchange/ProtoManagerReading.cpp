// The readers of the converter: one transfer message into one store object.
#include "exchange/ProtoManager.h"

#include "exchange/MergeNotificationSink.h"
#include "exchange/RepeatedTexts.h"
#include "exchange/TransferValues.h"
#include "model/DataModelProtocol.h"
#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectValues.h"

using namespace TransferValues;

namespace {

// "if present": the value when the field is present, else the attribute is cleared.
template <class Value> std::optional<Value> ifPresent(bool has, Value value)
{
    // Keeps a field that was not sent apart from one sent as 0: a versionid sent as 0 is stored as
    // 0, an unsent one leaves the attribute without a value.
    return has ? std::optional<Value>(value) : std::nullopt;
}

// An unsent field gives a null QString; a sent one goes through storeText, even when it is empty.
QString textIfPresent(bool has, const std::string& value)
{
    return has ? storeText(value) : QString();
}

// "date": a date when the field is present and not 0, else none.
std::optional<double> date(bool has, uint64_t wire)
{
    // Only absence is decided here; a sent value, 0 included, is left to storeDate, which itself
    // returns an optional.
    return has ? storeDate(wire) : std::nullopt;
}

// Writes by attribute number, so that a missing date can clear the attribute instead of storing 0.
void setDate(ManagedObject& object, int attribute, bool has, uint64_t wire)
{
    object.setDoubleAt(attribute, date(has, wire));
}

} // namespace

// Treats the message as the project's whole state, not as a patch: optional fields it lacks are
// cleared or set to 0, so a message without notes empties the stored notes. Tags are the exception
// and follow sendstags. The pointer is taken by reference because mergeBody goes on to use the
// project made here.
void ProtoManager::updateProject(TODOList*& project, const ProjectMessage& m, bool resettingIDs,
                                 ListTagsByName& usingCachedTags)
{
    // Null when mergeBody's table has no project with this id, which is so for all of them when
    // ids are reset, as that table then starts empty.
    if (!project)
        project = datamodel()->newProjectToCopy(protoMOC());
    TODOList& p = *project;
    // Data from the envelope is not a local edit. The value 1 marks an unsent one, which
    // datamodelCleanUp spares from deletion.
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
    // An absent count becomes 0, while an absent version id below becomes no value at all.
    p.setOwnersCountCache(m.has_ownerscountcache() ? m.ownerscountcache() : 0);
    p.setEditedByUsername(textIfPresent(m.has_editedbyusername(), m.editedbyusername()));
    p.setVersionID(ifPresent<qint64>(m.has_versionid(), m.versionid()));
    p.setBoxFolderID(textIfPresent(m.has_boxfolderid(), m.boxfolderid()));
    p.setQx_notes(textIfPresent(m.has_notes(), m.notes()));
    // Does not go through date(): a sent 0 stays 0 here, where the three dates set below turn it
    // into no date.
    p.setTemplateCreationDate(ifPresent<double>(m.has_templatecreationdate(), double(m.templatecreationdate())));
    p.setCreatorUsername(textIfPresent(m.has_creatorusername(), m.creatorusername()));
    setDate(p, TODOList::creationDateAttribute, m.has_creationdate(), m.creationdate());
    setDate(p, TODOList::startDateAttribute, m.has_startdate(), m.startdate());
    setDate(p, TODOList::endDateAttribute, m.has_enddate(), m.enddate());
    p.setAccountURI(textIfPresent(m.has_accounturi(), m.accounturi()));
    p.setLazyFetch(m.has_lazyfetch() && m.lazyfetch());

    // Tells "no tags" from "tags not sent": with the flag set and an empty list the project loses
    // its tags, without the flag it keeps them.
    if (m.sendstags()) {
        p.removeTags(p.tags());
        for (const std::string& wireName : m.tags()) {
            const QString name = storeText(wireName);
            // Null for a name not seen yet; updateListTag then fills in the pointer with the tag
            // it makes.
            ListTag* tag = usingCachedTags.value(name);
            updateListTag(tag, project, name);
            // Puts a new tag where later projects find it. If two projects list "work" and the
            // store has no such tag, the first makes it and the second is linked to the same one.
            // The clean-up at the end of mergeBody also walks this table for tags without lists.
            usingCachedTags.insert(name, tag);
        }
    }

    // Has to come after the message's id and the 0 in edited_since were set, or they would
    // overwrite what is set here. The project then counts as a local edit still to be sent.
    if (resettingIDs) {
        p.resetIDs();
        p.setEdited_since(1);
    } else {
        // Only collected here; mergeEnvelope delivers after the save, and likewise only when ids
        // are not reset.
        m_notifications->addNotificationWithNewObject(project, true);
    }
}

// Links a known tag or makes one, handing the new one back through the reference so that the
// caller can cache it.
void ProtoManager::updateListTag(ListTag*& tag, TODOList* ofProject, const QString& fromTagName)
{
    if (tag)
        ofProject->addTagsObject(tag);
    else
        tag = datamodel()->newTagWithName(fromTagName, ofProject);
}

// For project items, mergeBody has already found, moved or made the item and linked it, so
// withProject matters only when item is null. Inbox items come with a null withProject, and a new
// one stays without a project. An existing item is not relinked here.
void ProtoManager::updateItem(TODOItem*& item, TODOList* withProject, const ItemMessage& m, bool resettingIDs,
                              ItemTagsByName& usingCachedTags, FilesByID& cachedFiles,
                              RemindersByID& andCachedReminder)
{
    if (!item) {
        item = datamodel()->newItemToCopy(protoMOC());
        // Linked first, so that a fresh id below is unique within the right project.
        if (withProject)
            withProject->addContainsObject(item);
    }
    TODOItem& i = *item;

    // Gathered first and given in one step: an item made for this message takes them as part of
    // its insertion, one already in the store as edits of those keys.
    ObjectValues v(i.entity());
    // Attribute numbers serve as field numbers in RepeatedTexts, so the build stops if this one
    // outgrows its range.
    static_assert(TODOItem::queuedTagChangesAttribute < RepeatedTexts::kFields);
    // A member, so it outlives this call and can serve the same owner, icon or user name again for
    // the next items. Names and descriptions, which differ from item to item, go straight to
    // storeText.
    RepeatedTexts& texts = *m_itemTexts;
    const auto repeated = [&texts](int attribute, const std::string& bytes) { return texts.text(attribute, bytes); };
    const auto repeatedIfPresent = [&texts](int attribute, bool has, const std::string& bytes) {
        return has ? texts.text(attribute, bytes) : QString();
    };
    // The next merge finds the item by this value. Through itemKey, an item with the valid server
    // id 500 is filed under 500, while one without a valid server id and with id_ 7 is filed under
    // -7 and cannot be mistaken for server item 7.
    v.setInteger(TODOItem::serverIDAttribute, m.serverid());
    v.setInteger(TODOItem::id_Attribute, m.idd());
    v.setInteger(TODOItem::quadrantAttribute, m.quadrant());
    v.setInteger(TODOItem::indexAttribute, m.index());
    v.setInteger(TODOItem::timestampAttribute, qint64(m.timestamp()));
    v.setDouble(TODOItem::lastModifiedTimestampAttribute, double(m.lastmodifiedtimestamp()));
    // State 3 means deleted: getItemsByID leaves such an item out of its table at the next merge.
    v.setInteger(TODOItem::stateAttribute, m.state());
    v.setInteger(TODOItem::completionPercentageAttribute, m.completionpercentage());
    v.setText(TODOItem::ownerAttribute, repeated(TODOItem::ownerAttribute, m.owner()));
    v.setText(TODOItem::nameAttribute, storeText(m.name()));
    v.setText(TODOItem::descriptionTextAttribute, storeText(m.descriptiontext()));
    v.setText(TODOItem::iconAttribute, repeated(TODOItem::iconAttribute, m.icon()));
    v.setText(TODOItem::frequencyAttribute, repeated(TODOItem::frequencyAttribute, m.frequency()));
    // Both dates as they come: the message carries them already in order.
    v.setDouble(TODOItem::dueDateAttribute, date(m.has_duedate(), m.duedate()));
    v.setDouble(TODOItem::creationDateAttribute, date(m.has_creationdate(), m.creationdate()));
    // Only a fully completed item keeps its completion date.
    v.setDouble(TODOItem::completionDateAttribute,
                date(m.has_completiondate() && m.completionpercentage() == 100, m.completiondate()));
    v.setDouble(TODOItem::startDateAttribute, date(m.has_startdate(), m.startdate()));
    v.setDouble(TODOItem::untilDateAttribute, date(m.has_untildate(), m.untildate()));
    // Child and parent ids fall back to 0 when absent, unlike requestedTime below, which is left
    // without a value.
    v.setInteger(TODOItem::childIDAttribute, m.has_childid() ? m.childid() : 0);
    v.setInteger(TODOItem::parentIDAttribute, m.has_parentid() ? m.parentid() : 0);
    v.setInteger(TODOItem::requestedTimeAttribute, ifPresent<qint64>(m.has_requestedtime(), m.requestedtime()));
    // Three outcomes: true, false, or no value when the sender said nothing.
    v.setBool(TODOItem::allDayAttribute, ifPresent<bool>(m.has_allday(), m.allday()));
    v.setText(TODOItem::edited_byAttribute, repeatedIfPresent(TODOItem::edited_byAttribute, m.has_editedby(), m.editedby()));
    v.setText(TODOItem::editedByDeviceAttribute,
              repeatedIfPresent(TODOItem::editedByDeviceAttribute, m.has_editedbydevice(), m.editedbydevice()));
    v.setText(TODOItem::ownerUsernameAttribute,
              repeatedIfPresent(TODOItem::ownerUsernameAttribute, m.has_ownerusername(), m.ownerusername()));
    v.setText(TODOItem::creatorUsernameAttribute,
              repeatedIfPresent(TODOItem::creatorUsernameAttribute, m.has_creatorusername(), m.creatorusername()));
    v.setText(TODOItem::editedByUsernameAttribute,
              repeatedIfPresent(TODOItem::editedByUsernameAttribute, m.has_editedbyusername(), m.editedbyusername()));
    v.setText(TODOItem::macResourceURLAttribute, textIfPresent(m.has_macresourceurl(), m.macresourceurl()));
    v.setInteger(TODOItem::versionIDAttribute, ifPresent<qint64>(m.has_versionid(), m.versionid()));
    v.setText(TODOItem::boxFolderIDAttribute, textIfPresent(m.has_boxfolderid(), m.boxfolderid()));
    v.setInteger(TODOItem::effortAttribute, m.has_effort() ? m.effort() : 0);
    v.setInteger(TODOItem::copiedFromIDAttribute, ifPresent<qint64>(m.has_copiedfromid(), m.copiedfromid()));
    v.setText(TODOItem::completedByUsernameAttribute,
              repeatedIfPresent(TODOItem::completedByUsernameAttribute, m.has_completedbyusername(),
                                m.completedbyusername()));
    v.setText(TODOItem::delegatedByUsernameAttribute,
              repeatedIfPresent(TODOItem::delegatedByUsernameAttribute, m.has_delegatedbyusername(),
                                m.delegatedbyusername()));
    v.setInteger(TODOItem::lastCommentIDAttribute, m.has_lastcommentid() ? m.lastcommentid() : 0);
    // Zero counts as absent here, and any other number is stored as it came, without storeDate.
    v.setDouble(TODOItem::delegationTimestampAttribute,
                ifPresent<double>(m.has_delegationtimestamp() && m.delegationtimestamp() != 0,
                                  double(m.delegationtimestamp())));
    v.setInteger(TODOItem::estimatedEffortAttribute, ifPresent<qint64>(m.has_estimatedeffort(), m.estimatedeffort()));
    v.setInteger(TODOItem::realizedEffortAttribute, ifPresent<qint64>(m.has_realizedeffort(), m.realizedeffort()));
    v.setBool(TODOItem::followingAttribute, ifPresent<bool>(m.has_following(), m.following()));
    v.setInteger(TODOItem::lastReadAttribute, ifPresent<qint64>(m.has_lastread(), qint64(m.lastread())));
    v.setInteger(TODOItem::lastAttentionAttribute, ifPresent<qint64>(m.has_lastattention(), qint64(m.lastattention())));
    v.setInteger(TODOItem::edited_sinceAttribute, 0);
    // From here on the item holds the message's values. Resetting ids must wait until after this
    // step, or the message's ids would replace the fresh ones.
    i.fill(v);

    // As with projects, an empty list with the flag set removes the item's tags, and without the
    // flag they stay.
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
            // Taken out of the table, so what is left there at the end of mergeBody are files no
            // message listed; of those, the ones without an item are deleted. A file id unknown to
            // the table gives null and a new file is made.
            ItemFile* file = cachedFiles.take(descriptor.idd());
            updateItemFile(file, item, descriptor);
        }
    }

    // A reminder dated 0 is treated like none sent: nothing is made, and the table keeps its
    // entry.
    if (m.has_reminder() && m.reminder().reminderdate() != 0) {
        ItemReminder* reminder = andCachedReminder.take(m.reminder().idd());
        updateItemReminder(reminder, item, m.reminder());
    }

    // Same order as in updateProject: fresh ids and the mark for upload come last, over the values
    // filled in above.
    if (resettingIDs) {
        i.resetIDs();
        i.setEdited_since(1);
    } else {
        // Registered once tags, files and reminder are in place, for delivery after the save.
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

// Updates the file found by id or makes one for the item; either way its fields are overwritten
// from the descriptor.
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

// Expects a reminder with a nonzero date, which updateItem has checked before calling.
void ProtoManager::updateItemReminder(ItemReminder*& reminder, TODOItem* ofItem, const ReminderMessage& d)
{
    if (!reminder)
        reminder = datamodel()->newReminderForItem(ofItem);
    reminder->setIdentifier(d.idd());
    reminder->setEnabled(d.enabled());
    reminder->setNotes(storeText(d.notes()));
    reminder->setRemind_all_followers(d.remindallfollowers());
    // Read as signed before becoming a double: a wire value of 2^64 - 5 gives -5 instead of about
    // 1.8e19.
    reminder->setDoubleAt(ItemReminder::reminder_dateAttribute, double(int64_t(d.reminderdate())));
    reminder->setRepeat_after(d.repeatafter());
    reminder->setTimestamp(qint64(d.timestamp()));
    // A reminder found in the table may have belonged to another item, so it is tied to this one
    // whether it is new or not.
    reminder->setItem(ofItem);
}
