#pragma once

#include "platform/widgets/EditedRowTableView.h"

#include <QPersistentModelIndex>

class MasterListViewController;

// The master list's table: Tab leaves it, Return opens the selected item's title for typing, Space
// shows or hides the detail panel, the left arrow goes to the choices list. A click on the
// selected item row opens its title; a double click on an item row shows the item in its project.
// A right click on a row outside the selection selects that row first; header rows are never
// selected.
class MasterListTableView : public EditedRowTableView
{
    Q_OBJECT
public:
    explicit MasterListTableView(MasterListViewController& controller, QWidget* parent = nullptr);

    using QTableView::edit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // A change in the store never overwrites a title being typed: the edited row waits.
    int editedRow() const override;

private:
    bool isItemRow(int row) const;

    MasterListViewController& m_controller;
    QPersistentModelIndex m_editedIndex;
};
