#pragma once

#include <QString>

class ItemTag;
class ListTag;
class ObjectContext;
class TODOItem;
class TODOList;

// The one owner of item and project tags: every lookup lower-cases the name, so one row exists per
// name and entity.
class TagManager
{
public:
    static TagManager& sharedInstance();

    // The tag with the lower-cased name, created when missing; nothing for no name or no context.
    ItemTag* getItemTagForName(const QString& name, ObjectContext* context);
    ListTag* getListTagForName(const QString& name, ObjectContext* context);
    bool existsListTagForName(const QString& name, ObjectContext* context) const;

    bool item(const TODOItem* item, const QString& tagName) const;   // the item carries the tag
    bool list(const TODOList* project, const QString& tagName) const; // the project carries the tag
};
