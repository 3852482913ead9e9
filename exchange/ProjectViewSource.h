#pragma once

#include <QColor>
#include <QList>
#include <QString>

class TODOItem;
class TODOList;

// What the main window shows of the selected project, as the e-mail, HTML and print exports read
// it: each quadrant's list in its order and under the current filter, its shown title and colour.
// Quadrants are numbered 0-3.
class ProjectViewSource
{
public:
    virtual ~ProjectViewSource() = default;

    virtual TODOList* selectedProject() const = 0;
    virtual int activeQuadrant() const = 0;
    virtual QList<TODOItem*> arrangedItems(int quadrant) const = 0;
    virtual QList<TODOItem*> selectedItems(int quadrant) const = 0;
    virtual QString quadrantName(int quadrant) const = 0;
    virtual QColor quadrantColor(int quadrant) const = 0; // the background as drawn
};
