// The JSON forms of an item: the server's read form, the body sent with POST and PUT, and the
// object handed to the embedded web pages.
#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/JSONAttributes.h"
#include "model/TODOItem.h"
#include "model/User.h"
#include "platform/ObjectMapping.h"

#include <QJsonArray>
#include <QSet>

namespace {

// Keys every form carries unchanged.
void addSharedAttributes(ObjectMapping& mapping)
{
    // Pairs are the JSON key followed by the property name. Note that "id" fills serverID while
    // "idd" fills id_. An entry added here appears in all three forms: what is read, what is sent
    // and what the web pages get.
    mapping.addAttributes({{"id", "serverID"},
                           {"idd", "id_"},
                           {"requested_time", "requestedTime"},
                           {"owner_username", "ownerUsername"},
                           {"version_id", "versionID"},
                           {"name", "name"},
                           {"quadrant", "quadrant"},
                           {"index", "index"},
                           {"icon", "icon"},
                           {"state", "state"},
                           {"completionPercentage", "completionPercentage"},
                           {"effort", "effort"},
                           {"frequency", "frequency"},
                           {"allDay", "allDay"},
                           {"macResourceURL", "macResourceURL"},
                           {"completed_by_username", "completedByUsername"}});
    // The project travels as the array of its resource URI, kept in the item's memory. The array is
    // read straight into the list of texts the item keeps (an element that is no text as its
    // variant's text), without a list of variants on the way.
    mapping.addAttribute(AttributeMapping(QStringLiteral("projectURIs"), QStringLiteral("projects"))
                             .withConverters(
                                 [](const QJsonValue& value) -> QVariant {
                                     // A lone text passes on as a text variant, and toStringList
                                     // in the setter below turns it into a list of one entry.
                                     if (!value.isArray())
                                         return value.toVariant();
                                     const QJsonArray array = value.toArray();
                                     QStringList uris;
                                     uris.reserve(array.size());
                                     // Elements keep their order and none is dropped. For example,
                                     // ["/api/v1/project/7/", 12] becomes the texts
                                     // "/api/v1/project/7/" and "12", and a null element becomes
                                     // an empty text.
                                     for (const QJsonValue& element : array)
                                         uris.append(element.isString() ? element.toString()
                                                                        : element.toVariant().toString());
                                     return uris;
                                 },
                                 {})
                             .withAccessors(
                                 [](const ManagedObject& object) -> QVariant {
                                     const QStringList uris = static_cast<const TODOItem&>(object).getProjectURIs();
                                     // An item without project URIs yields an invalid variant
                                     // instead of an empty array, which keeps "no value" apart
                                     // from a list.
                                     return uris.isEmpty() ? QVariant() : QVariant(uris);
                                 },
                                 [](ManagedObject& object, const QVariant& value) {
                                     auto& item = static_cast<TODOItem&>(object);
                                     // A valid but empty array is stored as an empty list; only an
                                     // invalid value resets the member with std::nullopt.
                                     if (value.isValid())
                                         item.setProjectURIs(value.toStringList());
                                     else
                                         item.setProjectURIs(std::nullopt);
                                 }));
}

// The start and due dates go through the item's own setters, which keep the start before the due date.
AttributeMapping orderedDate(const QString& key, void (TODOItem::*setter)(const QDateTime&), bool writeAsNumber)
{
    // Only the setter is replaced; the getter slot is left empty. A value that cannot be read as a
    // date reaches the setter as an invalid QDateTime, so the date setters must cope with one.
    return JSONAttributes::date(key, key, writeAsNumber)
        .withAccessors({}, [setter](ManagedObject& object, const QVariant& value) {
            (static_cast<TODOItem&>(object).*setter)(value.toDateTime());
        });
}

// The flag picks how dates are written: both server forms pass true and the embedded form passes
// false.
void addDates(ObjectMapping& mapping, bool writeAsNumber)
{
    for (const char* key : {"creationDate", "completionDate"})
        mapping.addAttribute(JSONAttributes::date(QLatin1String(key), QLatin1String(key), writeAsNumber));
    // Keep these two in this order. The later setter moves the other date, so with entries applied
    // in the order they are added, a conflicting pair keeps its due date and shifts its start
    // date.
    mapping.addAttribute(orderedDate(QStringLiteral("startDate"), &TODOItem::setStartDate, writeAsNumber));
    mapping.addAttribute(orderedDate(QStringLiteral("dueDate"), &TODOItem::setDueDate, writeAsNumber));
    mapping.addAttribute(JSONAttributes::date(QStringLiteral("untilDate"), QStringLiteral("untilDate"), writeAsNumber));
}

// Despite the name, these keys are both read from the server and sent to it. The embedded form
// skips them, so the web pages receive no descriptionText.
void addServerWrittenAttributes(ObjectMapping& mapping)
{
    mapping.addAttributes({{"descriptionText", "descriptionText"},
                           {"childID", "childID"},
                           {"parentID", "parentID"},
                           {"edited_by", "edited_by"},
                           {"editedByDevice", "editedByDevice"},
                           {"copiedFromID", "copiedFromID"}});
}

// Used by the read and embedded forms but not by the body sent to the server. Plain effort is a
// shared key and is sent, while estimatedEffort and realizedEffort are not.
void addPeopleAndEffort(ObjectMapping& mapping)
{
    mapping.addAttributes({{"estimatedEffort", "estimatedEffort"},
                           {"realizedEffort", "realizedEffort"},
                           {"creator_username", "creatorUsername"},
                           {"delegated_by_username", "delegatedByUsername"}});
}

// The item's tags are replaced through its tag mutators, which keep the star flag in step.
void assignTags(ManagedObject& object, const QList<ManagedObject*>& named)
{
    auto& item = static_cast<TODOItem&>(object);
    // An item just read from a reply holds none. Asked of the set itself: a list of its members
    // costs a walk over every slot of its table, however few they are.
    if (!item.objectsAt(TODOItem::tagsRelationship).isEmpty()) {
        // Only tags missing from the new set are removed, so a tag on both sides is not taken off
        // and put back. With A and B held and B and C named, A goes, B stays and C is added below.
        // An empty list removes all tags. The loop runs over the list tags() returned, so removing
        // from the relationship does not disturb it.
        const QSet<ManagedObject*> wanted(named.begin(), named.end());
        for (ItemTag* tag : item.tags())
            if (!wanted.contains(tag))
                item.removeTagsObject(tag);
    }
    for (ManagedObject* tag : named)
        item.addTagsObject(static_cast<ItemTag*>(tag));
}

// Followers are collaborator records, not store objects; they are read and never written.
AttributeMapping followersAttribute()
{
    // Each JSON object becomes a User wrapped in a variant, and the list of these is what
    // setFollowers receives.
    return AttributeMapping::records(QStringLiteral("followers"), QStringLiteral("followers"),
                                     [](const QJsonObject& json) { return QVariant::fromValue(User::fromJSON(json)); })
        .withAccessors([](const ManagedObject& object) { return QVariant(static_cast<const TODOItem&>(object).followers()); },
                       [](ManagedObject& object, const QVariant& value) {
                           static_cast<TODOItem&>(object).setFollowers(value.toList());
                       });
}

ObjectMapping buildReadMapping()
{
    ObjectMapping mapping(TODOItem::entityName());
    // The key is named by its property, not by its JSON key; the value arrives under "id".
    mapping.setPrimaryKey(QStringLiteral("serverID"));
    addSharedAttributes(mapping);
    addServerWrittenAttributes(mapping);
    addPeopleAndEffort(mapping);
    // These are taken from the server and appear in neither of the other two forms, so local
    // changes to them are not sent with an item.
    mapping.addAttributes({{"edited_by_username", "editedByUsername"},
                           {"last_comment_id", "lastCommentID"},
                           {"last_read", "lastRead"},
                           {"last_attention", "lastAttention"},
                           {"edited_since", "edited_since"},
                           {"timestamp", "timestamp"},
                           {"owner", "owner"},
                           {"following", "following"}});
    // Both timestamps are Double attributes and are mapped as numbers, so they bypass the date
    // conversion that addDates sets up.
    mapping.addAttribute(AttributeMapping::number(QStringLiteral("delegationTimestamp"), QStringLiteral("delegationTimestamp")));
    mapping.addAttribute(AttributeMapping::number(QStringLiteral("lastModifiedTimestamp"), QStringLiteral("lastModifiedTimestamp")));
    addDates(mapping, true);
    mapping.addAttribute(followersAttribute());
    // The true flag marks a relationship to many objects, as for files; reminder passes false
    // because an item has one at most. Only tags need their own assign function, since the star
    // flag depends on them.
    mapping.addRelationship(QStringLiteral("tags"), QStringLiteral("tags"), ItemTag::defaultMapping(), true, assignTags);
    mapping.addRelationship(QStringLiteral("files"), QStringLiteral("files"), ItemFile::defaultMapping(), true);
    mapping.addRelationship(QStringLiteral("reminder"), QStringLiteral("reminder"), ItemReminder::defaultMapping(), false);
    return mapping;
}

// Registers no relationships, so tags, files and reminder are not part of the item's body. The
// project still goes along, as the URI array among the shared attributes.
ObjectMapping buildInverseMapping()
{
    ObjectMapping mapping(TODOItem::entityName());
    mapping.setPrimaryKey(QStringLiteral("serverID"));
    addSharedAttributes(mapping);
    addServerWrittenAttributes(mapping);
    addDates(mapping, true);
    return mapping;
}

// Tags are included as full objects and dates are written in the non-number form.
ObjectMapping buildEmbeddedMapping()
{
    ObjectMapping mapping(TODOItem::entityName());
    mapping.setPrimaryKey(QStringLiteral("serverID"));
    addSharedAttributes(mapping);
    addPeopleAndEffort(mapping);
    addDates(mapping, false);
    mapping.addRelationship(QStringLiteral("tags"), QStringLiteral("tags"), ItemTag::defaultMapping(), true, assignTags);
    return mapping;
}

} // namespace

ObjectMapping TODOItem::defaultMapping()
{
    // Built on the first call and kept for the life of the program; callers get a copy, so
    // changing the returned mapping does not affect later calls. The two functions below work the
    // same way.
    static const ObjectMapping mapping = buildReadMapping();
    return mapping;
}

ObjectMapping TODOItem::defaultInverseMapping()
{
    static const ObjectMapping mapping = buildInverseMapping();
    return mapping;
}

ObjectMapping TODOItem::embeddedInverseMapping()
{
    static const ObjectMapping mapping = buildEmbeddedMapping();
    return mapping;
}
