/*
 * Carries data between the model and the embedded web pages. On the way out, the copy methods read
 * projects, items and tags into plain values, and the serialize methods turn those copies into
 * JSON without touching a model object again. Copying and writing have to use the same mapping,
 * because the values are stored under its property names. On the way back, each edit record is
 * checked as a whole before it is applied to a found or newly made item, so a malformed record
 * changes nothing.
 */
#include "webapps/EmbeddedAppDataSource.h"

#include "collaboration/AvatarManager.h"
#include "model/Avatar.h"
#include "model/ItemTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectMapper.h"
#include "platform/ObjectMapping.h"

#include <QDateTime>
#include <QJsonDocument>

#include <cmath>
#include <optional>

namespace {

// The mappings are built once; every copy and form reads the same ones, from any thread.
const ObjectMapping& projectMapping()
{
    // A function-local static is initialised exactly once even when several threads make the first
    // call together, so no lock is needed here.
    static const ObjectMapping mapping = TODOList::embeddedInverseMapping();
    return mapping;
}

const ObjectMapping& itemMapping()
{
    static const ObjectMapping mapping = TODOItem::embeddedInverseMapping();
    return mapping;
}

const ObjectMapping& tagMapping()
{
    static const ObjectMapping mapping = ItemTag::defaultMapping();
    return mapping;
}

// An attribute's own getter takes precedence over the stored property. Invalid values are left
// out, and `writeValues()` later gets an invalid value for such a property.
QVariantHash copyValues(const ManagedObject& object, const ObjectMapping& mapping)
{
    QVariantHash values;
    for (const AttributeMapping& attribute : mapping.attributes()) {
        const QVariant value = attribute.getter() ? attribute.getter()(object) : object.value(attribute.property());
        if (value.isValid())
            values.insert(attribute.property(), value);
    }
    return values;
}

// Looks values up by property name, so `mapping` has to be the one the values were copied with.
QJsonObject writeValues(const QVariantHash& values, const ObjectMapping& mapping)
{
    return ObjectMapper::writeRecord(mapping, [&values](const QString& property) { return values.value(property); });
}

QByteArray compact(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QJsonArray forms(const QList<EmbeddedAppDataSource::PageObject>& objects)
{
    QJsonArray array;
    for (const EmbeddedAppDataSource::PageObject& object : objects)
        array.append(EmbeddedAppDataSource::serializeAsDictionary(object));
    return array;
}

// ---- Edit records ----

// Dates outside years 1 to 9999 are no dates a person sets in a calendar; they are refused with
// the record rather than turned into garbage.
constexpr double kEarliestSeconds = -62135596800.0; // 0001-01-01T00:00:00Z
constexpr double kLatestSeconds = 253402300799.0;   // 9999-12-31T23:59:59Z

// A record value read as a date: absent or null leaves the date alone (nullopt inside), a number
// or a text holding one is a date; anything else makes the record invalid (nullopt outside).
std::optional<std::optional<QDateTime>> readDate(const QJsonObject& record, const QString& key)
{
    const QJsonValue value = record.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QDateTime>();
    double seconds = 0;
    if (value.isDouble()) {
        seconds = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        // A text may also parse as infinity or not-a-number with `ok` true; the finite check below
        // catches those.
        seconds = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Has to come before the rounding, since `llround()` gives no usable result for values it
    // cannot represent. Not-a-number needs the explicit test because both comparisons are false
    // for it.
    if (!std::isfinite(seconds) || seconds < kEarliestSeconds || seconds > kLatestSeconds)
        return std::nullopt;
    // Seconds become whole milliseconds, so fractions survive: 1700000000.5 gives 1700000000500.
    return std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC));
}

// What one valid record asks for.
struct EditRecord
{
    std::optional<QString> objectID; // none: a new item
    std::optional<qint64> projectID;
    // From 0 to 3. Read, like the name and the project, only for a new item.
    int quadrant = 0;
    QString name;
    std::optional<QDateTime> dueDate;
    std::optional<QDateTime> startDate;
    std::optional<bool> allDay;
    std::optional<int> completionPercentage;
};

// Reads one record completely or refuses it. Nothing is applied here, so a bad value late in the
// record cannot leave an item half changed.
std::optional<EditRecord> readRecord(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    EditRecord record;

    // The presence of the key decides, not its value: a null `objectID` refuses the record instead
    // of making a new item.
    if (json.contains(QLatin1String("objectID"))) {
        const QJsonValue objectID = json.value(QLatin1String("objectID"));
        if (!objectID.isString())
            return std::nullopt;
        record.objectID = objectID.toString();
    } else {
        const QJsonValue quadrant = json.value(QLatin1String("quadrant"));
        // Anything that is not a number becomes -1 and fails the range check. So 2 is accepted,
        // while 2.5, 4, "2" and a missing quadrant are refused.
        const double number = quadrant.toDouble(-1);
        if (!quadrant.isDouble() || number != std::floor(number) || number < 0 || number > 3)
            return std::nullopt;
        record.quadrant = int(number);
        const QJsonValue name = json.value(QLatin1String("name"));
        if (!name.isString())
            return std::nullopt;
        record.name = name.toString();
        // Only the first entry counts. A missing, empty or non-text entry does not refuse the
        // record; the new item is then requested without a project.
        const QJsonArray projects = json.value(QLatin1String("projects")).toArray();
        if (!projects.isEmpty() && projects.first().isString())
            record.projectID = Utils::idFromURI(projects.first().toString());
    }

    const auto due = readDate(json, QStringLiteral("dueDate"));
    const auto start = readDate(json, QStringLiteral("startDate"));
    // Tests the outer optional, which is empty only for an unusable value. An absent date passes
    // and leaves the inner optional empty, so the item's date is not touched.
    if (!due || !start)
        return std::nullopt;
    record.dueDate = *due;
    record.startDate = *start;

    // The flag is applied only from a number or a boolean; anything else leaves it as it is.
    const QJsonValue allDay = json.value(QLatin1String("allDay"));
    // A number counts as true unless it is 0. A text such as "true" is ignored without refusing
    // the record.
    if (allDay.isBool())
        record.allDay = allDay.toBool();
    else if (allDay.isDouble())
        record.allDay = allDay.toDouble() != 0;

    // Unlike the dates, a completion that is present but null refuses the record.
    if (json.contains(QLatin1String("completionPercentage"))) {
        const QJsonValue completion = json.value(QLatin1String("completionPercentage"));
        const double percent = completion.toDouble(-1);
        // The range is checked before rounding, so 100.4 is refused although it would round to
        // 100; 49.5 is accepted and becomes 50.
        if (!completion.isDouble() || !std::isfinite(percent) || percent < 0 || percent > 100)
            return std::nullopt;
        record.completionPercentage = int(std::lround(percent));
    }
    return record;
}

} // namespace

