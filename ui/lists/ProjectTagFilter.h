#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class ListTag;
class QWidget;
class TokenField;

// The project tag filter as the project list uses it: the chosen project tags (the list shows the
// projects carrying any of them; "archived" among them shows the archived projects), the list's
// tag field whose tokens are the choice, the popover of every project tag, and the archived
// switch. It is built with the item details and handed in by the program.
class ProjectTagFilter
{
public:
    virtual ~ProjectTagFilter() = default;

    virtual QList<ListTag*> getSelectedTags() const = 0;
    virtual QSet<QString> getSelectedTagNames() const = 0;
    virtual void setSelectedTags(const QList<ListTag*>& tags) = 0;
    // The tags named by the texts, made when missing.
    virtual void updateTags(const QStringList& tokenTexts) = 0;
    virtual void reset() = 0;
    // Adds "archived" to the choice, or takes it out.
    virtual void toggleArchived() = 0;
    // The choice follows the field's tokens from now on.
    virtual void setTokenField(TokenField* field) = 0;
    virtual void showTagFilterViewController(QWidget* sender) = 0;
};
