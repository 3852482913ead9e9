#pragma once

#include "collaboration/FollowersCollectionView.h"
#include "collaboration/Timing.h"
#include "model/User.h"
#include "platform/ObjectHandle.h"
#include "ui/item/ItemPeopleMenus.h"

#include <QHash>
#include <QList>
#include <QWidget>

class AccountManager;
class AlertPresenter;
class ArrayController;
class CollaborationManager;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class QStandardItemModel;
class SelectionBinding;
class TODOItem;

// The followers of the shown item in the item panel: a strip of their avatars, a Follow/Unfollow
// button for the signed-in user, menus to invite people to follow the item or to remove followers,
// and a spinner while a request for the shown item runs. A reply for an item that is no longer shown
// leaves the strip alone.
class ItemFollowersController : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool performingAction READ performingAction NOTIFY performingActionChanged)
public:
    ItemFollowersController(CollaborationManager& collaboration, AccountManager& account, AlertPresenter& alerts,
                            ItemPeopleMenus& menus, const Timing& timing, QWidget* parent = nullptr);

    void setRepresentedObject(ArrayController* controller);
    TODOItem* getItem() const;
    // The panel loads an item with the collaboration capability on: its followers, not forced.
    // Without it the panel loads none: the strip shows nobody and the button waits.
    void loadItem(TODOItem* item);

    void setFollowersForItem(TODOItem* item, bool force);
    void refreshFollowers();
    void setFollowButtonStatusForItem(TODOItem* item);
    void followUnfollowItem();
    void inviteUser(const User& user);
    void uninviteUser(const User& user);
    void contextMenuHelpInviteUser(const QString& email);
    void contextMenuHelpInviteAllTeam();
    void contextMenuHelpUninviteUser(const QString& email);

    void showInviteUserMenu(QWidget* sender);
    void showUnnviteUserMenu(QWidget* sender);
    void showFollowersMenu(QWidget* sender);

    bool performingAction() const { return m_performingAction; }
    // The followers shown, by user name.
    QList<User> followers() const { return m_followers; }
    FollowersCollectionView* followersCollectionView() const { return m_followersCollectionView; }
    QPushButton* followUnfollowButton() const { return m_followUnfollowButton; }
    QToolButton* inviteFollowerButton() const { return m_inviteFollowerButton; }
    QToolButton* uninviteFollowerButton() const { return m_uninviteFollowerButton; }
    QProgressBar* followersProgressIndicator() const { return m_followersProgressIndicator; }

Q_SIGNALS:
    void performingActionChanged(bool performing);

private:
    void showFollowers(const QList<User>& followers);
    void showFollowButton(bool following, bool enabled);
    // A request for `item` went out as number `request`, or its answer or failure came back; the
    // spinner follows whether one for the shown item still runs.
    void requestStarted(quint64 request, TODOItem* item);
    void requestEnded(quint64 request);
    void showWhetherBusy();
    // Runs a follower request for the shown item; its answer replaces the strip while the item is
    // still shown.
    void runRequest(const std::function<bool(TODOItem* item, std::function<void(const QList<User>&)> success,
                                             std::function<void()> failure)>& request);
    QMenu* newMenu(const QString& name);
    // What the entries of the follower menus do.
    ItemPeopleMenus::FollowerChoices followerChoices();
    void popUp(QMenu* menu, QWidget* sender);

    CollaborationManager& m_collaboration;
    AccountManager& m_account;
    AlertPresenter& m_alerts;
    ItemPeopleMenus& m_menus;
    Timing m_timing;
    SelectionBinding* m_selection = nullptr;
    QList<User> m_followers;
    QStandardItemModel* m_followersModel = nullptr;
    FollowersCollectionView* m_followersCollectionView = nullptr;
    QPushButton* m_followUnfollowButton = nullptr;
    QToolButton* m_inviteFollowerButton = nullptr;
    QToolButton* m_uninviteFollowerButton = nullptr;
    QProgressBar* m_followersProgressIndicator = nullptr;
    // The requests on their way, by number, with the item each asks about: an answer may come after
    // another item is shown, and the spinner belongs to the item shown.
    QHash<quint64, ObjectHandle<TODOItem>> m_requestsInFlight;
    quint64 m_lastRequest = 0;
    bool m_performingAction = false;
};
