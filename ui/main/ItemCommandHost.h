#pragma once

#include <QList>
#include <QString>

class AlertPresenter;
class ArrayController;
class Clock;
class ItemFilter;
class MyDocument;
class QObject;
class QXRestManager;
class Scheduler;
class TODOItem;
class TODOList;
class UserDefaults;

// The main window as the item commands see it: what it shows and selects, and the few things they
// ask of its tables. The main window implements it; tests stand in for it.
class ItemCommandHost
{
public:
    virtual ~ItemCommandHost() = default;

    // The one project selected in the project list; null for none or several.
    virtual TODOList* selectedProject() const = 0;
    // 0-3 while a quadrant table of the project view has the focus; any other value otherwise.
    virtual int activeQuadrant() const = 0;
    // The item list of quadrant 0-3 (its arranged objects are the table's rows); null otherwise.
    virtual ArrayController* controllerForQuadrant(int quadrant) const = 0;
    // The active list: the active quadrant's, else the inbox's or the master list's when shown.
    virtual ArrayController* controllerForSelection() const = 0;
    virtual bool isShowingTotalView() const = 0;

    // The quadrant's table selects the row alone, scrolls to it and opens its title for typing.
    virtual void editTitle(int quadrant, int row) = 0;
    // Makes the quadrant active and selects the rows of its table, the other quadrants none.
    virtual void selectRows(int quadrant, const QList<int>& rows) = 0;
    // The table showing the list scrolls the row into view.
    virtual void scrollRowToVisible(ArrayController* list, int row) = 0;
    // Shows the item: its project or the inbox, its quadrant and row, clearing filters that hide it.
    virtual bool selectItem(TODOItem* item) = 0;
    // Clears the item filter and the project list's filters.
    virtual void resetAllFilters() = 0;
    // The sheet that restores deleted items.
    virtual void showUndeleteWindow() = 0;
    // A status bar text that clears itself after a while.
    virtual void setStatusBarMessage(const QString& message) = 0;
    // Whether the item is on the server, so that a link to it can be made; an alert says why not.
    virtual bool checkItemIsLinkable(TODOItem* item) = 0;
};

// What the item commands work with besides the window.
struct ItemCommandServices
{
    ItemCommandHost* host = nullptr;
    MyDocument* document = nullptr;
    QXRestManager* rest = nullptr;
    ItemFilter* filter = nullptr;
    UserDefaults* defaults = nullptr;
    AlertPresenter* alerts = nullptr;
    Scheduler* scheduler = nullptr;
    const Clock* clock = nullptr;
    // The sender of the tutorial's step notices (the main window).
    const QObject* window = nullptr;

    // The tutorial's notice that the user did step `step` ("400": a new item).
    void onboardingStepAccomplished(const QString& step) const;
};
