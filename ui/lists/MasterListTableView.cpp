#include "ui/lists/MasterListTableView.h"

#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/MasterListViewController.h"
#include "model/TODOItem.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/MainWindowController.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

MasterListTableView::MasterListTableView(MasterListViewController& controller, QWidget* parent)
    : EditedRowTableView(parent), m_controller(controller)
{
}

bool MasterListTableView::isItemRow(int row) const
{
    const MasterListDataSource& rows = m_controller.dataSource();
    return row >= 0 && row < rows.count() && !MasterListDataSource::isProjectRow(rows.objectAt(row));
}

void MasterListTableView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
        focusNextPrevChild(true);
        event->accept();
        return;
    case Qt::Key_Backtab:
        focusNextPrevChild(false);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (state() != EditingState) {
            m_controller.editSelectedRow();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Space:
        m_controller.mainWindow().toggleShowDetail();
        break;
    case Qt::Key_Left:
        if (event->modifiers() == Qt::NoModifier) {
            m_controller.mainWindow().enableToolbarChoicesWithViewType(MainWindowController::MasterListView);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void MasterListTableView::mousePressEvent(QMouseEvent* event)
{
    const int row = rowAt(int(event->position().y()));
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
    if (isItemRow(row) && !rows.selectionIndexes().contains(row))
        rows.setSelectionIndex(row);
    // The assignment menu, for the one selected item; its choices are the item panel's.
    const QList<int> selected = rows.selectionIndexes();
    TODOItem* item = selected.size() == 1 ? dynamic_cast<TODOItem*>(rows.objectAt(selected.first())) : nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("masterListAssignmentMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_controller.mainWindow().itemPanel().buildMenuForDelegatingItem(menu, item);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(event->globalPos());
}

bool MasterListTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!isItemRow(index.row()))
        return false;
    if (!QTableView::edit(index, trigger, event))
        return false;
    if (QWidget* editor = indexWidget(index)) {
        m_editedIndex = index;
        if (auto* field = qobject_cast<QLineEdit*>(editor))
            connect(field, &QLineEdit::textEdited, &m_controller, &MasterListViewController::titleEditingStarted);
        m_controller.titleEditingStarted();
    }
    return true;
}

void MasterListTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    m_editedIndex = QPersistentModelIndex();
    // Never after the window has gone: an editor also closes while the window is taken down.
    QMetaObject::invokeMethod(&m_controller, &MasterListViewController::titleEditingEnded, Qt::QueuedConnection);
}

int MasterListTableView::editedRow() const
{
    return m_editedIndex.isValid() && state() == EditingState ? m_editedIndex.row() : -1;
}
