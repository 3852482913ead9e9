/*
 * Implements the stored project: its registration, lookups, server paths, change checks and
 * copying. The change checks compare the keys changed in the current event with fixed key sets,
 * each of which answers one question: upload, rearrange or refresh the calendar. A separate check
 * does not depend on events: lastPropertiesToCheckIfItWasModified takes a snapshot and
 * wasModifiedWithRespectTo compares the project with it later. Tags are handled by name through
 * TagManager, which finds the tag object belonging to a given context.
 */
#include "model/TODOList.h"

#include "model/ChangedKeys.h"
#include "model/DataModel.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TagManager.h"
#include "model/Utils.h"
#include "platform/CrashReporter.h"
#include "platform/ManagedObjectLists.h"
#include "platform/ObjectContext.h"

namespace {

// Being archived is a matter of carrying this list tag; it is not a value of the state attribute.
const QString kArchived = QStringLiteral("archived");

// Shared by the snapshot and the comparison, so both look at the same properties. They are also
// the keys in _trackedPropertiesForCalendar; a new quadrant property belongs in both lists.
const char* const kModificationKeys[] = {"name",
                                         "textFirstQuadrant",
                                         "textSecondQuadrant",
                                         "textThirdQuadrant",
                                         "textFourthQuadrant",
                                         "colorFirstQuadrant",
                                         "colorSecondQuadrant",
                                         "colorThirdQuadrant",
                                         "colorFourthQuadrant"};

} // namespace

void TODOList::describe(EntityDescription& entity)
{
    // Registration comes first because the defaults below refer to attributes by their enum
    // number.
    TODOLIST_ATTRIBUTES(QX_ATTRIBUTE_REGISTER)
    // A new project is active and not edited, so that lists and counts take it in at once.
    entity.setDefaultValue(stateAttribute, 0);
    entity.setDefaultValue(edited_sinceAttribute, 0);
    // Same order as the Relationship enum. A project's items go with it: an item without its
    // project would otherwise turn up in the inbox.
    entity.addRelationship(QStringLiteral("contains"), QStringLiteral("TODOItem"), QStringLiteral("list"), true,
                           DeleteRule::Cascade);
    // Many to many: the other side is the tag's "lists". Unlike for "contains", no cascade is
    // asked for here, so tags shared with other projects are not deleted along with this one.
    entity.addRelationship(QStringLiteral("tags"), QStringLiteral("ListTag"), QStringLiteral("lists"), true);
}

FetchRequest TODOList::fetchRequest()
{
    return FetchRequest(entityName());
}

TODOList* TODOList::findWithID(const QVariant& projectID, ObjectContext* context)
{
    if (!context)
        return nullptr;
    // A whole number takes the direct integer lookup, and its result is final: if no project has
    // id 42, null is returned without trying the fetch below.
    if (const std::optional<qint64> id = Utils::wholeNumber(projectID))
        return static_cast<TODOList*>(context->firstObjectWithInteger(entityOf<TODOList>(), id_Attribute, *id));
    // No id (it finds a project without one), or one that is no whole number.
    FetchRequest request = fetchRequest();
    request.predicate = Predicate::key(QStringLiteral("id_")) == projectID;
    return static_cast<TODOList*>(context->fetchFirst(request));
}

TODOList* TODOList::findWithObjectID(const QUrl& uri, ObjectContext* context)
{
    if (!context)
        return nullptr;
    ManagedObject* object = context->objectWithURI(uri);
    // A URI can lead to an object of another entity, such as an item. The name check turns that
    // case into null before the cast, which itself checks nothing.
    return object && object->entity().name() == entityName() ? static_cast<TODOList*>(object) : nullptr;
}

// Changes to these keys alone do not count as something to upload. "contains" is listed, so adding
// an item does not mark its project, and so is edited_since, so setting the flag is not itself a
// change to send. Keys not listed, such as state and tags, do count; a new attribute therefore
// counts unless added here.
const QSet<QString>& TODOList::_nonTrackedPropertiesToUpload()
{
    static const QSet<QString> keys{
        QStringLiteral("centerX"),   QStringLiteral("centerY"),        QStringLiteral("edited_since"),
        QStringLiteral("resourceURI"), QStringLiteral("edited_by"),    QStringLiteral("editedByDevice"),
        QStringLiteral("timestamp"), QStringLiteral("requestedTime"),  QStringLiteral("contains"),
        QStringLiteral("lastItemIndex"), QStringLiteral("ownersCountCache"), QStringLiteral("highlight"),
        QStringLiteral("password"),  QStringLiteral("editedByUsername"), QStringLiteral("versionID"),
        QStringLiteral("templateCreationDate"), QStringLiteral("queuedTagChanges")};
    return keys;
}

