/*
 * Turns lists of people into menu entries that call a method of the target when triggered. Each
 * build method fetches the people from the collaboration manager and wraps the target's methods as
 * choices. The menus with sections keep a set of people already dealt with: it is passed from one
 * buildMenu call to the next, and each call adds the people it shows. The order of the sections
 * therefore decides under which header someone who belongs to several groups appears.
 */
#include "collaboration/ContextMenuHelper.h"

#include "collaboration/CollaborationManager.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "sync/AccountManager.h"

#include <QCollator>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QWidgetAction>

#include <algorithm>

namespace {

// Compares by the default locale's rules, ignoring case; the result is negative, zero or positive.
int compareText(const QString& a, const QString& b)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(a, b);
}

void sortByUsername(QList<User>& users)
{
    // The stable sort leaves people with equal user names in the order they came in.
    std::stable_sort(users.begin(), users.end(),
                     [](const User& a, const User& b) { return compareText(a.username, b.username) < 0; });
}

// A full name that is there but empty stays empty, as the server sent it.
QString entryTitle(const User& user)
{
    return user.fullName.isNull() ? user.email : user.fullName;
}

QAction* addChoice(QMenu* menu, const QString& title, const ContextMenuHelper::Choice& choice)
{
    QAction* entry = menu->addAction(title);
    // The lambda keeps its own copy of the choice, so the caller's may go out of scope. With the
    // entry as context, the connection ends when the menu deletes the entry.
    QObject::connect(entry, &QAction::triggered, entry, [choice, entry] {
        if (choice)
            choice(entry);
    });
    return entry;
}

QAction* addUserEntry(QMenu* menu, const User& user, const QString& title, const ContextMenuHelper::Choice& choice)
{
    QAction* entry = addChoice(menu, title, choice);
    entry->setData(user.email);
    entry->setToolTip(user.email);
    const QImage avatar = user.getAvatarIcon();
    if (!avatar.isNull())
        entry->setIcon(QIcon(QPixmap::fromImage(avatar)));
    return entry;
}

// A header is no choice: it is skipped by the keyboard, yet drawn in black rather than greyed.
void addHeader(QMenu* menu, const QString& title)
{
    auto* header = new QWidgetAction(menu);
    header->setText(title);
    auto* label = new QLabel(title, menu);
    QFont font = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(6, 2, 6, 2);
    QPalette palette = label->palette();
    // The label belongs to a disabled action and so draws with the Disabled colours; black must be
    // set for that group too, or the style's grey would show.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    header->setDefaultWidget(label);
    header->setEnabled(false);
    menu->addAction(header);
}

} // namespace

ContextMenuHelper::ContextMenuHelper(CollaborationManager& collaboration, AccountManager& account)
    : m_collaboration(collaboration), m_account(account)
{
}

// The set works both ways: people in it are skipped, and people given an entry here are added to
// it for the next section.
void ContextMenuHelper::buildMenu(QMenu* menu, const QString& title, const Choice& choice, const QList<User>& users,
                                  QSet<User>& alreadyAdded)
{
    // The people left over are gathered before anything is added, so a section whose users are all
    // listed leaves no separator or header behind.
    QList<User> remaining;
    for (const User& user : users)
        if (!alreadyAdded.contains(user))
            remaining.append(user);
    if (remaining.isEmpty())
        return;
    menu->addSeparator();
    addHeader(menu, title);
    for (const User& user : remaining) {
        // The e-mail is what an entry carries to the target, so someone without one gets no entry
        // and is not marked as listed.
        if (user.email.isEmpty())
            continue;
        addUserEntry(menu, user, entryTitle(user), choice);
        alreadyAdded.insert(user);
    }
}

// A signed-in user without an e-mail counts as nobody signed in, so the menus offer no entry of
// their own for that user.
std::optional<User> ContextMenuHelper::signedInUser() const
{
    std::optional<User> me = m_account.signedInUser();
    if (me && me->email.isEmpty())
        return std::nullopt;
    return me;
}

