#pragma once

#include "exchange/ImportedProject.h"

#include <QList>
#include <QString>
#include <QStringList>

class ImportSink;

// Comma-separated files as spreadsheet programs export them become a project: one item per row,
// in quadrant 0, its first field the title and its second the notes. There is no header row.
class SpreadsheetImporter
{
public:
    static ImportedProject projectFromRows(const QList<QStringList>& rows, const QString& projectName);

    // Imports the file as a project named after it (extension included). A file that cannot be
    // read or holds no rows gives an empty project.
    static void importFile(const QString& path, ImportSink& sink);
};
