// The writing direction of the converter: projects and items of the store into transfer messages.
#include "exchange/ProtoManager.h"

#include "exchange/TransferValues.h"
#include "exchange/proto/TodolistBuilder.h"
#include "exchange/proto/TodolistTodoitemsBuilder.h"
#include "model/DataModelProtocol.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/ObjectContext.h"

#include <google/protobuf/arena.h>

using namespace TransferValues;

namespace {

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

namespace {

// An envelope being built. A whole store's envelope holds millions of texts: they live in one
// arena, so that making and dropping the envelope costs a handful of allocations. Nothing built
// here has required fields or unknown fields, so the bytes are written straight from it.
class EnvelopeUnderConstruction
{
public:
    EnvelopeUnderConstruction() : m_arena(options()), m_envelope(Arena::CreateMessage<Alllists::Wire>(&m_arena)) {}

    Alllists::Wire* operator->() { return m_envelope; }

    QByteArray data() const
    {
        QByteArray bytes(qsizetype(m_envelope->ByteSizeLong()), Qt::Uninitialized);
        const ProtobufLog::Batch writing("writing");
        m_envelope->SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(bytes.data()));
        return bytes;
    }

private:
    using Arena = google::protobuf::Arena;
    static google::protobuf::ArenaOptions options()
    {
        google::protobuf::ArenaOptions options;
        options.start_block_size = 64 * 1024;
        options.max_block_size = 4 * 1024 * 1024;
        return options;
    }

    Arena m_arena;
    Alllists::Wire* m_envelope;
};

} // namespace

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
    const Predicate pending = pendingUploadFilter();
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
        return EnvelopeUnderConstruction().data();
    return makeUpdatedDataForTransferWithListArray(model->getAllProjectsWithFilter(allItemsFilter(), protoMOC()));
}

QByteArray ProtoManager::makeUpdatedDataForTransferWithListArray(const QList<TODOList*>& projects)
{
    EnvelopeUnderConstruction envelope;
    DataModelProtocol* model = datamodel();
    if (!model)
        return envelope.data();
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
        if (project->edited_since() != 0)
            fillProject(*envelope->add_todolist(), project, itemsOf(project, false), false, true);
    }
    for (TODOItem* item : inboxItems(pending))
        fillItem(*envelope->add_inbox(), item, false);
    return envelope.data();
}

QByteArray ProtoManager::makeAllDataForTransfer()
{
    DataModelProtocol* model = datamodel();
    if (!model)
        return EnvelopeUnderConstruction().data();
    return makeAllDataForTransferWithListArray(model->getAllProjectsWithFilter(allItemsFilter(), protoMOC()));
}

QByteArray ProtoManager::exportLists(const QList<TODOList*>& projects)
{
    return makeAllDataForTransferWithListArray(projects, true);
}

QByteArray ProtoManager::makeAllDataForTransferWithListArray(const QList<TODOList*>& projects, bool resetIDs)
{
    EnvelopeUnderConstruction envelope;
    if (!datamodel())
        return envelope.data();
    for (TODOList* project : projects)
        if (project->state() != 3)
            fillProject(*envelope->add_todolist(), project, itemsOf(project, true), resetIDs, false);
    // The inbox goes with its ids whatever the reset flag says; an import never reads it back.
    for (TODOItem* item : inboxItems(allItemsFilter()))
        fillItem(*envelope->add_inbox(), item, false);
    return envelope.data();
}

Todolist ProtoManager::makeDataForList(TODOList* project, bool allItems, bool resetIDs)
{
    return makeDataForList(project, itemsOf(project, allItems), resetIDs);
}

Todolist ProtoManager::makeDataForList(TODOList* project, const std::optional<QList<TODOItem*>>& withItems,
                                       bool resetIDs)
{
    TodolistBuilder builder;
    fillProject(*builder, project, withItems ? *withItems : itemsOf(project, true), resetIDs, false);
    return builder.build();
}

TodolistTodoitems ProtoManager::makeDataForItem(TODOItem* item, bool resetID)
{
    TodolistTodoitemsBuilder builder;
    fillItem(*builder, item, resetID);
    return builder.build();
}

