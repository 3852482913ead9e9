// The writing direction of the converter: projects and items of the store into transfer messages.
#include "exchange/ProtoManager.h"

#include "exchange/TransferValues.h"
#include "exchange/proto/TodolistBuilder.h"
#include "exchange/proto/TodolistTodoitemsBuilder.h"
#include "exchange/proto/WireWriter.h"
#include "model/DataModelProtocol.h"
#include "model/ItemResourceURI.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/NumbersBySlot.h"
#include "platform/ObjectContext.h"

#include <vector>

using namespace TransferValues;

using EnvelopeFields = quexel::transfer::Alllists;
using ProjectFields = quexel::transfer::Todolist;
using ItemFields = quexel::transfer::Todolist_Todoitems;

namespace {

// Most items' encoding is shorter than 16 KiB, most projects' shorter than 2 MiB.
constexpr int kItemLengthBytes = 2;
constexpr int kProjectLengthBytes = 3;

// About the most an envelope's project takes without its items, and one of its items: a store's
// items with everyday texts take about 350 bytes each. Room the envelope leaves unwritten costs
// nothing, so these err on the large side.
constexpr qsizetype kExpectedProjectBytes = 4 * 1024;
constexpr qsizetype kExpectedItemBytes = 1024;

// About how many bytes an envelope of so many projects and items (theirs and the inbox's) takes.
qsizetype expectedEnvelopeBytes(qsizetype projects, qsizetype items)
{
    return projects * kExpectedProjectBytes + items * kExpectedItemBytes;
}

// The same for these projects with all their items, and `inboxItems` items of the inbox. A
// project's items are counted, not listed.
qsizetype expectedEnvelopeBytes(const QList<TODOList*>& projects, qsizetype inboxItems)
{
    qsizetype items = inboxItems;
    for (const TODOList* project : projects)
        items += project->objectsAt(TODOList::containsRelationship).size();
    return expectedEnvelopeBytes(qsizetype(projects.size()), items);
}

const QString kDefaultProjectNames[] = {QStringLiteral("My List"), QStringLiteral("My Project")};

bool isDefaultProjectName(const QString& name)
{
    for (const QString& defaultName : kDefaultProjectNames)
        if (name == defaultName)
            return true;
    return false;
}

// This installation's device identifier as it goes on the wire; the same for the whole process.
const std::string& deviceText()
{
    static const std::string device = Utils::getDeviceUID().toStdString();
    return device;
}

int32_t int32Of(const ManagedObject& object, int attribute)
{
    return int32_t(object.integerAt(attribute));
}

} // namespace

void ProtoManager::writeEnvelopeProject(WireWriter& out, TODOList* project, const QList<TODOItem*>& items,
                                        bool resetIDs, bool withPassword)
{
    const WireWriter::NestedMessage message = out.beginMessage(EnvelopeFields::kTodolistFieldNumber, kProjectLengthBytes);
    writeProject(out, project, items, resetIDs, withPassword);
    out.endMessage(message);
}

void ProtoManager::writeEnvelopeInboxItem(WireWriter& out, TODOItem* item) const
{
    const WireWriter::NestedMessage message = out.beginMessage(EnvelopeFields::kInboxFieldNumber, kItemLengthBytes);
    writeItem(out, item, false);
    out.endMessage(message);
}

QList<TODOItem*> ProtoManager::itemsOf(TODOList* project, bool allItems) const
{
    const QList<TODOItem*> contained = project->contains();
    QList<TODOItem*> items;
    items.reserve(contained.size());
    if (allItems) {
        for (TODOItem* item : contained)
            if (item->state() != 3)
                items.append(item);
        return items;
    }
    if (contained.isEmpty())
        return items;
    // Prepared for the items' entity, the filter compares their numbers in place instead of looking
    // each attribute up by name: on a store that never synced it tests every item.
    const Predicate pending = pendingUploadFilter().preparedFor(contained.first()->entity());
    for (TODOItem* item : contained)
        if (pending.evaluate(*item))
            items.append(item);
    return items;
}

