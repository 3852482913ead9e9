/*
 * Shows the followers of the selected item as a row of avatar tiles and sends the user's follow,
 * unfollow, invite and uninvite requests to the collaboration manager. Loading a list and changing
 * it end the same way: the answer replaces the tiles and resets the follow button, provided the
 * item it was asked for is still the one shown. Requests are numbered from one counter and kept in
 * a table while they run, and that table decides whether the spinner shows. The callbacks can
 * outlive the panel or the item, so they hold guarded handles and test them first. The menus are
 * built afresh each time they open and act through the same request path.
 */
#include "ui/item/ItemFollowersController.h"

#include "collaboration/CollaborationManager.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/Analytics.h"
#include "platform/ObjectHandle.h"
#include "platform/widgets/AlertPresenter.h"
#include "sync/AccountManager.h"
#include "ui/item/ItemPeopleMenus.h"
#include "ui/item/SelectionBinding.h"

#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {

// These two labels also carry state: followUnfollowItem compares the button's text with kFollow to
// decide which request to send. They must stay different from each other, and the button must get
// its text from these constants.
const QString kFollow = QStringLiteral("Follow");
const QString kUnfollow = QStringLiteral("Unfollow");
constexpr int kTileSide = 28;

// Takes the list by value, so the caller's copy keeps its order. Names are lowercased before the
// locale-aware comparison, so "bob" sorts between "Alice" and "Carol"; users with equal names may
// come out in any order.
QList<User> sortedByUsername(QList<User> users)
{
    std::sort(users.begin(), users.end(), [](const User& a, const User& b) {
        return QString::localeAwareCompare(a.username.toLower(), b.username.toLower()) < 0;
    });
    return users;
}

} // namespace

ItemFollowersController::ItemFollowersController(CollaborationManager& collaboration, AccountManager& account,
                                                 AlertPresenter& alerts, ItemPeopleMenus& menus, const Timing& timing,
                                                 QWidget* parent)
    : QWidget(parent), m_collaboration(collaboration), m_account(account), m_alerts(alerts), m_menus(menus),
      m_timing(timing)
{
    setObjectName(QStringLiteral("itemFollowers"));
    m_selection = new SelectionBinding(this);
    // Whether the panel is busy depends on the shown item, so a change of selection must recompute
    // it even when no request starts or ends.
    connect(m_selection, &SelectionBinding::selectionChanged, this, &ItemFollowersController::showWhetherBusy);
    m_followersModel = new QStandardItemModel(this);
    m_followersCollectionView = new FollowersCollectionView(this);
    m_followersCollectionView->setMovement(QListView::Static);
    m_followersCollectionView->setUniformItemSizes(true);
    m_followersCollectionView->setIconSize(QSize(kTileSide, kTileSide));
    // Each cell is 34 pixels square, the 28 pixel icon plus 6 of spacing; the fixed height of 42
    // leaves 8 more for the frame and margins around a single row.
    m_followersCollectionView->setGridSize(QSize(kTileSide + 6, kTileSide + 6));
    m_followersCollectionView->setFixedHeight(kTileSide + 14);
    // The strip gives way to its buttons in a narrow pane: one tile at least, the others reached by
    // scrolling sideways (wheel or arrow keys) or in the followers menu, without a bar that would
    // cover the tiles.
    m_followersCollectionView->setMinimumWidth(kTileSide + 6 + 2 * m_followersCollectionView->frameWidth());
    m_followersCollectionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_followersCollectionView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_followersCollectionView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_followersCollectionView->setModel(m_followersModel);
    // Any click on the strip, and Return or the menu key on it, asks for the followers menu.
    connect(m_followersCollectionView, &FollowersCollectionView::showFollowersMenu, this,
            [this](FollowersCollectionView* strip) { showFollowersMenu(strip); });
    // Beside the strip: the invite menu and the uninvite menu on buttons of their own.
    const auto menuButton = [this](const QString& name, const QString& text, const QString& title) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(text);
        button->setAccessibleName(title);
        button->setToolTip(title);
        button->setAutoRaise(true);
        return button;
    };
    m_inviteFollowerButton = menuButton(QStringLiteral("inviteFollowerButton"), QStringLiteral("+"), tr("Invite Followers"));
    m_uninviteFollowerButton =
        menuButton(QStringLiteral("uninviteFollowerButton"), QStringLiteral("\u2212"), tr("Remove Followers"));
    connect(m_inviteFollowerButton, &QToolButton::clicked, this, [this] { showInviteUserMenu(m_inviteFollowerButton); });
    connect(m_uninviteFollowerButton, &QToolButton::clicked, this, [this] { showUnnviteUserMenu(m_uninviteFollowerButton); });
    m_followUnfollowButton = new QPushButton(kFollow, this);
    m_followUnfollowButton->setObjectName(QStringLiteral("followUnfollowButton"));
    m_followersProgressIndicator = new QProgressBar(this);
    m_followersProgressIndicator->setObjectName(QStringLiteral("followersProgressIndicator"));
    m_followersProgressIndicator->setAccessibleName(tr("Loading followers"));
    // An equal minimum and maximum puts the bar in its busy mode, as the length of a request is
    // not known.
    m_followersProgressIndicator->setRange(0, 0);
    // A small spinner beside the strip, so that the row fits the pane while a request runs.
    m_followersProgressIndicator->setTextVisible(false);
    m_followersProgressIndicator->setFixedWidth(16);
    m_followersProgressIndicator->hide();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The strip alone has a stretch factor, so it takes the spare width while the spinner and
    // buttons keep their own.
    row->addWidget(m_followersCollectionView, 1);
    row->addWidget(m_followersProgressIndicator);
    row->addWidget(m_inviteFollowerButton);
    row->addWidget(m_uninviteFollowerButton);
    row->addWidget(m_followUnfollowButton);
    connect(m_followUnfollowButton, &QPushButton::clicked, this, &ItemFollowersController::followUnfollowItem);
    // Brings the button to its no-item state, disabled and reading Follow, until an item is
    // loaded.
    setFollowButtonStatusForItem(nullptr);
}

