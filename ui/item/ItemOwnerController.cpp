/*
 * Shows the shown item's owner as a picture button and lets the user change that owner through a
 * menu. A choice in the menu writes the new owner into every selected item, while the picture, the
 * border and the invitations concern the shown item alone. The button is redrawn by refresh when
 * the selection binding signals or new avatars arrive. Membership in the project decides the
 * border's colour, the extra invite entry and the question asked after an assignment. Work that
 * belongs to the rest of the panel leaves through the hooks, each of which may be unset.
 */
#include "ui/item/ItemOwnerController.h"

#include "collaboration/AvatarManager.h"
#include "collaboration/CollaborationManager.h"
#include "collaboration/EmailAddressSheet.h"
#include "model/Avatar.h"
#include "model/OnboardingAnnouncement.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/Analytics.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/AlertDialog.h"
#include "platform/widgets/AlertPresenter.h"
#include "sync/AccountManager.h"
#include "ui/item/ItemPeopleMenus.h"
#include "ui/item/SelectionBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

#include <chrono>

// While this setting is false, askToInvite returns without asking. The answer "No, don't ask
// again" stores false here.
const QString ItemOwnerController::kAskToInviteKey = QStringLiteral("kAskToInviteToProjectWhenChangeOwner");

namespace {

// How long after an assignment the followers are loaded again through the refreshFollowers hook.
constexpr std::chrono::seconds kFollowersRefreshDelay(5);
const QVariantMap kOrigin{{QStringLiteral("Origin"), QStringLiteral("ItemViewController")}};

bool sameEmail(const QString& a, const QString& b)
{
    // Two empty addresses do not match, so an item without an owner is never taken for a user
    // without an address. Letter case is ignored.
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

bool listsEmail(const QList<User>& users, const QString& email)
{
    // A user matches by either email or username, since the owner's name may be stored as one or
    // the other in the list.
    return std::any_of(users.begin(), users.end(),
                       [&email](const User& user) { return sameEmail(user.email, email) || sameEmail(user.username, email); });
}

} // namespace

ItemOwnerController::ItemOwnerController(CollaborationManager& collaboration, AvatarManager& avatars,
                                         AccountManager& account, QXRestManager& rest, AlertPresenter& alerts,
                                         UserDefaults& defaults, ItemPeopleMenus& menus, const Timing& timing,
                                         Hooks hooks, QWidget* parent)
    : QWidget(parent), m_collaboration(collaboration), m_avatars(avatars), m_account(account), m_alerts(alerts),
      m_defaults(defaults), m_menus(menus), m_timing(timing), m_hooks(std::move(hooks)),
      m_emailSession(rest, ItemTextEditSession::kOwnerEmailComponent)
{
    setObjectName(QStringLiteral("itemOwner"));
    m_selection = new SelectionBinding(this);
    m_avatarImageView = new QToolButton(this);
    m_avatarImageView->setObjectName(QStringLiteral("avatarImageView"));
    m_avatarImageView->setAccessibleName(tr("Owner"));
    m_avatarImageView->setIconSize(QSize(Avatar::kImageSide, Avatar::kImageSide));
    m_avatarImageView->setAutoRaise(true);
    // At least the picture's size; wider while it shows its "Assign" text.
    m_avatarImageView->setFixedHeight(Avatar::kImageSide + 8);
    // The 8 pixels over the picture's side leave room for the 3-pixel border that drawOwnerBorder
    // puts on both sides, 6 in all.
    m_avatarImageView->setMinimumWidth(Avatar::kImageSide + 8);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_avatarImageView);
    connect(m_avatarImageView, &QToolButton::clicked, this, [this] { showMenuWithAllCollaborators(m_avatarImageView); });
    connect(m_selection, &SelectionBinding::selectionChanged, this, &ItemOwnerController::refresh);
    connect(m_selection, &SelectionBinding::selectedItemsChanged, this, &ItemOwnerController::refresh);
    // A picture may arrive after the button was drawn without it, with no change of selection to
    // cause another refresh.
    NotificationCenter::defaultCenter().addObserver(this, AvatarManager::kAvatarsUpdatedNotification,
                                                    [this](const Notification&) { refresh(); });
    refresh();
}

