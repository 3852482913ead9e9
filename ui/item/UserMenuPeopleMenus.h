#pragma once

#include "ui/item/ItemPeopleMenus.h"

class AccountManager;
class CollaborationManager;

// The item panel's menus of people, built by collaboration's user menus: each entry's choice goes
// to the function given for it, with the e-mail the entry carries.
class UserMenuPeopleMenus : public ItemPeopleMenus
{
public:
    UserMenuPeopleMenus(CollaborationManager& collaboration, AccountManager& account);

    void buildMenuForDelegatingItem(QMenu* menu, TODOItem* item, const DelegationChoices& choices) override;
    void buildMenuForInvitingItem(QMenu* menu, TODOItem* item, const FollowerChoices& choices) override;
    void buildMenuForUninvitingItem(QMenu* menu, TODOItem* item, const FollowerChoices& choices) override;

private:
    CollaborationManager& m_collaboration;
    AccountManager& m_account;
};
