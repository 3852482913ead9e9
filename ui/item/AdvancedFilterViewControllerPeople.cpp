// The filter's people: the owner, creator and completer pop-ups built from the collaborators.
#include "ui/item/AdvancedFilterViewController.h"

#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "ui/item/AdvancedFilterView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPixmap>

#include <algorithm>
#include <chrono>

namespace {

// Keeps the chosen owner, creator and completer and shows them in pop-ups built from the sorted
// collaborators. A user's choice runs through an update method, which marks the filter custom,
// stores the person, rebuilds the pop-ups concerned, asks for collaborators if none are known and
// then announces the change; the set methods only store and, for the three single persons,
// rebuild. Incoming lists pass through collaboratorsArrived(), which rebuilds the pop-ups only on
// a difference. The pop-ups share one layout, on which the item constants and the shortcuts rely.
constexpr auto kAvatarReloadDelay = std::chrono::milliseconds(2500);
// These positions follow from the order in which rebuildPeoplePopUp() adds its entries: the user
// at 0, the separator at 1, "Anybody" at 2 and the first collaborator at 3. Change them together.
constexpr int kMeItem = 0;
constexpr int kAnybodyItem = 2;

bool sameCollaborators(const QList<User>& a, const QList<User>& b)
{
    // Compares position by position, so both lists must be in the same order;
    // collaboratorsArrived() sorts before it calls this. Lists of different length are unequal.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const User& x, const User& y) {
        return x.username == y.username && x.fullName == y.fullName && x.email == y.email;
    });
}

bool comesBefore(const User& a, const User& b)
{
    // Two people with the same name are ordered by address. Equal name and address give false both
    // ways, as a sort comparison must.
    const int byName = QString::localeAwareCompare(a.fullName.toLower(), b.fullName.toLower());
    if (byName != 0)
        return byName < 0;
    return QString::localeAwareCompare(a.email.toLower(), b.email.toLower()) < 0;
}

bool isNobody(const std::optional<User>& user)
{
    // A person without an address counts as nobody, so the pop-up shows "Anybody" for one who is
    // not the signed-in user.
    return !user || user->email.isEmpty();
}

// The signed-in user's record lacks a user name until the server's own arrives; until then the
// address tells that a chosen person is the user.
bool isSignedInUser(const User& user, const std::optional<User>& me)
{
    if (!me)
        return false;
    if (!user.username.isEmpty() && !me->username.isEmpty())
        return user == *me;
    // An empty address matches no one; otherwise two records without an address would pass for the
    // same person. Case is ignored.
    return !user.email.isEmpty() && user.email.compare(me->email, Qt::CaseInsensitive) == 0;
}

QVariant represented(const std::optional<User>& user)
{
    // Without a user the variant is invalid and cannot convert to User, so the handlers read the
    // entry back as no person.
    return user ? QVariant::fromValue(*user) : QVariant();
}

} // namespace

void AdvancedFilterViewController::setSelectedOwners(const QList<User>& owners)
{
    // Keeps the first of equal owners and the given order: A, B, A becomes A, B.
    m_selectedOwners.clear();
    for (const User& owner : owners)
        if (!m_selectedOwners.contains(owner))
            m_selectedOwners.append(owner);
}

void AdvancedFilterViewController::setDelegatedTo(const std::optional<User>& user)
{
    m_delegatedTo = user;
    // Without a popover the null pop-up is skipped; makePopover() later builds it from the stored
    // person. The owner also appears in pop-ups outside the popover, hence the second rebuild.
    rebuildPeoplePopUp(m_view ? m_view->owner() : nullptr, Person::Owner);
    rebuildQuickOwnerPopUps();
}

void AdvancedFilterViewController::setCreatedBy(const std::optional<User>& user)
{
    m_createdBy = user;
    rebuildPeoplePopUp(m_view ? m_view->creator() : nullptr, Person::Creator);
}

void AdvancedFilterViewController::setCompletedBy(const std::optional<User>& user)
{
    m_completedBy = user;
    rebuildPeoplePopUp(m_view ? m_view->completer() : nullptr, Person::Completer);
}

