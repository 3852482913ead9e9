/*
 * An interface of pure virtual functions, through which code such as ItemCopier makes, queries and
 * saves objects without depending on the class that holds the store. Model types are only
 * forward-declared here, so a caller that uses the returned objects includes their headers itself.
 */
#pragma once

#include "platform/Predicate.h"

#include <QList>
#include <QStringList>

#include <optional>

class ItemFile;
class ItemReminder;
class ItemTag;
class ListTag;
class ObjectContext;
class ObjectModel;
struct FetchRequest;
class TODOItem;
class TODOList;

// What sync and exchange need of the store: new objects, the standard queries and saving.
// A null context argument means the document's own context.
class DataModelProtocol
{
public:
    // Virtual, so that deleting an implementation through a pointer to this interface runs its own
    // destructor.
    virtual ~DataModelProtocol() = default;

    virtual TODOList* newProject() = 0;
    virtual TODOList* newProjectToCopy(ObjectContext* context = nullptr) = 0;
    // This overload and the next differ only in the pointer type of the second argument, so a bare
    // nullptr there is ambiguous and does not compile.
    virtual ItemTag* newTagWithName(const QString& name, TODOItem* item) = 0;
    virtual ListTag* newTagWithName(const QString& name, TODOList* project) = 0;
    virtual qint64 generateItemId() = 0;
    virtual qint64 newUniqueIdForItemInProject(TODOList* project) = 0;
    // ItemCopier::copyOf passes the source's context here and then fills in the attributes, list
    // and identity itself.
    virtual TODOItem* newItemToCopy(ObjectContext* context = nullptr) = 0;
    virtual TODOItem* newItemForProject(TODOList* project) = 0;
    virtual TODOItem* newItemForProject(TODOList* project, int quadrant) = 0;
    // The argument types pick the overload: second, an int is a quadrant and a string a name;
    // third, a string is notes and an int a quadrant.
    virtual TODOItem* newItemForProject(TODOList* project, const QString& name) = 0;
    virtual TODOItem* newItemForProject(TODOList* project, const QString& name, const QString& notes) = 0;
    virtual TODOItem* newItemForProject(TODOList* project, const QString& name, int quadrant) = 0;
    virtual TODOItem* newItemForProject(TODOList* project, const QString& name, int quadrant, int index) = 0;
    virtual ItemFile* newFileForItem(TODOItem* item) = 0;
    virtual ItemReminder* newReminderForItem(TODOItem* item) = 0;

    // Default arguments of virtual functions come from the static type at the call, so an override
    // should repeat the same nullptr.
    virtual QList<TODOList*> getAllProjectsWithFilter(const Predicate& filter, ObjectContext* context = nullptr) = 0;
    virtual QList<TODOItem*> getAllItemsForTODOList(TODOList* project, const Predicate& filter,
                                                    ObjectContext* context = nullptr) = 0;
    virtual QList<ItemFile*> getAllFilesForTODOItem(TODOItem* item, ObjectContext* context = nullptr) = 0;
    virtual QList<ItemReminder*> getAllReminderForTODOItem(TODOItem* item, ObjectContext* context = nullptr) = 0;
    virtual quint64 countItemsForProject(TODOList* project, const Predicate& filter, ObjectContext* context = nullptr,
                                         qint64 limit = 0) = 0;
    virtual bool hasItemsProject(TODOList* project, const Predicate& filter, ObjectContext* context = nullptr) = 0;
    // Nothing when the list of names is empty.
    virtual std::optional<QList<TODOItem*>> itemsWithProperties(const QStringList& properties, TODOList* project,
                                                                const Predicate& filter,
                                                                ObjectContext* context = nullptr) = 0;
    virtual bool saveContext() = 0;

    virtual const ObjectModel& managedObjectModel() const = 0;
    // Const, yet it hands out a mutable context: a const reference to the protocol does not
    // protect the objects from changes.
    virtual ObjectContext* managedObjectContext() const = 0;
};