ItemOwnerController::~ItemOwnerController() = default;

void ItemOwnerController::setRepresentedObject(ArrayController* controller)
{
    m_selection->setController(controller);
}

TODOItem* ItemOwnerController::getItem() const
{
    return m_selection->item();
}

void ItemOwnerController::refresh()
{
    TODOItem* item = getItem();
    const QString owner = item ? item->ownerUsername() : QString();
    // An empty owner is not looked up: the button then shows its "Assign" text instead of a
    // picture.
    const Avatar* avatar = owner.isEmpty() ? nullptr : m_avatars.avatarForEmail(owner);
    m_avatarImageView->setIcon(avatar ? QIcon(QPixmap::fromImage(avatar->image())) : QIcon());
    m_avatarImageView->setText(owner.isEmpty() ? tr("Assign") : QString());
    drawOwnerBorder(item);
}

// ---- The owner border ----

void ItemOwnerController::drawOwnerBorder(TODOItem* item)
{
    const QString owner = item ? item->ownerUsername() : QString();
    const TODOList* project = item ? item->getProject() : nullptr;
    // The result has three states: member, not a member, or not known. Only a definite "not a
    // member" gets a border; an unknown answer, like an item without a project, falls through to
    // the plain look below.
    const std::optional<bool> member = project ? m_collaboration.userEmailInProject(owner, project) : std::nullopt;
    if (member && !*member) {
        const std::optional<bool> invited = m_collaboration.userEmailInvitedToProject(owner, project);
        // Here an unknown invitation counts as none, so the border is orange only when the owner
        // is known to be invited and red otherwise.
        const bool pending = invited && *invited;
        m_borderColor = pending ? Utils::systemOrangeColor() : Utils::systemRedColor();
        m_avatarImageView->setStyleSheet(QStringLiteral("QToolButton#avatarImageView { border: 3px solid %1; border-radius: 8px; }")
                                             .arg(m_borderColor.name()));
        m_avatarImageView->setToolTip(pending ? QStringLiteral("%1 not in this project but already invited").arg(owner)
                                              : QStringLiteral("%1 was not invited to this project. Click to invite").arg(owner));
        return;
    }
    // The same button serves item after item, so the border, colour and tooltip of the previous
    // owner have to be taken off explicitly.
    m_borderColor = QColor();
    m_avatarImageView->setStyleSheet(QString());
    m_avatarImageView->setToolTip(owner.isEmpty() ? QStringLiteral("Click to assign item") : owner);
}

// ---- The delegation menu ----

void ItemOwnerController::buildMenuForDelegatingItem(QMenu* menu, TODOItem* item)
{
    // The callbacks are matched by position: a chosen person, an address to type, no owner, and
    // the management page. Swapping two that take the same arguments would still compile.
    m_menus.buildMenuForDelegatingItem(menu, item,
                                       {[this](const QString& email) { contextMenuHelperChangeOwner(email); },
                                        [this] { contextMenuHelperChangeOwnerByEmail(); },
                                        [this] { contextMenuHelperClearOwner(); },
                                        [this] { contextMenuHelperShowCollaboratorsManagementPage(); }});
}

