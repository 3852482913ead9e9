#pragma once

#include <QStringList>

class QWidget;
class TODOList;

// What the project sheets and the project inspector use of the project tag editor, which is built
// with the item details and handed in by the program: its token field, the project it edits,
// taking the tokens typed so far, showing tags ticked elsewhere, and archiving.
class ProjectTagEditor
{
public:
    virtual ~ProjectTagEditor() = default;

    virtual QWidget* tokenWidget() const = 0;
    virtual void setProject(TODOList* project) = 0;
    virtual void refreshTokens() = 0;
    // The project's tags again, after the server changed them.
    virtual void reloadTagsForCurrentProject() = 0;
    // Shows these names (the tag picker's ticks) without changing the project.
    virtual void showTags(const QStringList& names) = 0;
    virtual void archivedProject(TODOList* project) = 0;
    virtual void unArchivedProject(TODOList* project) = 0;
};
