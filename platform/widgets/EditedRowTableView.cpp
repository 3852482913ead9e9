#include "platform/widgets/EditedRowTableView.h"

void EditedRowTableView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    const int edited = editedRow();
    if (edited < topLeft.row() || edited > bottomRight.row()) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const int lastColumn = model()->columnCount() - 1;
    if (topLeft.row() < edited)
        QTableView::dataChanged(topLeft, model()->index(edited - 1, lastColumn), roles);
    if (bottomRight.row() > edited)
        QTableView::dataChanged(model()->index(edited + 1, 0), bottomRight, roles);
    if (const int column = columnRepaintedWhileEditing(); column >= 0) {
        const QModelIndex repainted = model()->index(edited, column);
        QTableView::dataChanged(repainted, repainted, roles);
    }
}
