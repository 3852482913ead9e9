#pragma once

#include "model/User.h"
#include "platform/Predicate.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantHash>

#include <functional>
#include <utility>

class ObjectContext;
class TODOItem;
class TODOList;

// The one place that writes projects, items and people in the forms the embedded pages read, and
// the one place that applies the item edits the calendar and Gantt pages send back. The pages name
// every project and item by its store object URI under "objectID", so that an edit finds its object
// without asking the server, also for objects the server has not seen yet.
//
// Writing takes two steps, so that the long part runs off the main thread: on the main thread the
// values a page reads are copied out of the live objects (PageObject, a plain value), then the
// copies are written as JSON on any thread. JSON texts are compact UTF-8 (people: indented), a key
// is present only when its value is, and ids are written as 64-bit numbers.
class EmbeddedAppDataSource
{
public:
    EmbeddedAppDataSource() = delete;

    // A project or an item as a page reads it, copied from the store.
    struct PageObject
    {
        enum class Kind { Project, Item };
        Kind kind = Kind::Item;
        QVariantHash values;      // the form's properties that have a value
        QList<QVariantHash> tags; // an item's tags, each by its properties
        QString objectID;
    };
    // Items grouped under the id of their project, in the projects' order.
    using ItemsByProjectID = QList<std::pair<qint64, QList<PageObject>>>;
    // A person's stored avatar picture (encoded image bytes) by e-mail.
    using AvatarImages = QHash<QString, QByteArray>;

    // ---- Main thread: copies of live objects ----

    static PageObject copyProject(const TODOList& project);
    static PageObject copyItem(const TODOItem& item);
    static QList<PageObject> copyProjects(const QList<TODOList*>& projects);
    static QList<PageObject> copyItems(const QList<TODOItem*>& items);
    // Each project's items that pass the predicate (all for a null one), in the project's own order,
    // under the project's id. Projects without id are left out; a project whose items are all
    // filtered out keeps its key with no items.
    static ItemsByProjectID copyItemsAndProjectsIdentifier(const QList<TODOList*>& projects, const Predicate& predicate);
    // The stored avatar pictures of the people, read in the context.
    static AvatarImages avatarImages(const QList<User>& users, ObjectContext* context);

    // ---- Any thread: forms and JSON texts ----

    static QJsonObject serializeAsDictionary(const PageObject& object);
    static QByteArray serializeProjectsAsJSON(const QList<PageObject>& projects);
    static QByteArray serializeItemsAsJSON(const QList<PageObject>& items);
    // {"<project id>": [items...], ...}
    static QByteArray serializeItemsByProjectIDAsJSON(const ItemsByProjectID& items);
    // People, indented: each user's dictionary form, with "avatar_base64" when `avatars` holds a
    // picture for the user's e-mail.
    static QByteArray usersToJSONString(const QList<User>& users, const AvatarImages& avatars = {});
    static QByteArray userToJSONString(const User& user);

    // ---- Main thread: edits sent back by a page ----

    // Makes a new item of the context in the project (none: the inbox).
    using ItemFactory = std::function<TODOItem*(TODOList* project)>;
    // Applies the edit records in order and returns the items created or changed. An existing item
    // takes only dates, the all-day flag and the completion; a record without "objectID" makes a
    // new item in the project its "projects" names (the inbox when none is found). A record whose
    // values are not what they must be (object id and name text, quadrant 0-3, completion 0-100,
    // dates finite seconds since 1970) is skipped as a whole, as is one whose item is unknown.
    static QList<TODOItem*> processUpdatedItemsFromEmbeddedSource(const QJsonArray& records, ObjectContext* context,
                                                                  const ItemFactory& newItem);
};
