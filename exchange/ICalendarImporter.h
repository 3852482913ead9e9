#pragma once

#include "exchange/ImportedProject.h"

#include <QByteArray>
#include <QString>

#include <optional>

class ImportSink;

// iCalendar files of to-dos (as reminder applications export them) become a project: one item
// per open to-do, in the quadrant its priority gives.
class ICalendarImporter
{
public:
    // The quadrant of an iCalendar priority (1 highest, 9 lowest, 0 undefined): below 3 the first
    // quadrant, 3 to 7 the second, 8 and above the third. Without a priority: the fourth.
    static int quadrantForPriority(std::optional<int> priority);

    // The project of the iCalendar bytes, or nothing when they are not UTF-8, do not parse or
    // hold no calendar of version 2.0. Completed to-dos give no item.
    static std::optional<ImportedProject> read(const QByteArray& bytes, const QString& projectName);

    // Imports the file as a project named after it (extension included). Returns the status
    // text to show when it could not be imported; nothing is made then.
    static std::optional<QString> importFile(const QString& path, ImportSink& sink);
};
