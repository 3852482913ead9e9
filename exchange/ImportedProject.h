#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class ImportSink;

// One item read from an imported file, in the order its values are set on the new item: title,
// notes, creation date, start date, due date, link, then the quadrant (0-3). Absent values are
// left as the new item has them.
struct ImportedItem
{
    std::optional<QString> name;
    std::optional<QString> notes;
    QDateTime creationDate;
    QDateTime startDate;
    QDateTime dueDate;
    std::optional<QString> link;
    int quadrant = 0;
};

// A project read from an imported file: named after the file, with its items in file order.
struct ImportedProject
{
    QString name;
    QList<ImportedItem> items;

    // Makes the project and then each item through the sink; an item the sink fails to make is
    // logged and the next one follows.
    void writeTo(ImportSink& sink) const;
};
