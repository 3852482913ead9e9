#pragma once

#include <QTableView>

// A table whose row being edited keeps what is typed in it: a change in the store (another field of
// the item, its sync marks, a repaint) repaints the other rows, and of the edited row only the column
// that still follows the store (its check box), if it has one.
class EditedRowTableView : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = {}) override;
    // The row whose title is being typed; -1 when none.
    virtual int editedRow() const = 0;
    // The column of the edited row that still repaints; -1 for none.
    virtual int columnRepaintedWhileEditing() const { return -1; }
};
