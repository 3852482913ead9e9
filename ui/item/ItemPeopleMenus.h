#pragma once

#include <QString>

#include <functional>

class QMenu;
class TODOItem;

// The menus of people for an item: whom to assign it to, whom to invite to follow it and which
// follower to remove. The collaboration layer's user menus build them in the program; each entry's
// choice goes to the function given for it, with the person's e-mail where there is one.
class ItemPeopleMenus
{
public:
    struct DelegationChoices
    {
        std::function<void(const QString& email)> changeOwner;
        std::function<void()> changeOwnerByEmail;
        std::function<void()> clearOwner;
        std::function<void()> showCollaboratorsManagementPage;
    };
    struct FollowerChoices
    {
        std::function<void(const QString& email)> inviteUser;
        std::function<void()> inviteAllTeam;
        std::function<void(const QString& email)> uninviteUser;
    };

    virtual ~ItemPeopleMenus() = default;
    // Empties the menu first.
    virtual void buildMenuForDelegatingItem(QMenu* menu, TODOItem* item, const DelegationChoices& choices) = 0;
    // Empties the menu first.
    virtual void buildMenuForInvitingItem(QMenu* menu, TODOItem* item, const FollowerChoices& choices) = 0;
    // Appends the item's followers.
    virtual void buildMenuForUninvitingItem(QMenu* menu, TODOItem* item, const FollowerChoices& choices) = 0;
};