// No project gives an empty list, so callers may pass an item's project unchecked.
QList<User> ContextMenuHelper::ownersOf(TODOList* project) const
{
    return project ? m_collaboration.getOwnersForProject(project, {}, {}, {}, false) : QList<User>();
}

QList<User> ContextMenuHelper::collaborators(bool teammates, const QString& leaveOutUsername) const
{
    QList<User> users;
    // A null name leaves nobody out, whereas an empty one that is not null would drop the
    // collaborators without a user name.
    for (const User& user : m_collaboration.getCachedCollaborators())
        if (user.teammate == teammates && (leaveOutUsername.isNull() || user.username != leaveOutUsername))
            users.append(user);
    sortByUsername(users);
    return users;
}

void ContextMenuHelper::buildMenuForInvitingItem(QMenu* menu, TODOItem* item,
                                                 ContextMenuHelperFollowersDelegate* target) const
{
    menu->setTitle(QObject::tr("Invite..."));
    menu->clear();
    menu->setToolTipsVisible(true);
    // Without an item the menu keeps its title but stays empty.
    if (!item)
        return;
    const Choice invite = [target](QAction* entry) { target->contextMenuHelpInviteUser(entry); };
    const QList<User> followers = m_collaboration.getFollowersForItem(item, {}, {}, {}, false);
    // Starting the set with the followers keeps people who already follow the item out of every
    // section below.
    QSet<User> listed(followers.begin(), followers.end());

    TODOList* project = item->list();
    QList<User> owners = ownersOf(project);
    // Owners go by full name and, where the names compare equal, by e-mail: two people called Ann
    // Lee are ordered by their addresses.
    std::stable_sort(owners.begin(), owners.end(), [](const User& a, const User& b) {
        if (const int byName = compareText(a.fullName, b.fullName))
            return byName < 0;
        return compareText(a.email, b.email) < 0;
    });
    if (project && !owners.isEmpty()) {
        addChoice(menu, QObject::tr("Invite all project members"),
                  [target](QAction* entry) { target->contextMenuHelpInviteAllTeam(entry); });
        menu->addSeparator();
    }
    // The signed-in user comes first, outside the sections, and only while not following the item.
    // Joining the set prevents a second entry under the project or the team.
    if (const std::optional<User> me = signedInUser(); me && !followers.contains(*me)) {
        addUserEntry(menu, *me, entryTitle(*me), invite);
        menu->addSeparator();
        listed.insert(*me);
    }
    // Without cached collaborators the menu ends here, and the project's section is left out as
    // well.
    if (m_collaboration.getCachedCollaborators().isEmpty())
        return;
    if (project && !owners.isEmpty())
        buildMenu(menu, QObject::tr("In project '%1'").arg(project->name()), invite, owners, listed);
    buildMenu(menu, QObject::tr("Your team"), invite, collaborators(true), listed);
    buildMenu(menu, QObject::tr("Other users"), invite, collaborators(false), listed);
}

// The menu is not emptied, so a caller that reuses one must clear it first or the entries pile up.
void ContextMenuHelper::buildMenuForUninvitingItem(QMenu* menu, TODOItem* item,
                                                   ContextMenuHelperFollowersDelegate* target) const
{
    menu->setTitle(QObject::tr("Uninvite..."));
    menu->setToolTipsVisible(true);
    if (!item)
        return;
    QList<User> followers = m_collaboration.getFollowersForItem(item, {}, {}, {}, false);
    if (followers.isEmpty())
        return;
    sortByUsername(followers);
    const Choice uninvite = [target](QAction* entry) { target->contextMenuHelpUninviteUser(entry); };
    if (const std::optional<User> me = signedInUser(); me && followers.contains(*me)) {
        addUserEntry(menu, *me, QObject::tr("Unfollow"), uninvite);
        menu->addSeparator();
        // The user already has the Unfollow entry, so the loop below must not list the same person
        // by name.
        followers.removeAll(*me);
    }
    for (const User& follower : followers) {
        // Followers are listed whatever they lack; the entry still needs a title.
        QString title = entryTitle(follower);
        if (title.isEmpty())
            title = follower.username.isEmpty() ? QObject::tr("Unknown user") : follower.username;
        addUserEntry(menu, follower, title, uninvite);
    }
}

