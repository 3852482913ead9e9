/*
 * Saves an open row editor's text before a model reset removes it, and keeps other model changes
 * from overwriting what is being typed. setModel() ties commitEditedRow() to the coming reset and
 * hands the focus back afterwards. dataChanged() splits each change around the edited row.
 */
#include "platform/widgets/EditedRowTableView.h"

#include <utility>

void EditedRowTableView::setModel(QAbstractItemModel* model)
{
    // Without this, the previous model's resets would still reach this table.
    disconnect(m_resetComing);
    disconnect(m_resetDone);
    QTableView::setModel(model);
    if (!model)
        return;
    // Before the rows go: the editor's row still names the item typed into.
    m_resetComing = connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &EditedRowTableView::commitEditedRow);
    // After the table's own reset has put the editor away (its hiding hands the focus on).
    m_resetDone = connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (std::exchange(m_editorHadFocus, false))
            setFocus(Qt::OtherFocusReason);
    });
}

void EditedRowTableView::commitEditedRow()
{
    const int row = editedRow();
    if (row < 0)
        return;
    for (int column = 0; column < model()->columnCount(); ++column)
        if (QWidget* editor = indexWidget(model()->index(row, column))) {
            m_editorHadFocus = m_editorHadFocus || editor->hasFocus();
            commitData(editor);
        }
}

void EditedRowTableView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    const int edited = editedRow();
    // With no editor open, edited is -1, which lies above any valid top row, so the whole change
    // passes through.
    if (edited < topLeft.row() || edited > bottomRight.row()) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const int lastColumn = model()->columnCount() - 1;
    // With row 5 edited, a change of rows 3 to 8 is passed on as 3 to 4 and 6 to 8.
    if (topLeft.row() < edited)
        QTableView::dataChanged(topLeft, model()->index(edited - 1, lastColumn), roles);
    if (bottomRight.row() > edited)
        QTableView::dataChanged(model()->index(edited + 1, 0), bottomRight, roles);
    if (const int column = columnRepaintedWhileEditing(); column >= 0) {
        const QModelIndex repainted = model()->index(edited, column);
        QTableView::dataChanged(repainted, repainted, roles);
    }
}