void ItemOwnerController::showMenuWithAllCollaborators(QWidget* sender)
{
    announceOnboardingStep(OnboardingStepID::kDelegationMenuOpened, this);
    TODOItem* item = getItem();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("delegationMenu"));
    // A new menu is built for each click, and this frees it on closing; otherwise they would pile
    // up as children of the controller. The label and actions added below have the menu as parent
    // and go with it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    buildMenuForDelegatingItem(menu, item);

    const std::optional<User> me = m_account.signedInUser();
    const QString owner = item ? item->ownerUsername() : QString();
    const TODOList* project = item ? item->getProject() : nullptr;
    const std::optional<bool> member = project ? m_collaboration.userEmailInProject(owner, project) : std::nullopt;
    const std::optional<bool> invited = project ? m_collaboration.userEmailInvitedToProject(owner, project) : std::nullopt;
    // The invite entry needs one selected item, a signed-in user with an address, and an owner who
    // is someone else. Comparing an optional with false holds only for a known "no", so while
    // either membership or invitation is unknown the entry stays out.
    if (me && !me->email.isEmpty() && m_selection->selectedItems().size() == 1 && !owner.isEmpty()
        && !sameEmail(owner, me->email) && member == false && invited == false) {
        // Everything is inserted before this action, which gives the order title, separator,
        // invite, separator, then the usual entries. In an empty menu value(0) is null, and
        // inserting before null appends, so the order stays the same.
        QAction* first = menu->actions().value(0);
        auto* title = new QLabel(QStringLiteral("Invite to Project"), menu);
        QFont bold = menu->font();
        bold.setBold(true);
        title->setFont(bold);
        title->setAlignment(Qt::AlignCenter);
        auto* titleLine = new QWidgetAction(menu);
        titleLine->setDefaultWidget(title);
        auto* invite = new QAction(QStringLiteral("Invite '%1'").arg(owner), menu);
        invite->setObjectName(QStringLiteral("inviteOwnerAction"));
        connect(invite, &QAction::triggered, this, &ItemOwnerController::addItemOwnerToProject);
        menu->insertAction(first, titleLine);
        menu->insertSeparator(first);
        menu->insertAction(first, invite);
        menu->insertSeparator(first);
    }
    showMenu(menu, sender);
    Analytics::recordEvent(QStringLiteral("Show Delegation Menu"), kOrigin);
}

void ItemOwnerController::showMenu(QMenu* menu, QWidget* view, bool atRightEdge)
{
    // The menu opens under the view, at its left or right edge: for a view 40 wide and 28 high, at
    // (0, 28) or (40, 28) in the view's own coordinates. popup returns at once, without waiting
    // for a choice.
    menu->popup(view->mapToGlobal(QPoint(atRightEdge ? view->width() : 0, view->height())));
    if (view->focusPolicy() != Qt::NoFocus)
        view->setFocus(Qt::OtherFocusReason);
}

// ---- Assigning ----

void ItemOwnerController::contextMenuHelperChangeOwner(const QString& email)
{
    // Starts three things that do not wait for each other: a check whether the person belongs to
    // the shown item's project, the assignment itself, and a later reload of the followers. An
    // item without a project skips the check, so no invitation is offered.
    TODOItem* item = getItem();
    if (TODOList* project = item ? item->getProject() : nullptr) {
        // The cached owners first; only when they lack the person are they asked for again.
        if (!listsEmail(m_collaboration.getCachedOwnersForProject(project), email)) {
            // The answer may also come after this controller is gone; the guarded pointer is null
            // then, and the callback does nothing.
            QPointer<ItemOwnerController> self(this);
            // The answer may come once another item is shown: the question is about this one's project.
            const ObjectHandle<TODOList> assignedIn(project);
            m_collaboration.getOwnersForProject(project, {}, [self, email, assignedIn](const QList<User>& owners) {
                if (self && !listsEmail(owners, email))
                    self->askToInvite(email, assignedIn);
            }, {}, false);
        }
    }
    // The owner is set whatever the check finds. Declining the invitation later does not undo the
    // assignment.
    setOwners(email);
    QPointer<ItemOwnerController> self(this);
    m_timing.callAfter(kFollowersRefreshDelay, this, [self] {
        if (self && self->m_hooks.refreshFollowers)
            self->m_hooks.refreshFollowers();
    });
    Analytics::recordEvent(QStringLiteral("Delegate Item"), kOrigin);
}

