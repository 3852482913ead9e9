/*
 * Connects the people menus made by ContextMenuHelper to plain callback functions. Each build call
 * hangs a target object on the menu and hands it to the helper as its delegate; the target then
 * passes a chosen entry on to the matching function, with the entry's address where the function
 * takes one.
 */
#include "ui/item/UserMenuPeopleMenus.h"

#include "collaboration/ContextMenuHelper.h"

#include <QAction>
#include <QMenu>

namespace {

QString emailOf(const QAction* entry)
{
    // A missing entry, or one without data, yields an empty string, and the callback still runs
    // with it.
    return entry ? entry->data().toString() : QString();
}

template <class Function, class... Arguments> void call(const Function& function, Arguments&&... arguments)
{
    // A choice that was left unset does nothing when picked.
    if (function)
        function(std::forward<Arguments>(arguments)...);
}

// The target of one menu's entries; it lives as long as the menu that it serves.
class DelegationTarget : public QObject, public ContextMenuHelperDelegationDelegate
{
public:
    // Being the menu's child, the target is deleted with it; it holds its own choices, so the
    // caller's struct may go once the menu is built.
    DelegationTarget(QMenu* menu, ItemPeopleMenus::DelegationChoices choices)
        : QObject(menu), m_choices(std::move(choices))
    {
    }

    void contextMenuHelperChangeOwnerByEmail(QAction*) override { call(m_choices.changeOwnerByEmail); }
    void contextMenuHelperChangeOwner(QAction* entry) override { call(m_choices.changeOwner, emailOf(entry)); }
    void contextMenuHelperClearOwner(QAction*) override { call(m_choices.clearOwner); }
    void contextMenuHelperShowCollaboratorsManagementPage(QAction*) override
    {
        call(m_choices.showCollaboratorsManagementPage);
    }

private:
    ItemPeopleMenus::DelegationChoices m_choices;
};

class FollowerTarget : public QObject, public ContextMenuHelperFollowersDelegate
{
public:
    FollowerTarget(QMenu* menu, ItemPeopleMenus::FollowerChoices choices) : QObject(menu), m_choices(std::move(choices))
    {
    }

    void contextMenuHelpInviteUser(QAction* entry) override { call(m_choices.inviteUser, emailOf(entry)); }
    void contextMenuHelpInviteAllTeam(QAction*) override { call(m_choices.inviteAllTeam); }
    void contextMenuHelpUninviteUser(QAction* entry) override { call(m_choices.uninviteUser, emailOf(entry)); }

private:
    ItemPeopleMenus::FollowerChoices m_choices;
};

// A menu built anew drops the targets of its earlier entries.
template <class Target> void dropTargets(QMenu* menu)
{
    for (QObject* child : menu->children())
        if (dynamic_cast<Target*>(child))
            delete child;
}

} // namespace

UserMenuPeopleMenus::UserMenuPeopleMenus(CollaborationManager& collaboration, AccountManager& account)
    : m_collaboration(collaboration), m_account(account)
{
}

void UserMenuPeopleMenus::buildMenuForDelegatingItem(QMenu* menu, TODOItem* item, const DelegationChoices& choices)
{
    // Has to run before the new target is made, which would otherwise be dropped as well. Only
    // this type is looked for: a FollowerTarget on the same menu stays.
    dropTargets<DelegationTarget>(menu);
    // The helper is a temporary, gone after this statement, so the target cannot belong to it.
    ContextMenuHelper(m_collaboration, m_account)
        .buildMenuForDelegatingItem(menu, item, new DelegationTarget(menu, choices));
}

void UserMenuPeopleMenus::buildMenuForInvitingItem(QMenu* menu, TODOItem* item, const FollowerChoices& choices)
{
    dropTargets<FollowerTarget>(menu);
    ContextMenuHelper(m_collaboration, m_account).buildMenuForInvitingItem(menu, item, new FollowerTarget(menu, choices));
}

// After an invite list the menu holds two FollowerTargets, each with the choices given for its own
// entries.
void UserMenuPeopleMenus::buildMenuForUninvitingItem(QMenu* menu, TODOItem* item, const FollowerChoices& choices)
{
    // Appends to what the menu holds, whose targets stay.
    ContextMenuHelper(m_collaboration, m_account)
        .buildMenuForUninvitingItem(menu, item, new FollowerTarget(menu, choices));
}