void ItemFollowersController::setRepresentedObject(ArrayController* controller)
{
    m_selection->setController(controller);
}

TODOItem* ItemFollowersController::getItem() const
{
    return m_selection->item();
}

void ItemFollowersController::loadItem(TODOItem* item)
{
    // With a null item this clears the tiles and returns before it reaches the button, which is
    // why the button is reset separately below.
    setFollowersForItem(item, false);
    if (!item)
        showFollowButton(false, false);
}

void ItemFollowersController::requestStarted(quint64 request, TODOItem* item)
{
    // Keyed by request number and not by item, because several requests for one item can overlap
    // and each must end on its own.
    m_requestsInFlight.insert(request, item);
    showWhetherBusy();
}

void ItemFollowersController::requestEnded(quint64 request)
{
    // Removing a number that was never entered changes nothing, so a list load may end here
    // without having reported a start.
    m_requestsInFlight.remove(request);
    showWhetherBusy();
}

// Busy means that at least one running request was made for the item now shown. Requests for other
// items stay in the table but do not count, so the spinner comes back if the user returns to such
// an item before its answer.
void ItemFollowersController::showWhetherBusy()
{
    const TODOItem* shown = getItem();
    const bool busy = shown && std::any_of(m_requestsInFlight.cbegin(), m_requestsInFlight.cend(),
                                           [shown](const ObjectHandle<TODOItem>& asked) { return asked.get() == shown; });
    m_followersProgressIndicator->setVisible(busy);
    // The signal goes out on a change of state only: a second overlapping request for the same
    // item does not emit it again.
    if (busy == m_performingAction)
        return;
    m_performingAction = busy;
    Q_EMIT performingActionChanged(busy);
}

