#pragma once

#include <QListView>

class ChoicesTableViewController;

// The list of the choices panel. Right arrow moves the focus on to the centre view, the down arrow
// on the last row on to the project list; taking the focus with nothing selected selects the
// first row. A drag hovering over a row opens that row's view; the list itself takes no drop.
class ChoicesTableView : public QListView
{
    Q_OBJECT
public:
    explicit ChoicesTableView(ChoicesTableViewController& controller, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ChoicesTableViewController& m_controller;
};
