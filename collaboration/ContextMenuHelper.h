#pragma once

#include "model/User.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class AccountManager;
class CollaborationManager;
class QAction;
class QMenu;
class TODOItem;
class TODOList;

// Who carries out a choice of the followers menus of an item; each operation gets the chosen entry,
// whose data is the person's e-mail.
class ContextMenuHelperFollowersDelegate
{
public:
    virtual ~ContextMenuHelperFollowersDelegate() = default;
    virtual void contextMenuHelpInviteUser(QAction* entry) = 0;
    virtual void contextMenuHelpInviteAllTeam(QAction* entry) = 0;
    virtual void contextMenuHelpUninviteUser(QAction* entry) = 0;
};

// Who carries out a choice of the assign menu of an item.
class ContextMenuHelperDelegationDelegate
{
public:
    virtual ~ContextMenuHelperDelegationDelegate() = default;
    virtual void contextMenuHelperChangeOwnerByEmail(QAction* entry) = 0;
    virtual void contextMenuHelperChangeOwner(QAction* entry) = 0;
    virtual void contextMenuHelperClearOwner(QAction* entry) = 0;
    virtual void contextMenuHelperShowCollaboratorsManagementPage(QAction* entry) = 0;
};

// Who carries out a choice of the share-project menu. The menus never offer the conversion to a
// team project; the members panel sends it from its own menu.
class ContextMenuHelperInvitingProjectDelegate
{
public:
    virtual ~ContextMenuHelperInvitingProjectDelegate() = default;
    virtual void contextMenuHelperAddOwnerByEmail(QAction* entry) = 0;
    virtual void contextMenuHelperAddOwner(QAction* entry) = 0;
    virtual void contextMenuHelperConvertToTeamProject(QAction* entry) = 0;
};

// Builds the menus of people wherever the user picks a person for an item or a project: invite
// or remove a follower, assign the item, share the project. The people come from what the
// collaboration manager holds at that moment (never waiting for the network), are grouped in
// sections ("Your team", "Other users", the project's members) and are listed at most once each.
// A person's entry shows the full name (the e-mail without one) and the avatar, and carries the
// e-mail as its data and tooltip. The helper keeps nothing between calls; the target must outlive
// the menu.
class ContextMenuHelper
{
public:
    using Choice = std::function<void(QAction* entry)>;

    ContextMenuHelper(CollaborationManager& collaboration, AccountManager& account);

    // Appends a section with a header and an entry for each user not listed yet that has an
    // e-mail, and adds them to `alreadyAdded`; nothing when every user is listed already.
    static void buildMenu(QMenu* menu, const QString& title, const Choice& choice, const QList<User>& users,
                          QSet<User>& alreadyAdded);

    // "Invite...": people who could follow the item. Empties the menu first.
    void buildMenuForInvitingItem(QMenu* menu, TODOItem* item, ContextMenuHelperFollowersDelegate* target) const;
    // "Uninvite...": the item's followers. Appends.
    void buildMenuForUninvitingItem(QMenu* menu, TODOItem* item, ContextMenuHelperFollowersDelegate* target) const;
    // "Assign": people the item could be assigned to. Empties the menu first.
    void buildMenuForDelegatingItem(QMenu* menu, TODOItem* item, ContextMenuHelperDelegationDelegate* target) const;
    // "Share project": people who could join the project. Appends.
    void buildMenuForInvitingToProject(QMenu* menu, TODOList* project,
                                       ContextMenuHelperInvitingProjectDelegate* target) const;

private:
    std::optional<User> signedInUser() const;
    QList<User> ownersOf(TODOList* project) const;
    // The cached collaborators that are (or are not) on the user's team, by user name.
    QList<User> collaborators(bool teammates, const QString& leaveOutUsername = QString()) const;

    CollaborationManager& m_collaboration;
    AccountManager& m_account;
};