QList<TODOItem*> ProtoManager::inboxItems(const Predicate& filter) const
{
    DataModelProtocol* model = datamodel();
    return model ? model->getAllItemsForTODOList(nullptr, filter, protoMOC()) : QList<TODOItem*>();
}

QByteArray ProtoManager::makeUpdatedDataForTransfer()
{
    DataModelProtocol* model = datamodel();
    if (!model)
        return WireWriter().take();
    return makeUpdatedDataForTransferWithListArray(model->getAllProjectsWithFilter(allItemsFilter(), protoMOC()));
}

QByteArray ProtoManager::makeUpdatedDataForTransferWithListArray(const QList<TODOList*>& projects)
{
    DataModelProtocol* model = datamodel();
    if (!model)
        return WireWriter().take();
    // What goes up is picked before anything is written, so that the envelope is written into room
    // for all of it: on a store that never synced every item goes up, and the envelope is as large
    // as the whole store's.
    struct ChangedProject
    {
        TODOList* project;
        QList<TODOItem*> items;
    };
    std::vector<ChangedProject> changed;
    qsizetype changedItems = 0;
    const Predicate pending = pendingUploadFilter();
    for (TODOList* project : projects) {
        if (project->state() == 3)
            continue;
        // The project the program makes by itself at first start goes up only once it is used.
        if (isDefaultProjectName(project->name()) && project->contains().isEmpty() && project->state() == 0)
            continue;
        if (project->isValidUniID()) {
            if (project->edited_since() == 0)
                project->setEdited_since(model->hasItemsProject(project, pending, protoMOC()) ? 1 : 0);
        } else {
            project->setEdited_since(1);
        }
        if (project->edited_since() != 0) {
            changed.push_back({project, itemsOf(project, false)});
            changedItems += changed.back().items.size();
        }
    }
    const QList<TODOItem*> inbox = inboxItems(pending);
    WireWriter envelope(expectedEnvelopeBytes(qsizetype(changed.size()), changedItems + inbox.size()));
    for (const ChangedProject& change : changed)
        writeEnvelopeProject(envelope, change.project, change.items, false, true);
    for (TODOItem* item : inbox)
        writeEnvelopeInboxItem(envelope, item);
    return envelope.take();
}

QByteArray ProtoManager::makeAllDataForTransfer()
{
    DataModelProtocol* model = datamodel();
    if (!model)
        return WireWriter().take();
    return makeAllDataForTransferWithListArray(model->getAllProjectsWithFilter(allItemsFilter(), protoMOC()));
}

QByteArray ProtoManager::exportLists(const QList<TODOList*>& projects)
{
    return makeAllDataForTransferWithListArray(projects, true);
}

QByteArray ProtoManager::makeAllDataForTransferWithListArray(const QList<TODOList*>& projects, bool resetIDs)
{
    if (!datamodel())
        return WireWriter().take();
    const QList<TODOItem*> inbox = inboxItems(allItemsFilter());
    // A whole store's envelope is written into room for all of it from the start.
    WireWriter envelope(expectedEnvelopeBytes(projects, inbox.size()));
    for (TODOList* project : projects)
        if (project->state() != 3)
            writeEnvelopeProject(envelope, project, itemsOf(project, true), resetIDs, false);
    // The inbox goes with its ids whatever the reset flag says; an import never reads it back.
    for (TODOItem* item : inbox)
        writeEnvelopeInboxItem(envelope, item);
    return envelope.take();
}

Todolist ProtoManager::makeDataForList(TODOList* project, bool allItems, bool resetIDs)
{
    return makeDataForList(project, itemsOf(project, allItems), resetIDs);
}

Todolist ProtoManager::makeDataForList(TODOList* project, const std::optional<QList<TODOItem*>>& withItems,
                                       bool resetIDs)
{
    WireWriter message;
    writeProject(message, project, withItems ? *withItems : itemsOf(project, true), resetIDs, false);
    return Todolist::parseFromData(message.take());
}

