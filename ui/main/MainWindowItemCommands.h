#pragma once

#include "ui/main/ItemCommandHost.h"
#include "ui/main/QuadrantsView.h"

#include <QObject>

class ItemAdder;
class ItemClipboard;
class ItemCommands;
class MainWindowController;
class ManualSortingSuggestion;

// The item commands in the main window: the window as they see it (the selected project, the active
// quadrant of the project view and its tables), and the commands themselves, which the quadrant
// tables' requests, the Edit menu and the item menu reach. The window owns it.
class MainWindowItemCommands : public QObject, public ItemCommandHost
{
    Q_OBJECT
public:
    explicit MainWindowItemCommands(MainWindowController& window);
    ~MainWindowItemCommands() override;

    const ItemCommandServices& services() const { return m_services; }
    ManualSortingSuggestion& suggestion() const { return *m_suggestion; }
    ItemAdder& adder() const { return *m_adder; }
    ItemCommands& commands() const { return *m_commands; }
    ItemClipboard& clipboard() const { return *m_clipboard; }

    // What a quadrant table asks for (QuadrantsView::itemRequested).
    void carryOut(QuadrantsView::ItemRequest request, int quadrant, int row);
    // The typing of a quadrant row's title ended: with Return, or otherwise (Tab, Escape, a click
    // elsewhere).
    void titleEditingEnded(int quadrant, bool byReturn);

    // ItemCommandHost: what the commands see of the window.
    TODOList* selectedProject() const override;
    // The window's active quadrant while the project view shows its quadrants; -1 otherwise.
    int activeQuadrant() const override;
    ArrayController* controllerForQuadrant(int quadrant) const override;
    ArrayController* controllerForSelection() const override;
    bool isShowingTotalView() const override;
    void editTitle(int quadrant, int row) override;
    void selectRows(int quadrant, const QList<int>& rows) override;
    void scrollRowToVisible(ArrayController* list, int row) override;
    bool selectItem(TODOItem* item) override;
    void resetAllFilters() override;
    void showUndeleteWindow() override;
    void setStatusBarMessage(const QString& message) override;
    bool checkItemIsLinkable(TODOItem* item) override;

private:
    MainWindowController& m_window;
    ItemCommandServices m_services;
    ManualSortingSuggestion* m_suggestion;
    ItemAdder* m_adder;
    ItemCommands* m_commands;
    ItemClipboard* m_clipboard;
};