EmbeddedAppDataSource::PageObject EmbeddedAppDataSource::copyProject(const TODOList& project)
{
    return {PageObject::Kind::Project, copyValues(project, projectMapping()), {}, project.objectID().toString()};
}

// Tags are objects of their own, so their values are copied here as well; the finished copy holds
// no pointer to the item or its tags.
EmbeddedAppDataSource::PageObject EmbeddedAppDataSource::copyItem(const TODOItem& item)
{
    PageObject copy{PageObject::Kind::Item, copyValues(item, itemMapping()), {}, item.objectID().toString()};
    for (const ItemTag* tag : item.tags())
        copy.tags.append(copyValues(*tag, tagMapping()));
    return copy;
}

QList<EmbeddedAppDataSource::PageObject> EmbeddedAppDataSource::copyProjects(const QList<TODOList*>& projects)
{
    QList<PageObject> copies;
    copies.reserve(projects.size());
    for (const TODOList* project : projects)
        copies.append(copyProject(*project));
    return copies;
}

QList<EmbeddedAppDataSource::PageObject> EmbeddedAppDataSource::copyItems(const QList<TODOItem*>& items)
{
    QList<PageObject> copies;
    copies.reserve(items.size());
    for (const TODOItem* item : items)
        copies.append(copyItem(*item));
    return copies;
}

// Groups the matching items by project. A null predicate lets every item through, and a project
// without matches still gets an entry with an empty list.
EmbeddedAppDataSource::ItemsByProjectID EmbeddedAppDataSource::copyItemsAndProjectsIdentifier(
    const QList<TODOList*>& projects, const Predicate& predicate)
{
    ItemsByProjectID grouped;
    for (const TODOList* project : projects) {
        // The id becomes the group's key, so a project that has none yet cannot be listed.
        if (!project->hasValueAt(TODOList::id_Attribute))
            continue;
        QList<TODOItem*> items;
        for (TODOItem* item : project->contains())
            if (predicate.isNull() || predicate.evaluate(*item))
                items.append(item);
        grouped.append({project->id_(), copyItems(items)});
    }
    return grouped;
}

