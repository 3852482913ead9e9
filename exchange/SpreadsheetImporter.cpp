/*
 * Reads a whole file, lets CsvReader split it into rows, builds the project in memory and only
 * then writes it to the sink.
 */
#include "exchange/SpreadsheetImporter.h"

#include "exchange/CsvReader.h"
#include "exchange/ImportSink.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

ImportedProject SpreadsheetImporter::projectFromRows(const QList<QStringList>& rows,
                                                     const QString& projectName)
{
    ImportedProject project;
    project.name = projectName;
    for (const QStringList& row : rows) {
        ImportedItem item;
        item.quadrant = 0;
        // Short rows are accepted: a missing field keeps the item's default, and a row without
        // fields still adds an item. Fields after the second are ignored.
        if (row.size() >= 1)
            item.name = row.at(0);
        if (row.size() >= 2)
            item.notes = row.at(1);
        project.items.append(item);
    }
    return project;
}

void SpreadsheetImporter::importFile(const QString& path, ImportSink& sink)
{
    qInfo() << "Importing spreadsheet" << path;
    QByteArray bytes;
    QFile file(path);
    // A failed open is only logged; the empty bytes then take the normal path.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    else
        qWarning() << "Cannot read" << path << file.errorString();
    // The rows are the user's data: only their number goes to the log.
    const QList<QStringList> rows = CsvReader::readRows(bytes);
    qInfo() << "Read" << rows.size() << "rows";
    projectFromRows(rows, QFileInfo(path).fileName()).writeTo(sink);
}
