#pragma once

#include "exchange/ImportedProject.h"

#include <QString>

// Where imported files become projects and items; the document implements it.
class ImportSink
{
public:
    virtual ~ImportSink() = default;

    // Makes a new project with that name and the default quadrant titles (no template).
    virtual void newProject(const QString& name) = 0;
    // Makes an item in the project last made, setting the values in the order ImportedItem
    // names (so the store's rule for a start date after the due date sees the start date
    // first). Returns false when the item could not be made or filled.
    virtual bool newItem(const ImportedItem& item) = 0;
};
