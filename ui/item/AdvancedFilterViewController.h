#pragma once

#include "model/User.h"
#include "platform/ScheduledTimer.h"
#include "platform/widgets/ArrayController.h"
#include "ui/item/FilterMenus.h"
#include "ui/main/ItemFilter.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AdvancedFilterView;
class AlertPresenter;
class ArrayTableModel;
class Clock;
class ItemTag;
class ObjectContext;
class Popover;
class Scheduler;
class TimeFilterRange;
class UserDefaults;

// The one item filter and item order of the program, and the popover that changes them.
//
// The stored part of the filter (status, followed items, time range and the date it applies to,
// tag rule, premade filter, sort mode) lives in the user defaults; the search text (the window's
// search field), the selected tags and the people (owner, creator, completer, each with an
// "anybody but" switch) live here and start empty at every run. userFilterPredicate() turns it
// all into one typed predicate over items: the search text is compared as data, never parsed into
// a query. Any change is announced once through filtersChanged(); a change of the sort mode or of
// the starred-first flag, by any writer, through sortDescriptorsChanged().
//
// A change made with the individual controls turns the premade filter into "custom"; choosing a
// premade filter writes its values with the observation of the stored values paused, then
// announces once. Typing in the search field re-filters once per 0.2 s pause, on the last edit.
class AdvancedFilterViewController : public ItemFilter
{
    Q_OBJECT
public:
    static constexpr int kCustomFilter = 1;
    static constexpr int kLastPremadeFilter = 12;

    // What the filter needs of the rest of the program.
    struct Services
    {
        UserDefaults* defaults = nullptr;
        ObjectContext* context = nullptr; // the main window's context: the item tags
        Scheduler* scheduler = nullptr;
        const Clock* clock = nullptr;
        AlertPresenter* alerts = nullptr;
        // The signed-in user; nothing while nobody is signed in.
        std::function<std::optional<User>()> signedInUser;
        // The collaborators known now; `fresh` is called once more when a newer list has arrived.
        std::function<QList<User>(std::function<void(const QList<User>&)> fresh)> collaborators;
        // The smallest avatar picture of a person, or a null image.
        std::function<QImage(const QString& email)> avatarImage;
    };

    explicit AdvancedFilterViewController(Services services, QObject* parent = nullptr);
    ~AdvancedFilterViewController() override;

    // ---- ItemFilter ----
    Predicate userFilterPredicate() const override;
    bool isFiltering() const override;
    QList<SortDescriptor> sortDescriptors() const override;
    bool sortModeIsManual() const override;
    void reset() override;
    void updateFilters() override;
    void setSelectedTags(const QList<ItemTag*>& tags) override;
    void setSearchField(QLineEdit* field) override;
    QLineEdit* searchField() const override { return m_searchField; }
    void showIn(QWidget* sender) override;
    void hide(QWidget* sender) override;
    void setUpSortWithPopUpButton(QComboBox* popUp) override;
    void unsetSortWithPopUpButton(QComboBox* popUp) override;
    void setUpItemFilterWithPopUpButton(QComboBox* popUp) override;
    void unsetItemFilterWithPopUpButton(QComboBox* popUp) override;
    void setUpTimeFilterWithPopUpButton(QComboBox* popUp) override;
    void unsetTimeFilterWithPopUpButton(QComboBox* popUp) override;
    void setQuickDelegatedToPopUpButton(QComboBox* popUp) override;
    void setUpDelegatedToPopUpButton(QComboBox* popUp) override;
    void showAdvancedFilterQuickMenu(QWidget* sender) override;
    void showInFilterQuickMenu(QWidget* sender) override;
    void showSortQuickMenu(QWidget* sender) override;

    // ---- The parts of the predicate ----
    // The search text without its tag tokens, as one phrase.
    QString searchString() const override;
    QStringList tokenizeSearchField() const;
    Predicate tagFilterPredicate() const;
    // The e-mail addresses of the selected owners that have one.
    QStringList currentOwnerEmails() const;
    QList<ItemTag*> selectedTags() const;

    // ---- Premade filters ----
    unsigned premadeFilterState() const { return m_premadeFilterState; }
    // Applies premade filter 0 (cleared) to 12; 1 only marks the filter custom; above 12 only the
    // pop-up and the custom mark change.
    void premadeFilterChangedWithState(unsigned state);
    // Marks the filter custom unless it is already.
    void enableCustomFilter();

