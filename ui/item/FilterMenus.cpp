/*
 * Holds the filter's menu tables as function-local static lists and turns such a list into combo
 * box items or a menu of checkable actions. Each list is built on the first call and handed out by
 * reference afterwards. A choice is carried by the number stored as item or action data, so a
 * title can be reworded freely, while a changed number gives values already stored another
 * meaning.
 */
#include "ui/item/FilterMenus.h"

#include <QComboBox>
#include <QMenu>

const QList<FilterMenuEntry>& FilterMenus::premadeFilters()
{
    static const QList<FilterMenuEntry> entries{
        {QStringLiteral("No Filter"), 0},
        {QStringLiteral("Custom Filter"), 1},
        {QStringLiteral("Created Yesterday or Today"), 2},
        {QStringLiteral("Created in the Last Week"), 3},
        {QStringLiteral("Completed Yesterday or Today"), 4},
        {QStringLiteral("Completed in the Last Week"), 5},
        {QStringLiteral("Modified Yesterday or Today"), 6},
        {QStringLiteral("Modified in the Last Week"), 7},
        {QStringLiteral("Due Today or Tomorrow"), 8},
        {QStringLiteral("Due in the Next Week"), 9},
        {QStringLiteral("Delegated to Me Yesterday or Today"), 10},
        {QStringLiteral("Delegated to Me in the Last Week"), 11},
        {QStringLiteral("Delegated to Me"), 12},
    };
    return entries;
}

const QList<FilterMenuEntry>& FilterMenus::sortModes()
{
    // The direction is part of the value, so opposite orders are separate entries: due date is 3
    // for earliest first and 4 for latest first.
    static const QList<FilterMenuEntry> entries{
        {QStringLiteral("Manual Order"), 0},
        {QStringLiteral("Title"), 1},
        {QStringLiteral("Starred First"), 2},
        {QStringLiteral("Due Date, Earliest First"), 3},
        {QStringLiteral("Due Date, Latest First"), 4},
        {QStringLiteral("Most Complete First"), 5},
        {QStringLiteral("Least Complete First"), 6},
        {QStringLiteral("Most Effort First"), 7},
        {QStringLiteral("Least Effort First"), 8},
        {QStringLiteral("Icon"), 9},
        {QStringLiteral("Newest First"), 10},
        {QStringLiteral("Oldest First"), 11},
        {QStringLiteral("Recently Completed First"), 12},
        {QStringLiteral("Completed Longest Ago First"), 13},
        {QStringLiteral("Recently Modified First"), 14},
        {QStringLiteral("Modified Longest Ago First"), 15},
        {QStringLiteral("Owner"), 16},
    };
    return entries;
}

const QList<FilterMenuEntry>& FilterMenus::itemStates()
{
    // Value and position agree in this list, so a new entry belongs at the end; one put in the
    // middle would shift the positions after it.
    static const QList<FilterMenuEntry> entries{
        {QStringLiteral("All Items"), 0},
        {QStringLiteral("Open Items"), 1},
        {QStringLiteral("Completed Items"), 2},
        {QStringLiteral("Open Items with a Due Date"), 3},
        {QStringLiteral("Items with Files"), 4},
    };
    return entries;
}

const QList<FilterMenuEntry>& FilterMenus::followedItems()
{
    static const QList<FilterMenuEntry> entries{
        {QStringLiteral("All Items"), 0},
        {QStringLiteral("Followed Items"), 1},
    };
    return entries;
}

const QList<FilterMenuEntry>& FilterMenus::timeRanges()
{
    // From 2 to 10 the entries run from the longest look back to the longest look ahead, mirrored
    // around Today at 6: Last Week is 4 and Next Week is 8.
    static const QList<FilterMenuEntry> entries{
        {QStringLiteral("Any Time"), 0},
        {QStringLiteral("Custom Range"), 1},
        {QStringLiteral("Last Month"), 2},
        {QStringLiteral("Last 2 Weeks"), 3},
        {QStringLiteral("Last Week"), 4},
        {QStringLiteral("Yesterday and Today"), 5},
        {QStringLiteral("Today"), 6},
        {QStringLiteral("Today and Tomorrow"), 7},
        {QStringLiteral("Next Week"), 8},
        {QStringLiteral("Next 2 Weeks"), 9},
        {QStringLiteral("Next Month"), 10},
    };
    return entries;
}

const QList<FilterMenuEntry>& FilterMenus::timeModes()
{
    static const QList<FilterMenuEntry> entries{
        {QStringLiteral("Created"), 0},
        {QStringLiteral("Modified"), 1},
        {QStringLiteral("Due"), 2},
        {QStringLiteral("Completed"), 3},
        {QStringLiteral("Delegated"), 4},
    };
    return entries;
}

const QList<FilterMenuEntry>& FilterMenus::tagRules()
{
    static const QList<FilterMenuEntry> entries{
        {QStringLiteral("All Selected Tags"), 0},
        {QStringLiteral("Any Selected Tag"), 1},
        {QStringLiteral("None of the Selected Tags"), 2},
    };
    return entries;
}

void FilterMenus::fill(QComboBox* popUp, const QList<FilterMenuEntry>& entries)
{
    // Signals are not blocked during the refill. Clearing drops the current index and the first
    // item added becomes current, so a connected handler can run here, and the caller has to
    // select the wanted value afterwards.
    popUp->clear();
    for (const FilterMenuEntry& entry : entries)
        popUp->addItem(entry.title, entry.value);
}

QMenu* FilterMenus::menu(const QList<FilterMenuEntry>& entries, qint64 current, QWidget* parent)
{
    // The parent owns the menu; with a null parent the caller has to delete it.
    auto* menu = new QMenu(parent);
    for (const FilterMenuEntry& entry : entries) {
        QAction* action = menu->addAction(entry.title);
        action->setData(entry.value);
        action->setCheckable(true);
        // A current value that matches no entry leaves nothing ticked. The tick shows the state at
        // building time, and the actions form no exclusive group, so a click does not untick
        // another entry.
        action->setChecked(entry.value == current);
    }
    return menu;
}
