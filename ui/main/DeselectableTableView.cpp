/*
 * Changes what a press does to the selection: a left press on a selected row deselects it, and a
 * right press selects an unselected row alone. Other presses go to QTableView.
 */
#include "ui/main/DeselectableTableView.h"

#include <QItemSelectionModel>
#include <QMouseEvent>

DeselectableTableView::DeselectableTableView(QWidget* parent) : QTableView(parent)
{
}

void DeselectableTableView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    QItemSelectionModel* selection = selectionModel();
    // There is no selection model until a model is set.
    if (!selection)
        return QTableView::mousePressEvent(event);
    const bool selectedRow = index.isValid() && selection->isRowSelected(index.row(), index.parent());
    if (event->button() == Qt::LeftButton && selectedRow) {
        selection->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (index.isValid() && !selectedRow) {
            selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        // A right press on a selected row changes nothing, so a selection of several rows stays
        // whole.
        return;
    }
    QTableView::mousePressEvent(event);
}
