#pragma once

#include <QTableView>

// A table whose row being edited keeps what is typed in it: a change in the store (another field of
// the item, its sync marks, a repaint) repaints the other rows, and of the edited row only the column
// that still follows the store (its check box), if it has one. A reset of the rows (a new filter or
// order, a new text size) deletes the editor without closing it: what was typed is the row's first,
// as when the editor loses the focus, and the keys come back to the table.
class EditedRowTableView : public QTableView
{
public:
    using QTableView::QTableView;

    void setModel(QAbstractItemModel* model) override;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = {}) override;
    // The row whose title is being typed; -1 when none.
    virtual int editedRow() const = 0;
    // The column of the edited row that still repaints; -1 for none.
    virtual int columnRepaintedWhileEditing() const { return -1; }

private:
    void commitEditedRow();

    QMetaObject::Connection m_resetComing;
    QMetaObject::Connection m_resetDone;
    bool m_editorHadFocus = false;
};