const QSet<QString>& TODOList::_trackedPropertiesToRearrange()
{
    // "timestamp" is here and also among the keys not uploaded, so a change to it alone can
    // reorder the projects without sending anything.
    static const QSet<QString> keys{QStringLiteral("index"), QStringLiteral("name"), QStringLiteral("timestamp"),
                                    QStringLiteral("tags")};
    return keys;
}

const QSet<QString>& TODOList::_trackedPropertiesForCalendar()
{
    static const QSet<QString> keys{
        QStringLiteral("name"),               QStringLiteral("textFirstQuadrant"),  QStringLiteral("textSecondQuadrant"),
        QStringLiteral("textThirdQuadrant"),  QStringLiteral("textFourthQuadrant"), QStringLiteral("colorFirstQuadrant"),
        QStringLiteral("colorSecondQuadrant"), QStringLiteral("colorThirdQuadrant"), QStringLiteral("colorFourthQuadrant")};
    return keys;
}

QList<TODOItem*> TODOList::contains() const
{
    return typedObjects<TODOItem>(objectsAt(containsRelationship));
}

void TODOList::addContainsObject(TODOItem* item)
{
    addObjectAt(containsRelationship, item);
}

QList<ListTag*> TODOList::tags() const
{
    return typedObjects<ListTag>(objectsAt(tagsRelationship));
}

void TODOList::addTagsObject(ListTag* tag)
{
    addObjectAt(tagsRelationship, tag);
}

void TODOList::removeTags(const QList<ListTag*>& tags)
{
    for (ListTag* tag : tags)
        removeObjectAt(tagsRelationship, tag);
}

QString TODOList::getResourceURI() const
{
    return isValidUniID() ? QStringLiteral("/api/v1/project/%1/").arg(id_()) : QString();
}

QString TODOList::getURI() const
{
    const QString resource = getResourceURI();
    if (!resource.isEmpty())
        return resource;
    // Covers an id that isValidUniID turns down although it is set and not 0. The path has the
    // same shape in both cases; an unset id or 0 gives an empty text.
    if (hasValueAt(id_Attribute) && id_() != 0)
        return QStringLiteral("/api/v1/project/%1/").arg(id_());
    return {};
}

QStringList TODOList::getTagNames() const
{
    QStringList names;
    for (ListTag* tag : tags())
        names.append(tag->name());
    return TagManager::sortedTagNames(names);
}

// Quadrants count from 0, so 0 is the first and 3 the fourth. Anything higher gives an empty text,
// and so does a negative argument, which becomes a very large unsigned number.
QString TODOList::nameForQuadrant(unsigned quadrant) const
{
    switch (quadrant) {
    case 0:
        return textFirstQuadrant();
    case 1:
        return textSecondQuadrant();
    case 2:
        return textThirdQuadrant();
    case 3:
        return textFourthQuadrant();
    default:
        return QStringLiteral("");
    }
}

void TODOList::resetIDs()
{
    // The id is set to 0, which getURI's fallback treats as no id, while the version is cleared to
    // no value at all.
    setId_(0);
    setVersionID(std::nullopt);
    setBoxFolderID(QString());
    setResourceURI(QString());
}

QStringList TODOList::changedKeysToUpload() const
{
    return ChangedKeys::uploaded(*this, _nonTrackedPropertiesToUpload());
}

bool TODOList::needToUpload() const
{
    // The edited flag is passed along with the key set because it is itself left out of the
    // tracked changes.
    return ChangedKeys::needUpload(*this, _nonTrackedPropertiesToUpload(), edited_since());
}

bool TODOList::needToRearrange() const
{
    const QStringList changed = changedValuesForCurrentEvent().keys();
    QStringList tracked;
    // If name and centerX changed, only name is kept and the answer is true; centerX alone gives
    // false. The breadcrumbs are left in both cases: first the changed keys, then the ones kept
    // here.
    for (const QString& key : changed)
        if (_trackedPropertiesToRearrange().contains(key))
            tracked.append(key);
    CrashReporter::leaveBreadcrumb(QStringLiteral("PROJECT Properties: %1").arg(changed.join(QStringLiteral(", "))));
    CrashReporter::leaveBreadcrumb(QStringLiteral("PROJECT Minus Properties: %1").arg(tracked.join(QStringLiteral(", "))));
    return !tracked.isEmpty();
}