    // ---- Search text and tags ----
    // Selects the tags the search text names, marks the filter custom and announces the change.
    void updateSearchField();
    // Rewrites the search text: its text part, then one token per selected tag.
    void computeSearchFieldFromTags();
    void resetTags();
    // Asks, tag by tag, whether to take each selected tag off every item that carries it.
    void deleteSelectedTags();

    // ---- People ----
    QList<User> selectedOwners() const { return m_selectedOwners; }
    // The collaborators panel's choice of owners (it then sets delegatedTo and announces).
    void setSelectedOwners(const QList<User>& owners);
    std::optional<User> delegatedTo() const { return m_delegatedTo; }
    std::optional<User> createdBy() const { return m_createdBy; }
    std::optional<User> completedBy() const { return m_completedBy; }
    bool notDelegatedTo() const { return m_notDelegatedTo; }
    bool notCreatedBy() const { return m_notCreatedBy; }
    bool notCompletedBy() const { return m_notCompletedBy; }
    void setDelegatedTo(const std::optional<User>& user);
    void setCreatedBy(const std::optional<User>& user);
    void setCompletedBy(const std::optional<User>& user);
    // The choices of the owner, creator and completer menus (nothing: "Anybody").
    void updateDelegatedTo(const std::optional<User>& user) override;
    void updatedCreatedBy(const std::optional<User>& user);
    void updatedCompletedBy(const std::optional<User>& user);
    // Asks for the collaborators and rebuilds the people pop-ups when the sorted list changed.
    void reloadAllCollaborators();

    // ---- Parts ----
    TimeFilterRange& timeRange() const { return *m_timeRange; }
    ArrayController& tagsArrayController() { return m_tags; }
    // The popover and its controls are made at their first use, showing the filter as it is then.
    AdvancedFilterView& view();
    Popover& popover();

private:
    enum class Person { Owner, QuickOwner, Creator, Completer };

    Predicate statusPredicate() const;
    Predicate timePredicate() const;
    Predicate ownerPredicate() const;
    void sortingStateChanged();
    void storedValueChanged(const QString& key);
    void tagSelectionChanged();
    // Runs a change of the tag selection made by the program, not by the user.
    void changeTagsByProgram(const std::function<void()>& change);
    void searchTextEdited();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void popoverClosed();
    void clearMainWindowFocus(QWidget* inWindowOf);

    void makePopover();
    void connectControls();
    void bindPopUp(QComboBox* popUp, const QString& key, bool byPosition, std::function<void()> picked);
    void unbindPopUp(QComboBox* popUp, const QString& key);
    void popUpQuickMenu(const QList<FilterMenuEntry>& entries, const QString& key, QWidget* sender,
                        const std::function<void(int value)>& chosen, bool withStarredSwitch);

    void collaboratorsArrived(QList<User> users);
    void avatarsUpdated();
    void rebuildPeoplePopUps();
    // The window's owner pop-up and the lists' own.
    void rebuildQuickOwnerPopUps();
    void rebuildPeoplePopUp(QComboBox* popUp, Person person);
    void showNegations();
    // Loads the collaborators once when none are known yet.
    void loadCollaboratorsIfNone();

    Services m_services;
    UserDefaults& m_defaults;
    std::unique_ptr<TimeFilterRange> m_timeRange;
    ArrayController m_tags;
    std::unique_ptr<ArrayTableModel> m_tagsModel;
    std::unique_ptr<Popover> m_popover;   // none before its first use
    AdvancedFilterView* m_view = nullptr; // owned by the popover
    QPointer<QLineEdit> m_searchField;
    QPointer<QComboBox> m_quickDelegatedToPopUp;
    QList<QPointer<QComboBox>> m_listDelegatedToPopUps;

    unsigned m_premadeFilterState = 0;
    bool m_enabledCustomFilter = false;
    bool m_observingFilters = false;
    bool m_tagsChangingByProgram = false;
    QList<int> m_lastSelectionIndexes;
    qint64 m_searchEdits = 0; // generation of search-text edits

    QList<User> m_selectedOwners;
    std::optional<User> m_delegatedTo;
    std::optional<User> m_createdBy;
    std::optional<User> m_completedBy;
    bool m_notDelegatedTo = false;
    bool m_notCreatedBy = false;
    bool m_notCompletedBy = false;
    QList<User> m_collaborators;
    ScheduledTimer m_collaboratorsTimer;
    bool m_avatarReloadPending = false;
};
