#pragma once

#include "ui/main/ItemCommandHost.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class DroppedContentHandler;
class ItemAdder;
class ManualSortingSuggestion;
class QMimeData;
class QuadrantDropTarget;
class TODOItem;
class TODOList;
class TODOItemDataType;

// What the four quadrant tables do with drags and drops of items. Rows dragged out of a quadrant
// carry their items' references (TODOItemDataType). Dropped on the quadrants of the shown project
// they are rearranged within a quadrant (manual order only) or change quadrant; from the inbox they
// join the shown project; from another project they are copied into it (a new identity, with the
// original's files moved to the copy) while the dragged items go to the trash of their own project.
// Content of other programs becomes items through the drop handlers of the data exchange. Each drop
// is one undo step, sent like any edit; a drop that placed nothing is refused.
class QuadrantDragAndDrop : public QObject
{
    Q_OBJECT
public:
    // The editing hold's component name while rows are dragged.
    static const QString kDragComponent; // "draggedItemCustomCell"

    // Where a drop will land and how.
    struct DropProposal
    {
        Qt::DropAction action = Qt::IgnoreAction; // IgnoreAction: refused
        int row = -1;                              // above this row of the quadrant
    };

    // `foreignContent` makes items of other programs' content; none refuses such drops.
    QuadrantDragAndDrop(const ItemCommandServices& services, ItemAdder& adder, ManualSortingSuggestion& suggestion,
                        DroppedContentHandler* foreignContent, QObject* parent = nullptr);
    ~QuadrantDragAndDrop() override;

    // The drag of rows of quadrant 0-3 (rows beyond the list carry no item but stay in the rows).
    QMimeData* dragData(int quadrant, const QList<int>& rows) const;
    // While the selected items of the quadrant travel, merges leave them alone.
    void dragBegan(int quadrant);
    void dragEnded();

    // Whether and where a drop on quadrant 0-3 may land: never onto a row, never beyond the end;
    // other programs' content goes to the top or the bottom as new items do.
    DropProposal validateDrop(int quadrant, int row, bool ontoRow, const QMimeData& data,
                              Qt::DropActions allowed) const;
    // Performs a drop above `row` of quadrant 0-3. `sourceQuadrant`: the quadrant table the drag
    // came from, none for any other source. `promisedFiles` and `madeLater` as the drop handler
    // takes them. True when the drop is accepted.
    bool acceptDrop(int quadrant, int row, const QMimeData& data, std::optional<int> sourceQuadrant,
                    const QStringList& promisedFiles = {},
                    std::function<void(bool accepted)> madeLater = {});

    // Where items of quadrant 0-3 made from outside content (drops, chosen files, screen captures)
    // are added; null for another number.
    QuadrantDropTarget* dropTarget(int quadrant) const;

private:
    bool handleTodoItem(int quadrant, int row, const TODOItemDataType& data, std::optional<int> sourceQuadrant);
    bool acceptDropToDifferentList(int quadrant, const TODOItemDataType& data);
    // On the next turn, the placed items end up selected in the quadrant.
    void selectLater(int quadrant, const QList<TODOItem*>& items);

    ItemCommandServices m_services;
    ItemAdder& m_adder;
    ManualSortingSuggestion& m_suggestion;
    DroppedContentHandler* m_foreignContent;
    // One drop target per quadrant, living as long as the tables: the handlers hold them weakly, and
    // some items (a web page's, made once its title arrives) come after the drop has returned.
    std::array<std::shared_ptr<QuadrantDropTarget>, 4> m_dropTargets;
};