// Replaces both the sorted list and the tiles. Callers update the follow button afterwards, since
// its state is worked out from m_followers.
void ItemFollowersController::showFollowers(const QList<User>& followers)
{
    m_followers = sortedByUsername(followers);
    m_followersModel->clear();
    for (const User& user : std::as_const(m_followers)) {
        auto* tile = new QStandardItem;
        const QImage avatar = user.getAvatarIcon();
        tile->setIcon(QIcon(QPixmap::fromImage(avatar)));
        // Without an avatar the tile shows one capital letter, from the full name or else from the
        // email: "maria" gives "M".
        if (avatar.isNull())
            tile->setText((user.fullName.isEmpty() ? user.email : user.fullName).left(1).toUpper());
        tile->setToolTip(user.fullName.isEmpty() ? user.email : QStringLiteral("%1 (%2)").arg(user.fullName, user.email));
        // A tile with an avatar has no text, so screen readers are given the email instead.
        tile->setData(user.email, Qt::AccessibleTextRole);
        m_followersModel->appendRow(tile);
    }
}

// ---- The list ----

void ItemFollowersController::setFollowersForItem(TODOItem* item, bool force)
{
    // Empties the strip first, so the previous item's followers do not linger when the new item is
    // null.
    showFollowers({});
    if (!item)
        return;
    QPointer<ItemFollowersController> self(this);
    const quint64 request = ++m_lastRequest;
    const ObjectHandle<TODOItem> asked(item);
    // The call returns the followers already known, which are shown at once, and takes callbacks
    // for the start, the fresh list and a failure. The request counts as running from the moment
    // the start callback is called, not from when its number is taken.
    const QList<User> known = m_collaboration.getFollowersForItem(
        item, [self, request, asked] {
            if (self && asked)
                self->requestStarted(request, asked);
        },
        [self, request, asked](const QList<User>& fresh) {
            if (!self)
                return;
            // An answer for an item that is gone or no longer shown is dropped, as its followers
            // would otherwise appear under the wrong item.
            if (asked && self->getItem() == asked.get()) {
                self->showFollowers(fresh);
                self->setFollowButtonStatusForItem(asked);
            }
            // Stands outside the test above: the request is over even when its answer was not
            // used, and its entry must leave the table.
            self->requestEnded(request);
        },
        [self, request](const std::optional<SyncError>&) {
            if (self)
                self->requestEnded(request);
        },
        force);
    showFollowers(known);
    // Must follow showFollowers, because it looks for the signed-in user in the list just stored.
    setFollowButtonStatusForItem(item);
}

void ItemFollowersController::refreshFollowers()
{
    setFollowersForItem(getItem(), true);
}

void ItemFollowersController::setFollowButtonStatusForItem(TODOItem* item)
{
    // The button speaks for the shown item, so a call about another one leaves it alone. A null
    // item passes when nothing is selected and disables the button.
    if (item != getItem())
        return;
    const std::optional<User> me = m_account.signedInUser();
    const QString email = me ? me->email : QString();
    // The signed-in user is found by email, ignoring case. When nobody is signed in the email is
    // empty and counts as not following, so it cannot match a follower without an email.
    const bool following = !email.isEmpty() && std::any_of(m_followers.begin(), m_followers.end(), [&email](const User& user) {
        return user.email.compare(email, Qt::CaseInsensitive) == 0;
    });
    showFollowButton(following, item != nullptr);
}

void ItemFollowersController::showFollowButton(bool following, bool enabled)
{
    m_followUnfollowButton->setText(following ? kUnfollow : kFollow);
    m_followUnfollowButton->setToolTip(following ? QStringLiteral("Stop receiving notifications about this item.")
                                                 : QStringLiteral("Follow this item. You will get notifications about "
                                                                  "updates to this item."));
    m_followUnfollowButton->setEnabled(enabled);
}

// ---- Requests ----