void ContextMenuHelper::buildMenuForDelegatingItem(QMenu* menu, TODOItem* item,
                                                   ContextMenuHelperDelegationDelegate* target) const
{
    menu->setTitle(QObject::tr("Assign"));
    menu->clear();
    menu->setToolTipsVisible(true);
    if (!item)
        return;
    const Choice changeOwner = [target](QAction* entry) { target->contextMenuHelperChangeOwner(entry); };
    QSet<User> listed;
    addChoice(menu, QObject::tr("Type Email..."),
              [target](QAction* entry) { target->contextMenuHelperChangeOwnerByEmail(entry); });

    // An empty owner name means the item is unassigned; that one test decides on the Clear Owner
    // entry, the Myself section and who is left out further down.
    const QString owner = item->ownerUsername();
    const bool hasOwner = !owner.isEmpty();
    if (hasOwner) {
        addChoice(menu, QObject::tr("Clear Owner"), [target](QAction* entry) { target->contextMenuHelperClearOwner(entry); });
        menu->addSeparator();
    }
    // The Myself section appears only when the item belongs to someone else. On an unassigned item
    // the signed-in user can still come up in the sections below.
    if (const std::optional<User> me = signedInUser(); me && hasOwner && me->email != owner) {
        addHeader(menu, QObject::tr("Myself"));
        // Unlike entryTitle, this falls back to the e-mail for an empty full name as well as for a
        // null one.
        addUserEntry(menu, *me, me->fullName.isEmpty() ? me->email : me->fullName, changeOwner);
        menu->addSeparator();
        listed.insert(*me);
    }
    if (TODOList* project = item->list()) {
        QList<User> owners = ownersOf(project);
        // With an owner, that person is dropped and the rest sorted by user name; without one the
        // list keeps the order the manager gave.
        if (hasOwner) {
            owners.removeIf([&owner](const User& user) { return user.username == owner; });
            sortByUsername(owners);
        }
        buildMenu(menu, QObject::tr("In '%1'").arg(project->name()), changeOwner, owners, listed);
    }
    // An unassigned item must pass a null name here, not an empty one, so that collaborators
    // filters nobody out.
    const QString leaveOut = hasOwner ? owner : QString();
    buildMenu(menu, QObject::tr("Your team"), changeOwner, collaborators(true, leaveOut), listed);
    buildMenu(menu, QObject::tr("Other users"), changeOwner, collaborators(false, leaveOut), listed);

    // The count includes separators and headers. On an unassigned item, "Type Email..." and a
    // section with one person make 1 + 3 = 4 actions, so the hint is added; a second person makes
    // 5 and it is not. This relies on the menu having been emptied at the start.
    if (menu->actions().size() <= 4) {
        menu->addSeparator();
        addChoice(menu, QObject::tr("Add collaborators to your account..."),
                  [target](QAction* entry) { target->contextMenuHelperShowCollaboratorsManagementPage(entry); });
    }
}

void ContextMenuHelper::buildMenuForInvitingToProject(QMenu* menu, TODOList* project,
                                                      ContextMenuHelperInvitingProjectDelegate* target) const
{
    menu->setTitle(QObject::tr("Share project"));
    menu->setToolTipsVisible(true);
    addChoice(menu, QObject::tr("Type Email..."),
              [target](QAction* entry) { target->contextMenuHelperAddOwnerByEmail(entry); });
    const QList<User> owners = ownersOf(project);
    // The present owners start the set, so nobody is offered a project they already belong to.
    // Without a project the set is empty and all collaborators with an e-mail qualify.
    QSet<User> listed(owners.begin(), owners.end());
    const Choice addOwner = [target](QAction* entry) { target->contextMenuHelperAddOwner(entry); };
    buildMenu(menu, QObject::tr("Your team"), addOwner, collaborators(true), listed);
    buildMenu(menu, QObject::tr("Other users"), addOwner, collaborators(false), listed);
}