// Collects images under the user name, which also serves as the email for the lookup. Users
// without a name and avatars whose image is not loaded get no entry. A repeated user is skipped
// once an image has been stored for that name.
EmbeddedAppDataSource::AvatarImages EmbeddedAppDataSource::avatarImages(const QList<User>& users, ObjectContext* context)
{
    AvatarImages images;
    for (const User& user : users) {
        if (user.username.isEmpty() || images.contains(user.username))
            continue;
        if (const Avatar* avatar = AvatarManager::avatarWithEmail(user.username, context))
            if (avatar->isImageLoaded())
                images.insert(user.username, avatar->qx_coded_image());
    }
    return images;
}

// Tags and `objectID` are inserted after the mapped values, so they replace a mapped field of the
// same name. An item without tags gets an empty array; a project gets no `tags` field.
QJsonObject EmbeddedAppDataSource::serializeAsDictionary(const PageObject& object)
{
    const bool isItem = object.kind == PageObject::Kind::Item;
    QJsonObject form = writeValues(object.values, isItem ? itemMapping() : projectMapping());
    if (isItem) {
        QJsonArray tags;
        for (const QVariantHash& tag : object.tags)
            tags.append(writeValues(tag, tagMapping()));
        form.insert(QStringLiteral("tags"), tags);
    }
    form.insert(QStringLiteral("objectID"), object.objectID);
    return form;
}

QByteArray EmbeddedAppDataSource::serializeProjectsAsJSON(const QList<PageObject>& projects)
{
    return compact(forms(projects));
}

QByteArray EmbeddedAppDataSource::serializeItemsAsJSON(const QList<PageObject>& items)
{
    return compact(forms(items));
}

// JSON keys are text, so project 12 ends up under "12". The object does not keep the order of the
// list, and if an id occurs twice the later group replaces the earlier one.
QByteArray EmbeddedAppDataSource::serializeItemsByProjectIDAsJSON(const ItemsByProjectID& items)
{
    QJsonObject grouped;
    for (const auto& [projectID, projectItems] : items)
        grouped.insert(QString::number(projectID), forms(projectItems));
    return QJsonDocument(grouped).toJson(QJsonDocument::Compact);
}

QByteArray EmbeddedAppDataSource::usersToJSONString(const QList<User>& users, const AvatarImages& avatars)
{
    // Holds `avatars` by reference, which is enough because it is used only during this call. An
    // email without an image yields an empty value.
    const User::AvatarImageLookup lookup = [&avatars](const QString& email) { return avatars.value(email); };
    QJsonArray array;
    for (const User& user : users)
        array.append(QJsonObject::fromVariantMap(user.asDictionaryAddingAvatar(lookup)));
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QByteArray EmbeddedAppDataSource::userToJSONString(const User& user)
{
    return QJsonDocument(QJsonObject::fromVariantMap(user.asDictionary())).toJson(QJsonDocument::Indented);
}

// Applies the records in order and returns the items reached, leaving any saving to the caller.
// Refused records and unknown items are skipped without stopping the rest. Two records for one
// item put it in the result twice, and without a context nothing is read.
QList<TODOItem*> EmbeddedAppDataSource::processUpdatedItemsFromEmbeddedSource(const QJsonArray& records,
                                                                             ObjectContext* context,
                                                                             const ItemFactory& newItem)
{
    QList<TODOItem*> changed;
    if (!context)
        return changed;
    for (const QJsonValue& value : records) {
        const std::optional<EditRecord> record = readRecord(value);
        if (!record)
            continue;
        TODOItem* item = nullptr;
        if (record->objectID) {
            // Through this path an existing item keeps its project, quadrant and name.
            item = TODOItem::findWithObjectID(QUrl(*record->objectID), context);
        } else if (newItem) {
            // A record without a project id hands the factory a null project. The factory may
            // return null, which drops the record below.
            TODOList* project = record->projectID ? TODOList::findWithID(*record->projectID, context) : nullptr;
            item = newItem(project);
            if (item) {
                item->setQuadrant(record->quadrant);
                item->setName(record->name);
            }
        }
        if (!item)
            continue;
        // The item's setters keep start before due, so the order of these two matters.
        if (record->dueDate)
            item->setDueDate(*record->dueDate);
        if (record->startDate)
            item->setStartDate(*record->startDate);
        if (record->allDay)
            item->setAllDay(*record->allDay);
        if (record->completionPercentage)
            item->setCompletionPercentage(*record->completionPercentage);
        // Set after the other setters and for each item reached, even if its record carried no
        // value to apply.
        item->setEdited_since(1);
        changed.append(item);
    }
    return changed;
}
