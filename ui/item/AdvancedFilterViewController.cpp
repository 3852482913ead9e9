// The filter's values, the predicate and order they yield, and the premade filters.
#include "ui/item/AdvancedFilterViewController.h"

#include "collaboration/AvatarManager.h"
#include "collaboration/CollaborationManager.h"
#include "model/ItemTag.h"
#include "model/TODOItem.h"
#include "model/Utils.h"
#include "platform/Analytics.h"
#include "platform/CrashReporter.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayTableModel.h"
#include "platform/widgets/Popover.h"
#include "ui/item/AdvancedFilterView.h"
#include "ui/item/FilterSearchText.h"
#include "ui/item/ItemSortOrder.h"
#include "ui/lists/TimeFilterRange.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>

#include <chrono>

namespace {

constexpr auto kCollaboratorsReload = std::chrono::seconds(60);

enum class People { Cleared, DelegatedToMe };

// The values a premade filter writes; nothing where it leaves a value as it is.
struct PremadeFilter
{
    int itemFilter;
    int timeMode;
    std::optional<int> tagRule;
    std::optional<int> timePreset; // nothing: the whole range
    People people;
};

const PremadeFilter& premadeFilter(unsigned state)
{
    static const PremadeFilter filters[] = {
        {1, 1, 0, std::nullopt, People::Cleared},      // 0 cleared
        {0, 0, std::nullopt, std::nullopt, People::Cleared}, // 1 custom: never applied
        {0, 0, std::nullopt, 5, People::Cleared},      // created yesterday or today
        {0, 0, std::nullopt, 4, People::Cleared},      // created in the last week
        {2, 3, std::nullopt, 5, People::Cleared},      // completed yesterday or today
        {2, 3, std::nullopt, 4, People::Cleared},      // completed in the last week
        {0, 1, std::nullopt, 5, People::Cleared},      // modified yesterday or today
        {0, 1, std::nullopt, 4, People::Cleared},      // modified in the last week
        {3, 2, std::nullopt, 7, People::Cleared},      // due today or tomorrow
        {3, 2, std::nullopt, 8, People::Cleared},      // due in the next week
        {0, 4, std::nullopt, 5, People::DelegatedToMe}, // delegated yesterday or today
        {0, 4, std::nullopt, 4, People::DelegatedToMe}, // delegated in the last week
        {1, 4, 0, std::nullopt, People::DelegatedToMe}, // delegated at any time
    };
    return filters[state];
}

bool hasUsername(const std::optional<User>& user)
{
    return user && !user->username.isEmpty();
}

} // namespace

AdvancedFilterViewController::AdvancedFilterViewController(Services services, QObject* parent)
    : ItemFilter(parent), m_services(std::move(services)), m_defaults(*m_services.defaults),
      m_timeRange(std::make_unique<TimeFilterRange>(m_defaults, *m_services.clock)),
      m_collaboratorsTimer(*m_services.scheduler, this, [this] { reloadAllCollaborators(); })
{
    SortDescriptor byName;
    byName.key = QStringLiteral("name");
    byName.options = Predicate::CaseInsensitive;
    m_tags.setSortDescriptors({byName});
    // The tags of open and completed items.
    m_tags.setFetchRequest(m_services.context,
                           FetchRequest(ItemTag::entityName(), Predicate::anyKey(QStringLiteral("items.state")) < 2));
    m_tagsModel = std::make_unique<ArrayTableModel>(m_tags);
    m_tagsModel->addColumn({QStringLiteral("Tag"),
                            [](const ManagedObject& tag, int role) {
                                return role == Qt::DisplayRole || role == Qt::AccessibleTextRole
                                    ? tag.value(QStringLiteral("name"))
                                    : QVariant();
                            },
                            {},
                            {}});

    // The observations of the stored values, of the time range and of the tag selection.
    m_observingFilters = true;
    m_lastSelectionIndexes = m_tags.selectionIndexes();
    connect(&m_defaults, &UserDefaults::valueChanged, this, &AdvancedFilterViewController::storedValueChanged);
    connect(&m_tags, &ArrayController::selectionChanged, this, &AdvancedFilterViewController::tagSelectionChanged);
    connect(m_timeRange.get(), &TimeFilterRange::changedFilterState, this, &AdvancedFilterViewController::updateFilters);
    // Moving a knob of the slider makes the filter custom; letting it go reports the new range.
    connect(m_timeRange.get(), &TimeFilterRange::changedLoValue, this, &AdvancedFilterViewController::enableCustomFilter);
    connect(m_timeRange.get(), &TimeFilterRange::changedHiValue, this, &AdvancedFilterViewController::enableCustomFilter);

    reloadAllCollaborators();
    m_collaboratorsTimer.startRepeating(kCollaboratorsReload);
    NotificationCenter::defaultCenter().addObserver(this, CollaborationManager::kNotificationUpdatedCollaborators,
                                                    [this](const Notification&) { reloadAllCollaborators(); });
    NotificationCenter::defaultCenter().addObserver(this, AvatarManager::kAvatarsUpdatedNotification,
                                                    [this](const Notification&) { avatarsUpdated(); });

    // A premade filter of the last run comes back as the custom filter its stored values make.
    m_premadeFilterState = unsigned(std::max<qint64>(0, m_defaults.integerValue(kPremadeFilterState)));
    if (m_premadeFilterState != 0) {
        m_premadeFilterState = kCustomFilter;
        m_defaults.setValue(kPremadeFilterState, kCustomFilter);
        m_enabledCustomFilter = true;
    }
    setDelegatedTo(std::nullopt);
    setCreatedBy(std::nullopt);
    setCompletedBy(std::nullopt);
}

