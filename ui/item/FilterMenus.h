#pragma once

#include <QList>
#include <QString>

class QComboBox;
class QMenu;
class QWidget;

// The entries of the filter's menus, each a title and the stored value it stands for. The same
// entries fill the pop-up buttons of the popover and of the window and the quick menus.
struct FilterMenuEntry
{
    QString title;
    int value;
};

class FilterMenus
{
public:
    static const QList<FilterMenuEntry>& premadeFilters(); // the premade states 0-12
    static const QList<FilterMenuEntry>& sortModes();      // 0-16
    static const QList<FilterMenuEntry>& itemStates();     // 0-4, by position
    static const QList<FilterMenuEntry>& followedItems();  // 0-1
    static const QList<FilterMenuEntry>& timeRanges();     // the time-filter states 0-10
    static const QList<FilterMenuEntry>& timeModes();      // 0-4
    static const QList<FilterMenuEntry>& tagRules();       // 0-2

    // Replaces the pop-up's items by the entries (the value as each item's data).
    static void fill(QComboBox* popUp, const QList<FilterMenuEntry>& entries);
    // A menu of checkable entries, the one of `current` checked; the value is each action's data.
    static QMenu* menu(const QList<FilterMenuEntry>& entries, qint64 current, QWidget* parent);
};
