/*
 * Puts the recent items view in a window of its own, sends opened items to the m_selectItem
 * callback and closes on request. The shared window is reused, and show() prepares the list each
 * time.
 */
#include "shell/RecentItemsWindowController.h"

#include "model/TODOItem.h"
#include "platform/widgets/ArrayController.h"
#include "shell/RecentItemsManager.h"
#include "shell/RecentItemsViewController.h"

#include <QVBoxLayout>

RecentItemsWindowController& RecentItemsWindowController::sharedInstance()
{
    // Lives until the process ends.
    static RecentItemsWindowController* window = new RecentItemsWindowController(RecentItemsManager::shared());
    return *window;
}

RecentItemsWindowController::RecentItemsWindowController(RecentItemsManager& recentItems, QWidget* parent)
    : QWidget(parent, Qt::Window), m_recentItems(recentItems), m_ctrl(new RecentItemsViewController(recentItems, this))
{
    setObjectName(QStringLiteral("recentItemsWindow"));
    setWindowTitle(QStringLiteral("Recent Items"));
    resize(420, 460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ctrl);
    connect(m_ctrl, &RecentItemsViewController::itemOpened, this, [this](TODOItem* item) {
        if (m_selectItem)
            m_selectItem(item);
    });
    connect(m_ctrl, &RecentItemsViewController::closeRequested, this, &QWidget::close);
}

void RecentItemsWindowController::show()
{
    ArrayController& list = m_recentItems.recentItemsArrayController();
    // Filters again before counting, as items may have changed since the last showing; an empty
    // list opens no window.
    list.rearrangeObjects();
    if (list.count() == 0)
        return;
    list.setSelectionIndex(0);
    // QWidget::show is not virtual: a call through a QWidget pointer would skip the preparation
    // above.
    QWidget::show();
    raise();
    activateWindow();
    // The view's focus proxy passes this on to the table.
    m_ctrl->setFocus();
}
