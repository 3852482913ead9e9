#pragma once

#include "ui/main/CentreView.h"
#include "ui/main/QuadrantsView.h"

#include <QPointer>

#include <functional>

class ArrayTableModel;
class Clock;
class ItemMainTableCellView;
class MainWindowController;
class MasterListDataSource;
class MasterListTableView;
class QCheckBox;
class QComboBox;
class TODOItem;

// The master list in the window's centre: the items of all projects in one of eight modes chosen
// in a pop-up (kept across runs), in one list or under a header row per project, narrowed by the
// item filter and put in its order. The rows are built anew when the list is shown, when the mode,
// the grouping, the filter or the order change, and when the window's project order changes;
// while the list is hidden nothing is built. Header rows are never selected.
class MasterListViewController : public CentreView
{
    Q_OBJECT
public:
    struct Services
    {
        MainWindowController* window = nullptr;
        const Clock* clock = nullptr;
        // Hands items to the user's mail program under a title.
        std::function<void(const QList<TODOItem*>& items, const QString& title)> emailItems;
    };

    // The mode last chosen, by its number.
    static inline const QString kLastSelectedMasterListKey = QStringLiteral("kLastSelectedMasterListKey");
    // The items whose titles are typed are held out of merges under this name.
    static const QString kEditComponent; // "textFieldItemMainTableViewCell"
    static constexpr int kGroupRowHeight = 25;

    explicit MasterListViewController(Services services, QObject* parent = nullptr);
    ~MasterListViewController() override;

    // ---- CentreView ----
    QWidget* widget() override;
    void viewShown() override;
    void refresh() override { updateViewMode(); }
    ArrayController* itemsController() override;
    void makeFirstResponder() override;

    MasterListDataSource& dataSource() const { return *m_dataSource; }
    MasterListTableView* table() const { return m_table; }
    QComboBox* optionsButton() const { return m_optionsButton; }
    QCheckBox* groupButton() const { return m_groupButton; }
    MainWindowController& mainWindow() const { return *m_services.window; }

    // Shows a mode (above 7: "All Quadrants") and keeps it; nothing while the list is hidden.
    void setViewMode(int mode);
    void updateViewMode();
    // The item filter's predicate, respectively order, is taken and the rows are built anew.
    void updateFilters();
    void updateSortDescriptors();
    void setGroupByProject(bool group);
    // The title of the selected row's item is opened for typing.
    void editSelectedRow();
    // A double click on an item row: its project shows with the item selected.
    void openItemInProject(int row);
    // The selected, respectively all, items by e-mail.
    void emailItems();
    void emailAll();

    // ---- What the table reports ----
    void titleEditingStarted();
    void titleEditingEnded();

Q_SIGNALS:
    // Requests for the window's item commands on this list's rows (the check box's row, else the
    // selection: -1).
    void itemRequested(QuadrantsView::ItemRequest request, int row);

private:
    void buildView();
    bool isHidden() const;
    void showRowHeights();
    void selectRowAlone(int row);

    Services m_services;
    MasterListDataSource* m_dataSource;
    ArrayTableModel* m_model;
    QPointer<QWidget> m_view;
    MasterListTableView* m_table = nullptr;
    ItemMainTableCellView* m_cell = nullptr;
    QComboBox* m_optionsButton = nullptr;
    QCheckBox* m_groupButton = nullptr;
    QList<int> m_groupRows; // rows whose height is that of a header
};