// The project's password goes only to the sync server (withPassword, the full-sync upload):
// never into project files or templates, which are handed to other people.
void ProtoManager::fillProject(ProjectMessage& out, TODOList* project, const QList<TODOItem*>& items, bool resetIDs,
                               bool withPassword)
{
    out.mutable_todoitems()->Reserve(int(items.size()));
    for (TODOItem* item : items)
        fillItem(*out.add_todoitems(), item, resetIDs);

    if (project->edited_by().isEmpty())
        project->setEdited_by(Utils::getDeviceUID());

    for (ListTag* tag : project->tags())
        textInto(out.add_tags(), tag->name());
    out.set_sendstags(true);

    const TODOList& p = *project;
    out.set_idd(p.id_());
    textInto(out.mutable_name(), p.name());
    out.set_state(int32Of(p, TODOList::stateAttribute));
    out.set_index(int32Of(p, TODOList::indexAttribute));
    out.set_centerx(int32Of(p, TODOList::centerXAttribute));
    out.set_centery(int32Of(p, TODOList::centerYAttribute));
    textInto(out.mutable_textfirstquadrant(), p.textFirstQuadrant());
    textInto(out.mutable_textsecondquadrant(), p.textSecondQuadrant());
    textInto(out.mutable_textthirdquadrant(), p.textThirdQuadrant());
    textInto(out.mutable_textfourthquadrant(), p.textFourthQuadrant());
    textInto(out.mutable_colorfirstquadrant(), p.colorFirstQuadrant());
    textInto(out.mutable_colorsecondquadrant(), p.colorSecondQuadrant());
    textInto(out.mutable_colorthirdquadrant(), p.colorThirdQuadrant());
    textInto(out.mutable_colorfourthquadrant(), p.colorFourthQuadrant());
    out.set_lastitemindex(int32Of(p, TODOList::lastItemIndexAttribute));
    out.set_editedsince(p.edited_since() != 0 ? 1 : 0);
    out.set_timestamp(uint64_t(p.timestamp()));
    out.set_requestedtime(p.requestedTime());
    if (withPassword)
        textInto(out.mutable_password(), p.password());
    textInto(out.mutable_notes(), p.qx_notes());
    textInto(out.mutable_accounturi(), p.accountURI());
    out.set_templatecreationdate(uint64_t(qint64(p.templateCreationDate())));
    // A project created at or before 1970-01-01 00:00:00 UTC has no such date on the wire.
    const auto setPositive = [&p](int attribute, auto setter) {
        const std::optional<qint64> value = seconds(p, attribute);
        if (value && *value > 0)
            setter(wireSeconds(*value));
    };
    setPositive(TODOList::creationDateAttribute, [&out](uint64_t v) { out.set_creationdate(v); });
    setPositive(TODOList::startDateAttribute, [&out](uint64_t v) { out.set_startdate(v); });
    setPositive(TODOList::endDateAttribute, [&out](uint64_t v) { out.set_enddate(v); });

    if (resetIDs) {
        out.set_owner(std::string());
        out.set_creatorusername(std::string());
        out.set_editedby(std::string());
        out.set_editedbydevice(std::string());
        out.set_resourceuri(std::string());
        out.set_versionid(0);
        out.set_boxfolderid(std::string());
    } else {
        textInto(out.mutable_owner(), p.owner());
        textInto(out.mutable_creatorusername(), p.creatorUsername());
        textInto(out.mutable_editedby(), p.edited_by());
        out.set_editedbydevice(deviceText());
        textInto(out.mutable_resourceuri(), p.getURI());
        out.set_versionid(p.versionID());
        textInto(out.mutable_boxfolderid(), p.boxFolderID());
    }
}

void ProtoManager::fillItem(ItemMessage& out, TODOItem* item, bool resetIDs) const
{
    const TODOItem& i = *item;
    out.set_state(int32Of(i, TODOItem::stateAttribute));
    out.set_quadrant(int32Of(i, TODOItem::quadrantAttribute));
    out.set_index(int32Of(i, TODOItem::indexAttribute));
    textInto(out.mutable_name(), i.name());
    textInto(out.mutable_descriptiontext(), i.descriptionText());
    textInto(out.mutable_icon(), i.icon());
    textInto(out.mutable_status(), i.status());
    textInto(out.mutable_frequency(), i.frequency());
    textInto(out.mutable_macresourceurl(), i.macResourceURL());
    out.set_completionpercentage(int32Of(i, TODOItem::completionPercentageAttribute));
    out.set_effort(int32Of(i, TODOItem::effortAttribute));
    out.set_estimatedeffort(int32Of(i, TODOItem::estimatedEffortAttribute));
    out.set_realizedeffort(int32Of(i, TODOItem::realizedEffortAttribute));
    out.set_allday(i.allDay());
    out.set_editedsince(i.edited_since() != 0 ? 1 : 0);
    out.set_timestamp(uint64_t(i.timestamp()));
    out.set_requestedtime(i.requestedTime());
    out.set_childid(i.childID());
    out.set_parentid(i.parentID());
    out.set_copiedfromid(i.copiedFromID());
    // Creation and completion dates are always present (0 for none); the others only with a date.
    out.set_creationdate(wireSeconds(seconds(i, TODOItem::creationDateAttribute).value_or(0)));
    out.set_completiondate(wireSeconds(seconds(i, TODOItem::completionDateAttribute).value_or(0)));
    if (const auto due = seconds(i, TODOItem::dueDateAttribute))
        out.set_duedate(wireSeconds(*due));
    if (const auto start = seconds(i, TODOItem::startDateAttribute))
        out.set_startdate(wireSeconds(*start));
    if (const auto until = seconds(i, TODOItem::untilDateAttribute))
        out.set_untildate(wireSeconds(*until));

    if (resetIDs) {
        out.set_serverid(0);
        out.set_idd(0);
        out.set_owner(std::string());
        out.set_editedby(std::string());
        out.set_ownerusername(std::string());
        out.set_creatorusername(std::string());
        out.set_editedbyusername(std::string());
        out.set_completedbyusername(std::string());
        out.set_resourceuri(std::string());
        out.set_editedbydevice(std::string());
        out.set_versionid(0);
        out.set_boxfolderid(std::string());
    } else {
        out.set_serverid(i.serverID());
        out.set_idd(i.id_());
        textInto(out.mutable_owner(), i.owner());
        textInto(out.mutable_editedby(), i.edited_by());
        textInto(out.mutable_ownerusername(), i.ownerUsername());
        textInto(out.mutable_creatorusername(), i.creatorUsername());
        textInto(out.mutable_editedbyusername(), i.editedByUsername());
        textInto(out.mutable_completedbyusername(), i.completedByUsername());
        textInto(out.mutable_resourceuri(), i.getResourceURI());
        out.set_editedbydevice(deviceText());
        out.set_versionid(i.versionID());
        textInto(out.mutable_boxfolderid(), i.boxFolderID());
    }

    for (ItemTag* tag : i.tags())
        textInto(out.add_tags(), tag->name());
    out.set_sendstags(true);
}
