#pragma once

#include <QWidget>

#include <functional>

class RecentItemsManager;
class RecentItemsViewController;
class TODOItem;

// The window of recent items, made once and reused. It opens with the newest item selected and
// only when there is an item to show; opening an item selects it in the main window.
class RecentItemsWindowController : public QWidget
{
    Q_OBJECT
public:
    // The program's one window, over the program's one list.
    static RecentItemsWindowController& sharedInstance();
    explicit RecentItemsWindowController(RecentItemsManager& recentItems, QWidget* parent = nullptr);

    // How an opened item is selected in the main window.
    void setItemSelector(std::function<void(TODOItem*)> selectItem) { m_selectItem = std::move(selectItem); }

    void show();
    RecentItemsViewController* ctrl() const { return m_ctrl; }

private:
    RecentItemsManager& m_recentItems;
    RecentItemsViewController* m_ctrl;
    std::function<void(TODOItem*)> m_selectItem;
};
