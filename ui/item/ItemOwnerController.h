#pragma once

#include "collaboration/Timing.h"
#include "platform/ObjectHandle.h"
#include "platform/widgets/AlertDialog.h"
#include "ui/item/ItemTextEditSession.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AccountManager;
class AlertPresenter;
class ArrayController;
class AvatarManager;
class CollaborationManager;
class ItemPeopleMenus;
class QMenu;
class QToolButton;
class QXRestManager;
class SelectionBinding;
class TODOItem;
class TODOList;
class UserDefaults;

// The owner's avatar in the item panel: a coloured border warns when the owner is not a member of
// the item's project, and a click opens the menu that assigns the selected items to somebody, to
// nobody, or to an e-mail address typed in a sheet. Assigning to a non-member may offer to invite
// them to the project.
class ItemOwnerController : public QWidget
{
    Q_OBJECT
public:
    static const QString kAskToInviteKey; // "kAskToInviteToProjectWhenChangeOwner"

    // What assigning asks of the main window and of the followers strip.
    struct Hooks
    {
        // The project of the item that was assigned (none: the window's current project).
        std::function<void(const QString& email, TODOList* project)> inviteUserEmailToProject;
        std::function<void()> showCollaboratorsManagementPage;
        std::function<void()> refreshFollowers; // forced
    };

    ItemOwnerController(CollaborationManager& collaboration, AvatarManager& avatars, AccountManager& account,
                        QXRestManager& rest, AlertPresenter& alerts, UserDefaults& defaults, ItemPeopleMenus& menus,
                        const Timing& timing, Hooks hooks, QWidget* parent = nullptr);
    ~ItemOwnerController() override;

    void setRepresentedObject(ArrayController* controller);
    TODOItem* getItem() const;

    void drawOwnerBorder(TODOItem* item);
    void showMenuWithAllCollaborators(QWidget* sender);
    // Fills the menu with the assignment entries for the item, their choices made here.
    void buildMenuForDelegatingItem(QMenu* menu, TODOItem* item);
    // Pops the menu at the view's lower left corner, or its lower right one.
    void showMenu(QMenu* menu, QWidget* view, bool atRightEdge = false);

    void contextMenuHelperChangeOwner(const QString& email);
    void contextMenuHelperChangeOwnerByEmail();
    void contextMenuHelperClearOwner();
    void contextMenuHelperShowCollaboratorsManagementPage();
    void addItemOwnerToProject();

    QToolButton* avatarImageView() const { return m_avatarImageView; }
    // The owner-by-e-mail sheet, made on first use.
    AlertDialog* emailAlert() const { return m_emailAlert; }
    // Where the border colour comes from: red for an owner outside the project, orange for one
    // already invited; none otherwise.
    QColor ownerBorderColor() const { return m_borderColor; }

private:
    void refresh();
    void askToInvite(const QString& email, const ObjectHandle<TODOList>& project);
    void setOwners(const QString& email);

    CollaborationManager& m_collaboration;
    AvatarManager& m_avatars;
    AccountManager& m_account;
    AlertPresenter& m_alerts;
    UserDefaults& m_defaults;
    ItemPeopleMenus& m_menus;
    Timing m_timing;
    Hooks m_hooks;
    SelectionBinding* m_selection = nullptr;
    QToolButton* m_avatarImageView = nullptr;
    QPointer<AlertDialog> m_emailAlert;
    ItemTextEditSession m_emailSession;
    QColor m_borderColor;
};
