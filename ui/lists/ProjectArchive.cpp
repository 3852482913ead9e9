/*
 * Keeps a project's "archived" tag and its archived flag in step by changing both in each call,
 * tag first; a null project is ignored.
 */
#include "ui/lists/ProjectArchive.h"

#include "model/TODOList.h"
#include "model/TagManager.h"

namespace {
const QString kArchivedTag = QStringLiteral("archived");
}

void ProjectArchive::archiveProject(TODOList* project)
{
    if (!project)
        return;
    TagManager::sharedInstance().addTagName(kArchivedTag, project);
    project->setArchived(true);
}

void ProjectArchive::unarchiveProject(TODOList* project)
{
    if (!project)
        return;
    TagManager::sharedInstance().removeTagName(kArchivedTag, project);
    project->setArchived(false);
}
