#pragma once

#include "ui/lists/ItemListTableView.h"

class MasterListViewController;

// The master list's table: besides the keys of every item list, Return opens the selected item's
// title for typing. A click on the selected item row opens its title; a double click on an item row
// shows the item in its project. A right click on a row outside the selection selects that row
// first; header rows are never selected.
class MasterListTableView : public ItemListTableView
{
    Q_OBJECT
public:
    explicit MasterListTableView(MasterListViewController& controller, QWidget* parent = nullptr);

    using QTableView::edit;

protected:
    MainWindowController& mainWindow() const override;
    void titleEditingStarted() override;
    void titleEditingEnded(QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    bool isItemRow(int row) const;

    MasterListViewController& m_controller;
};
