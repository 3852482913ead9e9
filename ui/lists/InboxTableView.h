#pragma once

#include "ui/lists/ItemListTableView.h"

#include <functional>

class InboxViewController;
class QDrag;

// The inbox's table: turns the keys and clicks of the list into the inbox's commands. Besides the
// keys of every item list, Delete trashes the selection and Ctrl+A selects every row; a double click
// below the rows starts a new item and one on a row opens it; Escape ends a title being typed.
class InboxTableView : public ItemListTableView
{
    Q_OBJECT
public:
    // Carries a drag of rows out of the inbox to its end and answers the action it ended with.
    using DragPerformer = std::function<Qt::DropAction(QDrag& drag)>;

    explicit InboxTableView(InboxViewController& controller, QWidget* parent = nullptr);

    using QTableView::edit;
    // Whether a row's title is being typed.
    bool isEditingTitle() const { return state() == EditingState; }
    // Runs the drags of rows in place of the desktop's drag loop (which blocks until the mouse is
    // let go), for tests that move the pointer themselves; none restores the desktop's.
    void setDragPerformer(DragPerformer performer) { m_dragPerformer = std::move(performer); }

protected:
    MainWindowController& mainWindow() const override;
    void titleEditingStarted() override;
    void titleEditingEnded(QAbstractItemDelegate::EndEditHint hint) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    int columnRepaintedWhileEditing() const override;

private:
    InboxViewController& m_controller;
    DragPerformer m_dragPerformer;
};