void ItemFollowersController::runRequest(
    const std::function<bool(TODOItem*, std::function<void(const QList<User>&)>, std::function<void()>)>& request)
{
    // Common path of the four changes: it takes the shown item, registers a request and hands the
    // given function the item with a success and a failure callback. That function returns whether
    // the request went out. Without a shown item nothing is sent.
    TODOItem* item = getItem();
    if (!item)
        return;
    const quint64 number = ++m_lastRequest;
    // Registered before the request is sent, so that a callback arriving during the call finds its
    // entry to remove.
    requestStarted(number, item);
    QPointer<ItemFollowersController> self(this);
    const bool sent = request(
        item,
        [self, number, asked = ObjectHandle<TODOItem>(item)](const QList<User>& followers) {
            if (!self)
                return;
            if (asked && self->getItem() == asked.get()) {
                self->showFollowers(followers);
                self->setFollowButtonStatusForItem(asked);
            }
            self->requestEnded(number);
        },
        [self, number] {
            if (self)
                self->requestEnded(number);
        });
    // A request that could not go out gets no answer.
    if (!sent)
        requestEnded(number);
}

void ItemFollowersController::followUnfollowItem()
{
    // Read before the request goes out, because an answer changes the label, and the event
    // recorded below must match what was clicked.
    const bool follow = m_followUnfollowButton->text() == kFollow;
    // This lambda is run inside runRequest before it returns, so it can hold a plain this; the
    // callbacks passed on to it guard the panel themselves.
    runRequest([this, follow](TODOItem* item, auto success, auto failure) {
        const auto failed = [failure](const std::optional<SyncError>&) { failure(); };
        return follow ? m_collaboration.followItem(item, success, failed) : m_collaboration.unfollowItem(item, success, failed);
    });
    if (follow)
        Analytics::recordEvent(QStringLiteral("Add Follower"), {{QStringLiteral("Kind"), QStringLiteral("Follow")}});
    else
        Analytics::recordEvent(QStringLiteral("Remove Follower"), {{QStringLiteral("Kind"), QStringLiteral("Unfollow")}});
}

void ItemFollowersController::inviteUser(const User& user)
{
    runRequest([this, user](TODOItem* item, auto success, auto failure) {
        return m_collaboration.invite(user, item, success, [failure](const std::optional<SyncError>&) { failure(); });
    });
}

void ItemFollowersController::uninviteUser(const User& user)
{
    runRequest([this, user](TODOItem* item, auto success, auto failure) {
        return m_collaboration.uninvite(user, item, success, [failure](const std::optional<SyncError>&) { failure(); });
    });
}

void ItemFollowersController::contextMenuHelpInviteUser(const QString& email)
{
    // An email that matches no known user is still accepted: a User holding nothing but that email
    // is sent in its place.
    std::optional<User> user = m_collaboration.findUserForEmail(email);
    if (!user) {
        user = User();
        user->email = email;
    }
    inviteUser(*user);
}

void ItemFollowersController::contextMenuHelpUninviteUser(const QString& email)
{
    if (!getItem())
        return;
    std::optional<User> user = m_collaboration.findUserForEmail(email);
    if (!user) {
        user = User();
        user->email = email;
    }
    uninviteUser(*user);
}

void ItemFollowersController::contextMenuHelpInviteAllTeam()
{
    TODOItem* item = getItem();
    // The team comes from the item's project, so without an item or a project the command ends
    // before it asks anything.
    TODOList* project = item ? item->getProject() : nullptr;
    if (!project)
        return;
    Alert alert;
    alert.message = QStringLiteral("Invite all project members?");
    alert.informativeText = QStringLiteral("Do you want to invite all project members to follow item '%1'? Users who "
                                           "follow an item receive notifications when important changes happen.")
                                .arg(item->name());
    alert.buttons = {QStringLiteral("No"), QStringLiteral("Yes")};
    // Yes is the second button in the list above; any other result leaves without inviting.
    if (m_alerts.runModal(alert) != AlertPresenter::kSecondButton)
        return;
    // One a second, so that the server takes them one after the other.
    const QList<User> owners = m_collaboration.getCachedOwnersForProject(project);
    QPointer<ItemFollowersController> self(this);
    // The index is the delay in seconds, so three owners are invited after 0, 1 and 2 seconds.
    // Each callback keeps its own copy of the user, since the list is gone by then.
    for (qsizetype index = 0; index < owners.size(); ++index)
        m_timing.callAfter(std::chrono::seconds(index), this, [self, user = owners.at(index)] {
            if (self)
                self->inviteUser(user);
        });
}

