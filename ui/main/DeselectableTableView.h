#pragma once

#include <QTableView>

// A table whose selected rows can be clicked off: a click on a selected row deselects it (and starts
// no drag). A right click on a row that is not selected selects that row alone before the context
// menu; a right click beside the rows leaves the selection as it is.
class DeselectableTableView : public QTableView
{
    Q_OBJECT
public:
    explicit DeselectableTableView(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
