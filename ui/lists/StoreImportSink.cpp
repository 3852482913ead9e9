/*
 * Turns what an importer reads into store objects: newProject makes the project and remembers it,
 * and each newItem then adds to that project. So newProject has to come first; until then newItem
 * refuses every item.
 */
#include "ui/lists/StoreImportSink.h"

#include "model/DataModelProtocol.h"
#include "model/TODOItem.h"
#include "ui/lists/NewProjectFactory.h"

void StoreImportSink::newProject(const QString& name)
{
    m_project = m_factory.addNewProject(name);
}

bool StoreImportSink::newItem(const ImportedItem& imported)
{
    // Quadrants count from 0 to 3; a 4 is refused before anything is created.
    if (!m_project || imported.quadrant < 0 || imported.quadrant > 3)
        return false;
    TODOItem* item = m_dataModel.newItemForProject(m_project, imported.quadrant);
    if (!item)
        return false;
    // A field that the file did not give is skipped, leaving the new item's own value in place.
    if (imported.name)
        item->setName(*imported.name);
    if (imported.notes)
        item->setDescriptionText(*imported.notes);
    if (imported.creationDate.isValid())
        item->setCreationDate(imported.creationDate);
    // The coupled setters: a due date before the start date moves the start date.
    if (imported.startDate.isValid())
        item->setStartDate(imported.startDate);
    // Set after the start date, so that where the two conflict the due date stands.
    if (imported.dueDate.isValid())
        item->setDueDate(imported.dueDate);
    if (imported.link)
        item->setMacResourceURL(*imported.link);
    return true;
}