void AdvancedFilterViewController::updateDelegatedTo(const std::optional<User>& user)
{
    enableCustomFilter();
    setDelegatedTo(user);
    // One choice replaces whatever set of owners was selected before, and "Anybody" empties it.
    // Both owner members are in step before updateFilters() announces them.
    m_selectedOwners = m_delegatedTo ? QList<User>{*m_delegatedTo} : QList<User>{};
    loadCollaboratorsIfNone();
    updateFilters();
}

void AdvancedFilterViewController::updatedCreatedBy(const std::optional<User>& user)
{
    enableCustomFilter();
    // Unlike the owner, the creator has no list of several people to keep in step.
    setCreatedBy(user);
    loadCollaboratorsIfNone();
    updateFilters();
}

// Completed items show once somebody who completed them is chosen.
void AdvancedFilterViewController::updatedCompletedBy(const std::optional<User>& user)
{
    enableCustomFilter();
    setCompletedBy(user);
    loadCollaboratorsIfNone();
    // Stored before the announcement, so that listeners find the new person and the new status
    // together.
    m_defaults.setValue(kItemFilterState, 0);
    updateFilters();
}

void AdvancedFilterViewController::loadCollaboratorsIfNone()
{
    // An empty answer leaves the list empty, so the next choice asks again.
    if (m_collaborators.isEmpty())
        reloadAllCollaborators();
}

void AdvancedFilterViewController::setQuickDelegatedToPopUpButton(QComboBox* popUp)
{
    m_quickDelegatedToPopUp = popUp;
    if (!popUp)
        return;
    const auto choose = [this, popUp](int index) {
        // itemData() returns a copy, which matters because updateDelegatedTo() rebuilds this same
        // pop-up and clears its entries while the handler is still running.
        const QVariant user = popUp->itemData(index);
        updateDelegatedTo(user.canConvert<User>() ? std::optional<User>(user.value<User>()) : std::nullopt);
    };
    connect(popUp, &QComboBox::activated, this, choose);
    // The pop-up's two entries with keys, active while its window is.
    const auto shortcut = [this, popUp, choose](const QKeySequence& keys, int item) {
        auto* action = new QAction(popUp);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [choose, item] { choose(item); });
        popUp->addAction(action);
    };
    // The fixed positions let the shortcuts survive each rebuild. The entry's data is read when
    // the key is pressed, so the first one selects the user signed in at the last rebuild.
    shortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), kMeItem);
    shortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A), kAnybodyItem);
    rebuildPeoplePopUp(popUp, Person::QuickOwner);
}

void AdvancedFilterViewController::setUpDelegatedToPopUpButton(QComboBox* popUp)
{
    if (!popUp)
        return;
    // Drops the pop-ups destroyed since the last call, whose pointers have turned null, so the
    // list does not grow with dead entries.
    m_listDelegatedToPopUps.removeAll(nullptr);
    m_listDelegatedToPopUps.append(popUp);
    connect(popUp, &QComboBox::activated, this, [this, popUp](int index) {
        const QVariant user = popUp->itemData(index);
        updateDelegatedTo(user.canConvert<User>() ? std::optional<User>(user.value<User>()) : std::nullopt);
    });
    rebuildPeoplePopUp(popUp, Person::QuickOwner);
}

void AdvancedFilterViewController::rebuildQuickOwnerPopUps()
{
    rebuildPeoplePopUp(m_quickDelegatedToPopUp, Person::QuickOwner);
    // A destroyed pop-up reads as null here and is skipped by the rebuild.
    for (const QPointer<QComboBox>& popUp : std::as_const(m_listDelegatedToPopUps))
        rebuildPeoplePopUp(popUp, Person::QuickOwner);
}

void AdvancedFilterViewController::rebuildPeoplePopUps()
{
    rebuildPeoplePopUp(m_view ? m_view->owner() : nullptr, Person::Owner);
    rebuildQuickOwnerPopUps();
    rebuildPeoplePopUp(m_view ? m_view->creator() : nullptr, Person::Creator);
    rebuildPeoplePopUp(m_view ? m_view->completer() : nullptr, Person::Completer);
}