// ---- Menus ----

QMenu* ItemFollowersController::newMenu(const QString& name)
{
    // The panel owns the menu until popUp marks it to delete itself on closing; a menu that is not
    // shown has to be deleted or given to another parent.
    auto* menu = new QMenu(this);
    menu->setObjectName(name);
    return menu;
}

// Order matters: invite one person, invite the whole team, uninvite one person. Each opening of a
// menu gets its own set.
ItemPeopleMenus::FollowerChoices ItemFollowersController::followerChoices()
{
    return {[this](const QString& email) { contextMenuHelpInviteUser(email); }, [this] { contextMenuHelpInviteAllTeam(); },
            [this](const QString& email) { contextMenuHelpUninviteUser(email); }};
}

void ItemFollowersController::popUp(QMenu* menu, QWidget* sender)
{
    // popup returns at once while the menu is still open, so the menu must free itself on closing
    // and not be deleted here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(sender->mapToGlobal(QPoint(0, sender->height())));
}

void ItemFollowersController::showInviteUserMenu(QWidget* sender)
{
    QMenu* menu = newMenu(QStringLiteral("inviteFollowerMenu"));
    m_menus.buildMenuForInvitingItem(menu, getItem(), followerChoices());
    popUp(menu, sender);
    Analytics::recordEvent(QStringLiteral("Add Follower"));
}

void ItemFollowersController::showUnnviteUserMenu(QWidget* sender)
{
    QMenu* menu = newMenu(QStringLiteral("uninviteFollowerMenu"));
    m_menus.buildMenuForUninvitingItem(menu, getItem(), followerChoices());
    // With nobody to uninvite, a disabled line tells the user so in place of an empty menu.
    if (menu->actions().isEmpty())
        menu->addAction(QStringLiteral("Not Followers"))->setEnabled(false);
    popUp(menu, sender);
    Analytics::recordEvent(QStringLiteral("Remove Follower"));
}

void ItemFollowersController::showFollowersMenu(QWidget* sender)
{
    const ItemPeopleMenus::FollowerChoices choices = followerChoices();
    QMenu* uninvite = newMenu(QStringLiteral("uninviteFollowerMenu"));
    m_menus.buildMenuForUninvitingItem(uninvite, getItem(), choices);
    QMenu* invite = newMenu(QStringLiteral("inviteFollowerMenu"));
    m_menus.buildMenuForInvitingItem(invite, getItem(), choices);
    QMenu* menu = invite;
    // Both menus are built first, since only the filled uninvite menu tells whether there is
    // anyone to remove. If there is, both become submenus of a new menu; if not, the invite menu
    // opens directly.
    if (!uninvite->actions().isEmpty()) {
        menu = newMenu(QStringLiteral("followersMenu"));
        invite->setTitle(QStringLiteral("Invite..."));
        uninvite->setTitle(QStringLiteral("Uninvite..."));
        // The outer menu becomes the owner, so both submenus are deleted with it when it closes.
        // The window flags are passed along because setParent without them would reset them and
        // the submenu would stop being a popup window.
        invite->setParent(menu, invite->windowFlags());
        uninvite->setParent(menu, uninvite->windowFlags());
        menu->addMenu(invite);
        menu->addMenu(uninvite);
    } else {
        // The empty menu is not shown, so it would not delete itself and would stay with the panel
        // after every opening.
        delete uninvite;
    }
    popUp(menu, sender);
    Analytics::recordEvent(QStringLiteral("Add Follower"));
}

