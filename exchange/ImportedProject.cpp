/*
 * Replays the project into a sink: newProject comes first, since newItem adds to the project last
 * made.
 */
#include "exchange/ImportedProject.h"

#include "exchange/ImportSink.h"

#include <QDebug>

void ImportedProject::writeTo(ImportSink& sink) const
{
    sink.newProject(name);
    for (const ImportedItem& item : items) {
        if (!sink.newItem(item))
            qWarning() << "There was a problem adding a particular item";
    }
}
