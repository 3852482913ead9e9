#include "model/DataModel.h"

#include "model/Avatar.h"
#include "model/CollaborationStatus.h"
#include "model/CurrentUser.h"
#include "model/InstantSyncStatus.h"
#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/PendingFileUpload.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"

namespace {

template <class T> void add(ObjectModel& model)
{
    T::describe(model.addEntity(T::entityName(), [] { return new T; }));
}

} // namespace

const ObjectModel& todoListMacModel()
{
    // The static local makes the build run once even when threads race for the first call. The
    // model is never deleted, so references to it and its entities hold until the process ends.
    static const ObjectModel* model = [] {
        auto* built = new ObjectModel(QStringLiteral("todo_list_mac"), 4);
        add<TODOList>(*built);
        add<TODOItem>(*built);
        add<ItemTag>(*built);
        add<ListTag>(*built);
        add<ItemFile>(*built);
        add<ItemReminder>(*built);
        add<CurrentUser>(*built);
        add<InstantSyncStatus>(*built);
        add<PendingFileUpload>(*built);
        add<Avatar>(*built);
        add<CollaborationStatus>(*built);
        built->finish();
        return built;
    }();
    return *model;
}

const EntityDescription* todoListMacEntity(QString (*entityName)())
{
    return todoListMacModel().entity(entityName());
}