void ItemOwnerController::askToInvite(const QString& email, const ObjectHandle<TODOList>& project)
{
    // Tested when the answer arrives, not when the request went out: by then the setting may be
    // off, or the project gone or marked deleted.
    if (!m_defaults.boolValue(kAskToInviteKey) || !project || project->isDeleted())
        return;
    const QString projectName = project->name();
    Alert alert;
    alert.message = QStringLiteral("Invite to project?");
    // Passing both values in one arg call fills the places in a single pass, so a "%2" inside the
    // address is not replaced by the project name. Both "%1" places receive the address.
    alert.informativeText = QStringLiteral("This item was assigned to %1, who is not a member of this project, so they can "
                                           "only interact with the item via email. Would you like to invite %1 to project "
                                           "'%2' with full access?")
                                .arg(email, projectName);
    alert.buttons = {QStringLiteral("Yes"), QStringLiteral("No, don't ask again"), QStringLiteral("No")};
    // The third button, a plain "No", matches neither branch: nobody is invited and the setting
    // stays, so the next such assignment asks again.
    const int answer = m_alerts.runModal(alert);
    if (answer == AlertPresenter::kFirstButton && m_hooks.inviteUserEmailToProject)
        m_hooks.inviteUserEmailToProject(email, project.get());
    else if (answer == AlertPresenter::kSecondButton)
        m_defaults.setValue(kAskToInviteKey, false);
}

void ItemOwnerController::setOwners(const QString& email)
{
    // Covers the whole selection, so with three items selected one choice in the menu gives all
    // three the same owner.
    for (TODOItem* item : m_selection->selectedItems())
        item->setOwnerUsername(email);
}

void ItemOwnerController::contextMenuHelperChangeOwnerByEmail()
{
    // The sheet is created on first use and kept, so its two connections are made once; connecting
    // at each opening would handle a single answer several times.
    if (!m_emailAlert) {
        m_emailAlert = EmailAddressSheet::create(window(), QStringLiteral("ownerEmailSheet"),
                                                 QStringLiteral("ownerEmailField"));
        // The session begins with the first typed character, not when the sheet opens, so a sheet
        // closed untouched never starts one.
        connect(m_emailAlert->accessoryField(), &QLineEdit::textEdited, this, [this] {
            if (!m_emailSession.isEditing())
                m_emailSession.begin(getItem(), m_selection->selectedItems());
            else
                m_emailSession.change(m_selection->selectedItems());
        });
        connect(m_emailAlert, &AlertDialog::answered, this, [this] {
            const AlertAnswer answer = m_emailAlert->answer();
            // Ends the session for every answer, including a cancelled one; only the first button
            // goes on to set the owner.
            m_emailSession.end();
            if (answer.button == AlertPresenter::kFirstButton)
                setOwners(answer.accessoryText);
        });
    }
    EmailAddressSheet::open(*m_emailAlert);
}

void ItemOwnerController::contextMenuHelperClearOwner()
{
    Alert alert;
    alert.message = QStringLiteral("Clear Item Owner?");
    alert.informativeText = QStringLiteral("Do you want to clear this item's owner, and assign it to nobody in particular?");
    alert.buttons = {QStringLiteral("Yes"), QStringLiteral("Cancel")};
    // Any answer but "Yes" leaves the owners untouched.
    if (m_alerts.runModal(alert) == AlertPresenter::kFirstButton)
        setOwners(QStringLiteral(""));
}

void ItemOwnerController::contextMenuHelperShowCollaboratorsManagementPage()
{
    if (m_hooks.showCollaboratorsManagementPage)
        m_hooks.showCollaboratorsManagementPage();
}

void ItemOwnerController::addItemOwnerToProject()
{
    // The item is read when the entry is triggered, not when the menu was built, and the
    // invitation goes to the owner and project it has at that moment.
    TODOItem* item = getItem();
    if (item && m_hooks.inviteUserEmailToProject)
        m_hooks.inviteUserEmailToProject(item->ownerUsername(), item->getProject());
}
