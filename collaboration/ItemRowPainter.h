#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

class QPainter;
class QStyleOptionViewItem;
class TODOItem;

// What one item row shows, in the row style of the quadrant tables.
struct ItemRowCellValues
{
    TODOItem* item = nullptr;
    QString title;
    QString notes;
    QImage icon;
    double completionPercentage = 0;
    QDateTime dueDate;
    QString frequency;
    QString link;
    QString ownerUsername;
    bool starred = false;
    QStringList tags;
    bool hasFiles = false;
    bool highlight = false;
    bool ownerNotInProject = false;
};

// Paints item rows for lists of this layer that show items the way the quadrant tables do. The
// quadrant tables' own row cell lives in a view folder above this one; the program hands it in
// through this interface.
class ItemRowPainter
{
public:
    virtual ~ItemRowPainter() = default;
    virtual void paint(QPainter& painter, const QStyleOptionViewItem& option, const ItemRowCellValues& values) const = 0;
    virtual int rowHeight() const = 0;
};
