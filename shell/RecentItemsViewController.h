#pragma once

#include <QWidget>

#include <functional>

class ArrayTableModel;
class QTableView;
class RecentItemsManager;
class TODOItem;

// The table of the recent-items window: one row per shown item, newest first. Activating a row
// (Return or a double click) opens its item in the main window; nothing in it is edited.
class RecentItemsViewController : public QWidget
{
    Q_OBJECT
public:
    RecentItemsViewController(RecentItemsManager& recentItems, QWidget* parent = nullptr);

    QTableView* table() const { return m_table; }
    // Selects the item in the main window and asks for the window to close.
    void openSelectedItem();

Q_SIGNALS:
    void itemOpened(TODOItem* item);
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    RecentItemsManager& m_recentItems;
    ArrayTableModel* m_model;
    QTableView* m_table;
};