TodolistTodoitems ProtoManager::makeDataForItem(TODOItem* item, bool resetID)
{
    WireWriter message;
    writeItem(message, item, resetID);
    return TodolistTodoitems::parseFromData(message.take());
}

// Fields go in ascending field-number order, each the way the generated classes would write it.
// The project's password goes only to the sync server (withPassword, the full-sync upload):
// never into project files or templates, which are handed to other people.
void ProtoManager::writeProject(WireWriter& out, TODOList* project, const QList<TODOItem*>& items, bool resetIDs,
                                bool withPassword)
{
    using F = ProjectFields;
    if (project->edited_by().isEmpty())
        project->setEdited_by(Utils::getDeviceUID());
    const TODOList& p = *project;
    const std::string none;

    out.int32(F::kCenterYFieldNumber, int32Of(p, TODOList::centerYAttribute));
    out.int32(F::kIndexFieldNumber, int32Of(p, TODOList::indexAttribute));
    if (resetIDs)
        out.utf8(F::kOwnerFieldNumber, none);
    else
        out.text(F::kOwnerFieldNumber, p.owner());
    out.text(F::kTextFirstQuadrantFieldNumber, p.textFirstQuadrant());
    out.text(F::kColorFourthQuadrantFieldNumber, p.colorFourthQuadrant());
    out.text(F::kNameFieldNumber, p.name());
    out.int32(F::kStateFieldNumber, int32Of(p, TODOList::stateAttribute));
    out.int32(F::kEditedSinceFieldNumber, p.edited_since() != 0 ? 1 : 0);
    out.text(F::kTextFourthQuadrantFieldNumber, p.textFourthQuadrant());
    out.text(F::kTextThirdQuadrantFieldNumber, p.textThirdQuadrant());
    out.fixed64(F::kTimestampFieldNumber, uint64_t(p.timestamp()));
    out.text(F::kColorSecondQuadrantFieldNumber, p.colorSecondQuadrant());
    out.text(F::kColorThirdQuadrantFieldNumber, p.colorThirdQuadrant());
    out.int64(F::kIddFieldNumber, p.id_());
    out.text(F::kTextSecondQuadrantFieldNumber, p.textSecondQuadrant());
    if (withPassword)
        out.text(F::kPasswordFieldNumber, p.password());
    out.int32(F::kCenterXFieldNumber, int32Of(p, TODOList::centerXAttribute));
    out.text(F::kColorFirstQuadrantFieldNumber, p.colorFirstQuadrant());
    out.int32(F::kLastItemIndexFieldNumber, int32Of(p, TODOList::lastItemIndexAttribute));
    if (resetIDs) {
        out.utf8(F::kEditedByFieldNumber, none);
        out.utf8(F::kResourceUriFieldNumber, none);
    } else {
        out.text(F::kEditedByFieldNumber, p.edited_by());
        out.text(F::kResourceUriFieldNumber, p.getURI());
    }
    out.int64(F::kRequestedTimeFieldNumber, p.requestedTime());
    out.utf8(F::kEditedByDeviceFieldNumber, resetIDs ? none : deviceText());
    out.int64(F::kVersionIdFieldNumber, resetIDs ? 0 : p.versionID());
    if (resetIDs)
        out.utf8(F::kBoxFolderIdFieldNumber, none);
    else
        out.text(F::kBoxFolderIdFieldNumber, p.boxFolderID());
    out.text(F::kNotesFieldNumber, p.qx_notes());
    for (ListTag* tag : p.tags())
        out.text(F::kTagsFieldNumber, tag->name());
    out.boolean(F::kSendsTagsFieldNumber, true);
    out.fixed64(F::kTemplateCreationDateFieldNumber, uint64_t(qint64(p.templateCreationDate())));
    if (resetIDs)
        out.utf8(F::kCreatorUsernameFieldNumber, none);
    else
        out.text(F::kCreatorUsernameFieldNumber, p.creatorUsername());
    // A project created at or before 1970-01-01 00:00:00 UTC has no such date on the wire.
    const auto positiveDate = [&out, &p](int field, int attribute) {
        const std::optional<qint64> value = seconds(p, attribute);
        if (value && *value > 0)
            out.fixed64(field, wireSeconds(*value));
    };
    positiveDate(F::kCreationDateFieldNumber, TODOList::creationDateAttribute);
    positiveDate(F::kStartDateFieldNumber, TODOList::startDateAttribute);
    positiveDate(F::kEndDateFieldNumber, TODOList::endDateAttribute);
    out.text(F::kAccountUriFieldNumber, p.accountURI());

    for (TODOItem* item : items) {
        const WireWriter::NestedMessage message = out.beginMessage(F::kTodoitemsFieldNumber, kItemLengthBytes);
        writeItem(out, item, resetIDs);
        out.endMessage(message);
    }
}