bool TODOList::needToRefreshCalendar() const
{
    return ChangedKeys::anyOf(*this, _trackedPropertiesForCalendar());
}

bool TODOList::isArchived() const
{
    // If the context has no such tag, no project in it can be archived, so the answer comes
    // without asking about this project.
    if (!TagManager::sharedInstance().existsListTagForName(kArchived, context()))
        return false;
    return TagManager::sharedInstance().list(this, kArchived);
}

void TODOList::copyTo(TODOList* target, bool copyTags, bool copyIDs) const
{
    if (!target)
        return;
    // The ids are copied as raw values, so an unset version stays unset. The resource URI is
    // worked out from the source's id, not taken from its stored text.
    if (copyIDs) {
        target->setValue(QStringLiteral("id_"), valueAt(id_Attribute));
        target->setValue(QStringLiteral("versionID"), valueAt(versionIDAttribute));
        const QString resource = getResourceURI();
        target->setResourceURI(resource);
    }
    // Values go over even when unset, so they replace what the target held. Items, index, position
    // and edited_since are not in the list and stay as they are in the target.
    for (const char* key : {"name", "state", "textFirstQuadrant", "textSecondQuadrant", "textThirdQuadrant",
                            "textFourthQuadrant", "colorFirstQuadrant", "colorSecondQuadrant", "colorThirdQuadrant",
                            "colorFourthQuadrant", "timestamp", "edited_by", "requestedTime", "editedByDevice",
                            "editedByUsername", "qx_notes", "templateCreationDate", "creatorUsername", "creationDate",
                            "startDate", "endDate", "accountURI"})
        target->setValue(QLatin1String(key), value(QLatin1String(key)));
    if (copyTags) {
        // Tags are compared by name because the target may live in another context, where the same
        // tag is a different object. With a and b on the source and b and c on the target, c is
        // removed, b stays and a is added.
        QSet<QString> sourceNames;
        for (ListTag* tag : tags())
            sourceNames.insert(tag->name());
        QList<ListTag*> stale;
        for (ListTag* tag : target->tags())
            if (!sourceNames.contains(tag->name()))
                stale.append(tag);
        target->removeTags(stale);
        for (ListTag* tag : tags())
            if (ListTag* own = TagManager::sharedInstance().getListTagForName(tag->name(), target->context()))
                target->addTagsObject(own);
    }
}

QVariantMap TODOList::lastPropertiesToCheckIfItWasModified() const
{
    QVariantMap properties;
    for (const char* key : kModificationKeys) {
        const QVariant current = value(QLatin1String(key));
        // An unset property is stored as an empty text, so the snapshot holds an entry for each
        // key in the list.
        properties.insert(QLatin1String(key), current.isValid() ? current.toString() : QStringLiteral(""));
    }
    return properties;
}

bool TODOList::wasModifiedWithRespectTo(const std::optional<QVariantMap>& lastProperties) const
{
    // Without a snapshot there is nothing to compare with, so the project counts as modified.
    if (!lastProperties)
        return true;
    // Compares as text, since the snapshot holds texts, and stops at the first difference.
    for (const char* key : kModificationKeys) {
        const QVariant current = value(QLatin1String(key));
        if (!current.isValid() || lastProperties->value(QLatin1String(key)).toString() != current.toString())
            return true;
    }
    return false;
}

void TODOList::convertToTeamProject()
{
    // accountURI holds the text YES as a marker here, not an address. Setting edited_since to 1
    // then marks the project as edited, the opposite of the default 0 given to new projects.
    setAccountURI(QStringLiteral("YES"));
    setEdited_since(1);
}

void TODOList::willSave()
{
    // Fills in a title only when there is none. The check also keeps this from repeating: once the
    // name is set, another call changes nothing.
    if (name().isEmpty())
        setName(QStringLiteral("Default title"));
}

void TODOList::didTurnIntoFault()
{
    // Collaborators are held in memory beside the stored attributes, so they are dropped here to
    // keep old ones from showing once the project is loaded again.
    m_collaborators.clear();
}
