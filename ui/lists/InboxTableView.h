#pragma once

#include "platform/widgets/EditedRowTableView.h"

#include <QPersistentModelIndex>

class InboxViewController;

// The inbox's table: turns the keys and clicks of the list into the inbox's commands. Tab leaves
// the table, Space shows or hides the detail panel, Delete trashes the selection, the left arrow
// goes to the choices list, Ctrl+A selects every row; a double click below the rows starts a new
// item and one on a row opens it; Escape ends a title being typed.
class InboxTableView : public EditedRowTableView
{
    Q_OBJECT
public:
    explicit InboxTableView(InboxViewController& controller, QWidget* parent = nullptr);

    using QTableView::edit;
    // Whether a row's title is being typed.
    bool isEditingTitle() const { return state() == EditingState; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    int editedRow() const override;
    int columnRepaintedWhileEditing() const override;

private:
    InboxViewController& m_controller;
    QPersistentModelIndex m_editedIndex;
};