// Fields go in ascending field-number order, as in writeProject. The item's numbers are read
// from one copy laid out by slot, made in one pass over them. Its fields go in two runs, each
// into room reserved for all of its fields at once, with its tags between them.
void ProtoManager::writeItem(WireWriter& out, TODOItem* item, bool resetIDs) const
{
    using F = ItemFields;
    const TODOItem& i = *item;
    const NumbersBySlot numbers(i);
    const auto int32At = [&numbers](int attribute) { return int32_t(numbers.integerAt(attribute)); };
    // A date's whole seconds, or nothing when the item has no such date.
    const auto secondsAt = [&numbers](int attribute) -> std::optional<qint64> {
        const std::optional<double> value = numbers.doubleAt(attribute);
        return value ? std::optional<qint64>(qint64(*value)) : std::nullopt;
    };
    // Empty when the item goes without its server identity.
    static const QString none;
    const auto identity = [&i, resetIDs](int attribute) -> const QString& {
        return resetIDs ? none : i.textAt(attribute);
    };
    const QString& owner = identity(TODOItem::ownerAttribute);
    const QString& notes = i.textAt(TODOItem::descriptionTextAttribute);
    const QString& editedBy = identity(TODOItem::edited_byAttribute);
    const QString& icon = i.textAt(TODOItem::iconAttribute);
    const QString& name = i.textAt(TODOItem::nameAttribute);
    const QString& status = i.textAt(TODOItem::statusAttribute);
    const QString& frequency = i.textAt(TODOItem::frequencyAttribute);
    const QString& link = i.textAt(TODOItem::macResourceURLAttribute);
    const QString& creatorName = identity(TODOItem::creatorUsernameAttribute);
    const QString& ownerName = identity(TODOItem::ownerUsernameAttribute);
    const QString& editorName = identity(TODOItem::editedByUsernameAttribute);
    const QString& box = identity(TODOItem::boxFolderIDAttribute);
    const qint64 serverID = numbers.integerAt(TODOItem::serverIDAttribute);
    // As TODOItem::isValidUniID: a server id was given, and it is positive.
    const bool hasURI = !resetIDs && numbers.has(TODOItem::serverIDAttribute) && serverID > 0;
    const ItemResourceURI uri(hasURI ? serverID : 0);
    const std::string_view resourceURI = hasURI ? uri.text() : std::string_view();
    const std::string_view device = resetIDs ? std::string_view() : std::string_view(deviceText());

    // The number fields the run below writes, each counted at its most; a field added to the run
    // is added here.
    constexpr int kNumbers = 19;
    qsizetype room = kNumbers * WireWriter::kMostNumberBytes + WireWriter::mostBytes(resourceURI)
                     + WireWriter::mostBytes(device);
    for (const QString* text : {&owner, &notes, &editedBy, &icon, &name, &status, &frequency, &link, &creatorName,
                                &ownerName, &editorName, &box})
        room += WireWriter::mostBytes(*text);
    WireWriter::Run run = out.beginRun(room);
    run.int32(F::kStateFieldNumber, int32At(TODOItem::stateAttribute));
    run.int32(F::kIndexFieldNumber, int32At(TODOItem::indexAttribute));
    run.int32(F::kQuadrantFieldNumber, int32At(TODOItem::quadrantAttribute));
    // Creation and completion dates are always present (0 for none); the others only with a date.
    if (const auto due = secondsAt(TODOItem::dueDateAttribute))
        run.fixed64(F::kDueDateFieldNumber, wireSeconds(*due));
    run.sint64(F::kIddFieldNumber, resetIDs ? 0 : numbers.integerAt(TODOItem::id_Attribute));
    run.text(F::kOwnerFieldNumber, owner);
    run.text(F::kDescriptionTextFieldNumber, notes);
    run.text(F::kEditedByFieldNumber, editedBy);
    run.fixed64(F::kTimestampFieldNumber, uint64_t(numbers.integerAt(TODOItem::timestampAttribute)));
    run.text(F::kIconFieldNumber, icon);
    run.int32(F::kEditedSinceFieldNumber, int32At(TODOItem::edited_sinceAttribute) != 0 ? 1 : 0);
    run.int32(F::kCompletionPercentageFieldNumber, int32At(TODOItem::completionPercentageAttribute));
    run.text(F::kNameFieldNumber, name);
    run.text(F::kStatusFieldNumber, status);
    run.fixed64(F::kCreationDateFieldNumber, wireSeconds(secondsAt(TODOItem::creationDateAttribute).value_or(0)));
    run.fixed64(F::kCompletionDateFieldNumber, wireSeconds(secondsAt(TODOItem::completionDateAttribute).value_or(0)));
    run.text(F::kFrequencyFieldNumber, frequency);
    if (const auto until = secondsAt(TODOItem::untilDateAttribute))
        run.fixed64(F::kUntilDateFieldNumber, wireSeconds(*until));
    run.sint64(F::kParentIdFieldNumber, numbers.integerAt(TODOItem::parentIDAttribute));
    run.sint64(F::kChildIdFieldNumber, numbers.integerAt(TODOItem::childIDAttribute));
    if (const auto start = secondsAt(TODOItem::startDateAttribute))
        run.fixed64(F::kStartDateFieldNumber, wireSeconds(*start));
    run.text(F::kMacResourceUrlFieldNumber, link);
    run.int64(F::kServerIdFieldNumber, resetIDs ? 0 : serverID);
    run.utf8(F::kResourceUriFieldNumber, resourceURI);
    run.int64(F::kRequestedTimeFieldNumber, numbers.integerAt(TODOItem::requestedTimeAttribute));
    run.boolean(F::kAllDayFieldNumber, numbers.integerAt(TODOItem::allDayAttribute) != 0);
    run.utf8(F::kEditedByDeviceFieldNumber, device);
    run.text(F::kCreatorUsernameFieldNumber, creatorName);
    run.text(F::kOwnerUsernameFieldNumber, ownerName);
    run.text(F::kEditedByUsernameFieldNumber, editorName);
    run.int64(F::kVersionIdFieldNumber, resetIDs ? 0 : numbers.integerAt(TODOItem::versionIDAttribute));
    run.text(F::kBoxFolderIdFieldNumber, box);
    run.int32(F::kEffortFieldNumber, int32At(TODOItem::effortAttribute));
    out.endRun(run);

    // Read in place: a list of an item's tags would be made for every item, most of them with none.
    for (const ManagedObject* tag : i.objectsAt(TODOItem::tagsRelationship))
        out.text(F::kTagsFieldNumber, tag->textAt(ItemTag::nameAttribute));

    const QString& completerName = identity(TODOItem::completedByUsernameAttribute);
    WireWriter::Run tail = out.beginRun(4 * WireWriter::kMostNumberBytes + WireWriter::mostBytes(completerName));
    tail.boolean(F::kSendsTagsFieldNumber, true);
    tail.int64(F::kCopiedFromIdFieldNumber, numbers.integerAt(TODOItem::copiedFromIDAttribute));
    tail.text(F::kCompletedByUsernameFieldNumber, completerName);
    tail.int32(F::kEstimatedEffortFieldNumber, int32At(TODOItem::estimatedEffortAttribute));
    tail.int32(F::kRealizedEffortFieldNumber, int32At(TODOItem::realizedEffortAttribute));
    out.endRun(tail);
}
