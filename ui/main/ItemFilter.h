#pragma once

#include "model/User.h"
#include "platform/FetchRequest.h"
#include "platform/Predicate.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ItemTag;
class QComboBox;
class QLineEdit;
class QWidget;

// The one item filter and item order of the program, as the main window and the lists see it.
// Every list of items combines userFilterPredicate() with its own conditions and orders its items
// by sortDescriptors(); each change of either is announced once, after which the lists read them
// again. The filter's values live in the user defaults under the keys below, so every view reads
// the same filter and it survives a restart.
class ItemFilter : public QObject
{
    Q_OBJECT
public:
    // ---- Stored values (integers unless stated) ----
    // Status: 0 every item not trashed or deleted, 1 open, 2 completed, 3 open with a due date,
    // 4 with files.
    static inline const QString kItemFilterState = QStringLiteral("kItemFilterState");
    // 0 every item, 1 only the items the user follows.
    static inline const QString kItemInFilterState = QStringLiteral("kItemInFilterState");
    // The date the time range applies to: 0 creation, 1 last change, 2 due, 3 completion,
    // 4 delegation; any other value applies no time range.
    static inline const QString kItemTimeFilterMode = QStringLiteral("kItemTimeFilterMode");
    // The time range: 0 the whole range, 1 a range of the user's own, 2-10 preset ranges.
    static inline const QString kTimeFilterState = QStringLiteral("kTimeFilterState");
    // How the selected tags combine: 0 all of them, 1 any of them, 2 none of them.
    static inline const QString kItemTagFilterState = QStringLiteral("kItemTagFilterState");
    // The premade filter last chosen: 0 cleared, 1 custom, 2-12 premade.
    static inline const QString kPremadeFilterState = QStringLiteral("kPremadeFilterState");
    // The sort mode 0-16 (0 the manual order) and whether starred items come first (boolean).
    static inline const QString kItemSortingState = QStringLiteral("kItemSortingState");
    static inline const QString kIsStarredItemsOnTop = QStringLiteral("kIsStarredItemsOnTop");

    using QObject::QObject;

    // ---- What the lists apply ----
    virtual Predicate userFilterPredicate() const = 0;
    // Whether anything beyond the status and the time mode narrows the lists.
    virtual bool isFiltering() const = 0;
    // The text the predicate looks for in titles and notes; empty when there is none.
    virtual QString searchString() const { return {}; }
    virtual QList<SortDescriptor> sortDescriptors() const = 0;
    // Only in the manual order does the place where an item is put stay where it was put.
    virtual bool sortModeIsManual() const = 0;

    // ---- Changing the filter ----
    // Clears the filter (open items only, no search text, tags or people), closes its popover.
    virtual void reset() = 0;
    // Tells every list that the filter changed.
    virtual void updateFilters() = 0;
    // Shows the items of exactly these tags (the tag links and the tag editor's filter command).
    virtual void setSelectedTags(const QList<ItemTag*>& tags) = 0;
    // Shows the items of one owner, or of anybody (an owner menu of its own, as the master list's).
    virtual void updateDelegatedTo(const std::optional<User>& owner) = 0;

    // ---- The window's controls that the filter takes over ----
    // The window's search field: its text is the filter's search text.
    virtual void setSearchField(QLineEdit* field) = 0;
    virtual QLineEdit* searchField() const = 0;
    // Opens the filter popover below the sender (the search field, for the find command).
    virtual void showIn(QWidget* sender) = 0;
    // Closes the popover; a sender that takes the keyboard focus gives it up.
    virtual void hide(QWidget* sender) = 0;
    // Pop-up buttons of the window bound to the sort mode, the status and the time range: each shows
    // the stored value and writes the one the user picks. unset... ends it.
    virtual void setUpSortWithPopUpButton(QComboBox* popUp) = 0;
    virtual void unsetSortWithPopUpButton(QComboBox* popUp) = 0;
    virtual void setUpItemFilterWithPopUpButton(QComboBox* popUp) = 0;
    virtual void unsetItemFilterWithPopUpButton(QComboBox* popUp) = 0;
    virtual void setUpTimeFilterWithPopUpButton(QComboBox* popUp) = 0;
    virtual void unsetTimeFilterWithPopUpButton(QComboBox* popUp) = 0;
    // The window's owner pop-up ("Just my Items", "Anybody", the collaborators).
    virtual void setQuickDelegatedToPopUpButton(QComboBox* popUp) = 0;
    // A list's own owner pop-up (the master list's): the same people, choosing by updateDelegatedTo.
    virtual void setUpDelegatedToPopUpButton(QComboBox* popUp) { Q_UNUSED(popUp); }
    // Menus popped up over a toolbar button: premade filters, followed items, sort modes.
    virtual void showAdvancedFilterQuickMenu(QWidget* sender) = 0;
    virtual void showInFilterQuickMenu(QWidget* sender) = 0;
    virtual void showSortQuickMenu(QWidget* sender) = 0;

Q_SIGNALS:
    // Read userFilterPredicate() again.
    void filtersChanged();
    // Read sortDescriptors() again.
    void sortDescriptorsChanged();
};