AdvancedFilterViewController::~AdvancedFilterViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_popover)
        m_popover->disconnect(this);
    m_observingFilters = false;
}

// ---- The predicate ----

Predicate AdvancedFilterViewController::userFilterPredicate() const
{
    const qint64 status = m_defaults.integerValue(kItemFilterState);
    QList<Predicate> parts{statusPredicate()};
    if (const auto search = Utils::filterBySearchString(searchString().trimmed()))
        parts.append(*search);
    if (status == 3)
        parts.append(Utils::filterForItemsThatHaveDueDate());
    else if (status == 4)
        parts.append(Utils::filterForItemsThatHaveFiles());
    parts.append(timePredicate());
    if (m_defaults.integerValue(kItemInFilterState) == 1)
        parts.append(Utils::filterFollowedItems());
    parts.append(tagFilterPredicate());
    parts.append(ownerPredicate());
    if (hasUsername(m_createdBy))
        parts.append(Utils::filterByCreators({m_createdBy->username}, m_notCreatedBy));
    if (hasUsername(m_completedBy))
        parts.append(Utils::filterByCompletedBy({m_completedBy->username}, m_notCompletedBy));
    return Predicate::all(parts);
}

Predicate AdvancedFilterViewController::statusPredicate() const
{
    // The states asked for lie outside the trash (2) and the deleted (3), so each status is as few
    // comparisons as it can be: every list and count of the window tests it on every item.
    const Predicate::Key state = Predicate::key(QStringLiteral("state"));
    switch (m_defaults.integerValue(kItemFilterState)) {
    case 1:
    case 3:
        return state <= 0;
    case 2:
        return state == 1 || state < 0;
    default:
        return state != 2 && state != 3;
    }
}

Predicate AdvancedFilterViewController::timePredicate() const
{
    const QDateTime minDate = m_timeRange->minSelectedDate();
    const QDateTime maxDate = m_timeRange->maxSelectedDate();
    switch (m_defaults.integerValue(kItemTimeFilterMode)) {
    case 0:
        return Utils::filterItemsWithCreationBetweenMinDate(minDate, maxDate);
    case 1:
        return Utils::filterItemsWithTimestampBetweenMinDate(minDate, maxDate);
    case 2:
        return Utils::filterItemsWithDueDatesBetweenMinDate(minDate, maxDate);
    case 3:
        return Utils::filterItemsWithCompletionDatesBetweenMinDate(minDate, maxDate);
    case 4:
        return Utils::filterItemsWithDelegationDatesBetweenMinDate(minDate, maxDate);
    default:
        return {};
    }
}

Predicate AdvancedFilterViewController::tagFilterPredicate() const
{
    const QList<ItemTag*> tags = selectedTags();
    if (tags.isEmpty())
        return {};
    // Tags are matched by name (one tag per name), so the predicate keeps no store object and holds
    // on any copy of the store.
    QSet<QString> wanted;
    for (const ItemTag* tag : tags)
        wanted.insert(tag->name());
    const qsizetype count = wanted.size();
    const auto carried = [wanted](const ManagedObject& item) {
        qsizetype found = 0;
        for (const ManagedObject* tag : item.objectsAt(TODOItem::tagsRelationship))
            found += wanted.contains(static_cast<const ItemTag*>(tag)->name());
        return found;
    };
    switch (m_defaults.integerValue(kItemTagFilterState)) {
    case 0:
        return Predicate::block([carried, count](const ManagedObject& item) { return carried(item) == count; });
    case 1:
        return Predicate::block([carried](const ManagedObject& item) { return carried(item) > 0; });
    case 2:
        return Predicate::block([carried](const ManagedObject& item) { return carried(item) == 0; });
    default:
        return {};
    }
}

QStringList AdvancedFilterViewController::currentOwnerEmails() const
{
    QStringList emails;
    for (const User& owner : m_selectedOwners)
        if (!owner.email.isEmpty())
            emails.append(owner.email);
    return emails;
}