// Me, a separator, Anybody, then every collaborator but me; the item of the pop-up's person is
// the current one.
void AdvancedFilterViewController::rebuildPeoplePopUp(QComboBox* popUp, Person person)
{
    if (!popUp)
        return;
    // Both owner kinds fall through to m_delegatedTo; they differ only in the title of the first
    // entry.
    const std::optional<User>& value =
        person == Person::Creator ? m_createdBy : (person == Person::Completer ? m_completedBy : m_delegatedTo);
    switch (person) {
    case Person::Owner:
    case Person::QuickOwner:
        popUp->setToolTip(QStringLiteral("Filter by owner"));
        break;
    case Person::Creator:
        popUp->setToolTip(QStringLiteral("Filter by creator"));
        break;
    case Person::Completer:
        popUp->setToolTip(QStringLiteral("Filter by user who completed"));
        break;
    }
    const auto icon = [this](const QString& email) {
        QImage image = m_services.avatarImage ? m_services.avatarImage(email) : QImage();
        // A transparent picture takes the place of a missing one, so the entry still has an icon.
        if (image.isNull()) {
            image = QImage(40, 40, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        }
        return QIcon(QPixmap::fromImage(image));
    };

    // Read once per rebuild, so the first entry and the tests below agree on who is signed in.
    const std::optional<User> me = m_services.signedInUser ? m_services.signedInUser() : std::nullopt;
    // Clearing and refilling changes the current index, but the choice handlers listen to
    // activated(), which only the user's action emits.
    popUp->clear();
    popUp->addItem(icon(me ? me->email : QString()),
                   person == Person::QuickOwner ? QStringLiteral("Just my Items") : QStringLiteral("Me"), represented(me));
    popUp->setItemData(kMeItem, me ? me->email : QString(), Qt::ToolTipRole);
    popUp->insertSeparator(1);
    popUp->addItem(QStringLiteral("Anybody"));
    // -1 means not found yet. The signed-in user is tested before nobody, so a match by user name
    // selects the first entry even without an address. With A signed in and A, B and C known, a
    // chosen C is found at 4, since A is skipped and B takes 3. Somebody not in the list leaves
    // -1, and the pop-up shows no current entry.
    int current = -1;
    if (value && isSignedInUser(*value, me))
        current = kMeItem;
    else if (isNobody(value))
        current = kAnybodyItem;
    for (const User& collaborator : std::as_const(m_collaborators)) {
        // The signed-in user already has the first entry and would otherwise appear twice.
        if (isSignedInUser(collaborator, me))
            continue;
        const QString title = collaborator.fullName.isNull() ? collaborator.email : collaborator.fullName;
        popUp->addItem(icon(collaborator.email), title, QVariant::fromValue(collaborator));
        popUp->setItemData(popUp->count() - 1, collaborator.email, Qt::ToolTipRole);
        if (current < 0 && value && *value == collaborator)
            current = popUp->count() - 1;
    }
    popUp->setCurrentIndex(current);
}

void AdvancedFilterViewController::showNegations()
{
    // Nothing is lost without a view: makePopover() calls this again once the boxes exist.
    if (!m_view)
        return;
    m_view->notOwner()->setChecked(m_notDelegatedTo);
    m_view->notCreator()->setChecked(m_notCreatedBy);
    m_view->notCompleter()->setChecked(m_notCompletedBy);
}

// ---- Collaborators ----

void AdvancedFilterViewController::reloadAllCollaborators()
{
    if (!m_services.collaborators)
        return;
    // The newer list may arrive after this controller is gone; the guarded pointer then drops it.
    // The list returned now and the later one take the same path.
    QPointer<AdvancedFilterViewController> self(this);
    collaboratorsArrived(m_services.collaborators([self](const QList<User>& users) {
        if (self)
            self->collaboratorsArrived(users);
    }));
}

void AdvancedFilterViewController::collaboratorsArrived(QList<User> users)
{
    // Sorting before the comparison keeps a mere change of order from clearing and refilling the
    // pop-ups. People who compare equal stay in the order they arrived.
    std::stable_sort(users.begin(), users.end(), comesBefore);
    if (sameCollaborators(users, m_collaborators))
        return;
    m_collaborators = users;
    rebuildPeoplePopUps();
}

// A burst of new avatars costs one reload.
void AdvancedFilterViewController::avatarsUpdated()
{
    // The first call starts a wait of 2.5 s. Calls 1 s and 2 s later return here, while one after
    // 3 s starts a new wait, since the flag is cleared once the reload has run.
    if (m_avatarReloadPending)
        return;
    m_avatarReloadPending = true;
    m_services.scheduler->callAfter(kAvatarReloadDelay, this, [this] {
        reloadAllCollaborators();
        m_avatarReloadPending = false;
    });
}
