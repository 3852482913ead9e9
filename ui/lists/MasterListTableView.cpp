/*
 * Routes the master list's keys, clicks and menu requests to the controller, telling item rows
 * from project headers through isItemRow. Return and a click on the one selected item start title
 * editing, a double click opens the item in its project, and a right click offers the assignment
 * menu. Header rows and empty space fall back to the plain table behaviour.
 */
#include "ui/lists/MasterListTableView.h"

#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/MasterListViewController.h"
#include "model/TODOItem.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/MainWindowController.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

MasterListTableView::MasterListTableView(MasterListViewController& controller, QWidget* parent)
    : ItemListTableView(MainWindowController::MasterListView, parent), m_controller(controller)
{
}

MainWindowController& MasterListTableView::mainWindow() const
{
    return m_controller.mainWindow();
}

void MasterListTableView::titleEditingStarted()
{
    m_controller.titleEditingStarted();
}

// The range check also covers the -1 that rowAt gives for a point below the last row, so callers
// can pass its result straight in.
bool MasterListTableView::isItemRow(int row) const
{
    const MasterListDataSource& rows = m_controller.dataSource();
    return row >= 0 && row < rows.count() && !MasterListDataSource::isProjectRow(rows.objectAt(row));
}

void MasterListTableView::keyPressEvent(QKeyEvent* event)
{
    // While a title is being edited the key goes on to the base class instead of starting another
    // edit.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        m_controller.editSelectedRow();
        event->accept();
        return;
    }
    ItemListTableView::keyPressEvent(event);
}

void MasterListTableView::mousePressEvent(QMouseEvent* event)
{
    const int row = rowAt(int(event->position().y()));
    // Worked out before the base class handles the press, because that press changes the
    // selection. With row 1 selected, a click on row 3 just selects it; the next click on row 3
    // finds it as the sole selection and edits it.
    const bool onSelectedItem = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier
        && isItemRow(row) && m_controller.dataSource().selectionIndexes() == QList<int>{row};
    QTableView::mousePressEvent(event);
    if (onSelectedItem)
        m_controller.editSelectedRow();
}

void MasterListTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int row = rowAt(int(event->position().y()));
    if (event->button() == Qt::LeftButton && isItemRow(row)) {
        m_controller.openItemInProject(row);
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void MasterListTableView::contextMenuEvent(QContextMenuEvent* event)
{
    const int row = rowAt(event->pos().y());
    MasterListDataSource& rows = m_controller.dataSource();
    // A right click outside the selection moves the selection to that row; one inside it leaves a
    // multiple selection whole.
    if (isItemRow(row) && !rows.selectionIndexes().contains(row))
        rows.setSelectionIndex(row);
    // The assignment menu, for the one selected item; its choices are the item panel's.
    const QList<int> selected = rows.selectionIndexes();
    // The item is null when no row or several rows are selected, and also when the one selected
    // row is a project.
    TODOItem* item = selected.size() == 1 ? dynamic_cast<TODOItem*>(rows.objectAt(selected.first())) : nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("masterListAssignmentMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_controller.mainWindow().itemPanel().buildMenuForDelegatingItem(menu, item);
    // An empty menu is never shown and so never closes, which means WA_DeleteOnClose would not
    // free it.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(event->globalPos());
}

bool MasterListTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Every edit request passes through here, so a header row is refused whatever triggered it.
    return isItemRow(index.row()) && ItemListTableView::edit(index, trigger, event);
}

// The call is queued with the controller as receiver, and Qt discards a pending call once its
// receiver is destroyed.
void MasterListTableView::titleEditingEnded(QAbstractItemDelegate::EndEditHint)
{
    // Never after the window has gone: an editor also closes while the window is taken down.
    QMetaObject::invokeMethod(&m_controller, &MasterListViewController::titleEditingEnded, Qt::QueuedConnection);
}