// The selected owners, unless the owner chosen in the owner menus is not among them: then only
// that owner.
Predicate AdvancedFilterViewController::ownerPredicate() const
{
    QStringList owners = currentOwnerEmails();
    if (hasUsername(m_delegatedTo) && !owners.contains(m_delegatedTo->username))
        owners = {m_delegatedTo->username};
    return Utils::filterByOwnerUsernames(owners, m_notDelegatedTo);
}

bool AdvancedFilterViewController::isFiltering() const
{
    return m_defaults.integerValue(kItemInFilterState) != 0
        || m_timeRange->minSelectedDate() != Utils::distantPast()
        || m_timeRange->maxSelectedDate() != Utils::distantFuture() || !m_tags.selectionIndexes().isEmpty()
        || (m_searchField && !m_searchField->text().toLower().trimmed().isEmpty()) || !m_selectedOwners.isEmpty()
        || m_createdBy || m_completedBy;
}

// ---- The order ----

QList<SortDescriptor> AdvancedFilterViewController::sortDescriptors() const
{
    const auto sorts = ItemSortOrder::descriptors(m_defaults.integerValue(kItemSortingState),
                                                  m_defaults.boolValue(kIsStarredItemsOnTop));
    if (!sorts) {
        CrashReporter::leaveBreadcrumb(ItemSortOrder::kErrorBreadcrumb);
        return {};
    }
    return *sorts;
}

bool AdvancedFilterViewController::sortModeIsManual() const
{
    return m_defaults.integerValue(kItemSortingState) == ItemSortOrder::kManualMode;
}

void AdvancedFilterViewController::sortingStateChanged()
{
    const qint64 mode = m_defaults.integerValue(kItemSortingState);
    if (mode < ItemSortOrder::kManualMode || mode > ItemSortOrder::kLastMode)
        CrashReporter::leaveBreadcrumb(ItemSortOrder::kErrorBreadcrumb);
    Q_EMIT sortDescriptorsChanged();
}

// ---- Announcing ----

void AdvancedFilterViewController::storedValueChanged(const QString& key)
{
    if (!m_observingFilters)
        return;
    if (key == kItemSortingState || key == kIsStarredItemsOnTop)
        sortingStateChanged();
    else if (key == kItemFilterState || key == kItemInFilterState)
        updateFilters();
}

void AdvancedFilterViewController::updateFilters()
{
    Q_EMIT filtersChanged();
}

void AdvancedFilterViewController::reset()
{
    premadeFilterChangedWithState(0);
    hide(nullptr);
    Analytics::recordEvent(QStringLiteral("Clear Filter"));
}

// ---- Premade filters ----

void AdvancedFilterViewController::enableCustomFilter()
{
    if (!m_enabledCustomFilter)
        premadeFilterChangedWithState(kCustomFilter);
}

void AdvancedFilterViewController::premadeFilterChangedWithState(unsigned state)
{
    m_premadeFilterState = state;
    if (m_view) {
        QComboBox* popUp = m_view->premadeFilter();
        const int item = popUp->findData(int(state));
        if (item >= 0 && popUp->currentIndex() != item)
            popUp->setCurrentIndex(item);
    }
    m_enabledCustomFilter = false;
    if (state > kLastPremadeFilter)
        return;

    // The values are written unobserved; the filter announces them once at the end.
    m_observingFilters = false;
    if (state == kCustomFilter) {
        m_enabledCustomFilter = true;
    } else {
        const PremadeFilter& filter = premadeFilter(state);
        m_defaults.setValue(kItemFilterState, filter.itemFilter);
        m_defaults.setValue(kItemInFilterState, 0);
        m_defaults.setValue(kItemTimeFilterMode, filter.timeMode);
        if (filter.tagRule)
            m_defaults.setValue(kItemTagFilterState, *filter.tagRule);
        if (filter.timePreset)
            m_timeRange->selectCustom(*filter.timePreset);
        else
            m_timeRange->reset();
        const std::optional<User> me =
            filter.people == People::DelegatedToMe && m_services.signedInUser ? m_services.signedInUser() : std::nullopt;
        m_notCreatedBy = filter.people == People::DelegatedToMe;
        m_notCompletedBy = false;
        m_notDelegatedTo = false;
        setCompletedBy(std::nullopt);
        setDelegatedTo(me);
        setCreatedBy(me);
        if (state == 0)
            m_selectedOwners = m_delegatedTo ? QList<User>{*m_delegatedTo} : QList<User>{};
        showNegations();
        if (m_searchField)
            m_searchField->clear();
        changeTagsByProgram([this] { m_tags.clearSelection(); });
        // The emptied selection is the one acted on, so that the user's next pick of a tag that
        // was selected before counts as a change.
        m_lastSelectionIndexes = m_tags.selectionIndexes();
    }
    m_defaults.setValue(kPremadeFilterState, int(state));
    m_observingFilters = true;
    updateFilters();
}
