#pragma once

#include "collaboration/ItemRowPainter.h"
#include "collaboration/Timing.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class AttentionNeededWindowController;
class MainWindowSelection;
class QListView;
class QPushButton;
class QXNotificationManager;

// The list inside the attention-needed window: the notification manager's attention-needed list
// in the item row style of the quadrant tables, with commands to open the selected item in the
// main window and to clear the whole list. Rows, order and selection belong to the manager's
// array controller, so the view always shows the current list. A double click or Return opens the
// selected item instead of editing it.
class AttentionNeededViewController : public QObject
{
    Q_OBJECT
public:
    // The item icons come from the value transformer registered under this name, when there is one.
    static const QString kIconTransformerName; // "ImageTransformerEnhanced"

    AttentionNeededViewController(QXNotificationManager& manager, const Timing& timing, QWidget* viewParent = nullptr);
    ~AttentionNeededViewController() override;

    QWidget* view() const { return m_view; }
    QListView* table() const { return m_table; }

    // The window controller, held weakly: it closes the window.
    void setDelegate(AttentionNeededWindowController* delegate) { m_delegate = delegate; }
    void setMainWindow(MainWindowSelection* mainWindow) { m_mainWindow = mainWindow; }
    // Paints the rows in the quadrant tables' style; without one a row shows the title alone.
    void setRowPainter(std::shared_ptr<const ItemRowPainter> painter);
    const ItemRowPainter* rowPainter() const { return m_rowPainter.get(); }

    // Checks the list against its rules; false when it then shows nothing, else selects and shows
    // its first entry.
    bool show();
    void close();
    // Shows the selected item in the main window and closes; half a second later the item leaves
    // the shown list (the stored list keeps it unless viewing it took it off).
    void openSelectedItem();
    // Empties the list, withdraws every notification of the program and closes.
    void clearAll();

    // What the row shows of the list's entry at `row`.
    ItemRowCellValues cellValuesForRow(int row) const;

private:
    void showControllerSelection();
    void takeViewSelection();

    QXNotificationManager& m_manager;
    Timing m_timing;
    QPointer<AttentionNeededWindowController> m_delegate;
    MainWindowSelection* m_mainWindow = nullptr;
    std::shared_ptr<const ItemRowPainter> m_rowPainter;
    QPointer<QWidget> m_view;
    QListView* m_table = nullptr;
    QPushButton* m_openButton = nullptr;
    QPushButton* m_clearAllButton = nullptr;
    bool m_syncingSelection = false;
};
