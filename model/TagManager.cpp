#include "model/TagManager.h"

#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"

TagManager& TagManager::sharedInstance()
{
    static TagManager manager;
    return manager;
}

namespace {

template <class Tag> Tag* findOrCreate(const QString& name, ObjectContext* context, bool create)
{
    if (name.isEmpty() || !context)
        return nullptr;
    const QString lowered = name.toLower();
    if (ManagedObject* found = context->fetchFirst(FetchRequest(Tag::entityName(), Predicate::key(QStringLiteral("name")) == lowered)))
        return static_cast<Tag*>(found);
    if (!create)
        return nullptr;
    Tag* tag = context->insert<Tag>();
    tag->setName(lowered);
    return tag;
}

} // namespace

ItemTag* TagManager::getItemTagForName(const QString& name, ObjectContext* context)
{
    return findOrCreate<ItemTag>(name, context, true);
}

ListTag* TagManager::getListTagForName(const QString& name, ObjectContext* context)
{
    return findOrCreate<ListTag>(name, context, true);
}

bool TagManager::existsListTagForName(const QString& name, ObjectContext* context) const
{
    return findOrCreate<ListTag>(name, context, false) != nullptr;
}

bool TagManager::item(const TODOItem* item, const QString& tagName) const
{
    if (!item)
        return false;
    const QString lowered = tagName.toLower();
    for (ItemTag* tag : item->tags())
        if (tag->name() == lowered)
            return true;
    return false;
}

bool TagManager::list(const TODOList* project, const QString& tagName) const
{
    if (!project)
        return false;
    const QString lowered = tagName.toLower();
    for (ListTag* tag : project->tags())
        if (tag->name() == lowered)
            return true;
    return false;
}
