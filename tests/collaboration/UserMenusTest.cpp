/*
 * Checks the menus ContextMenuHelper builds for inviting, uninviting, assigning and sharing, and
 * the followers strip that asks for its menu. The fixture puts users, collaborators, teammates and
 * project members on the test server and loads them into the manager before it makes the helper,
 * so that the builders have people to list. One test turns each built menu into lines of text and
 * compares them whole, order included. Another clicks entries and reads what reached the recording
 * target. The strip is tested by itself with a plain item model.
 */
#include "NotificationFixture.h"
#include "tests/support/PngBytes.h"

#include "collaboration/ContextMenuHelper.h"
#include "collaboration/FollowersCollectionView.h"
#include "tests/shell/WindowMenus.h"

#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QWidgetAction>

namespace {

const QString kCarol = QStringLiteral("carol@example.com");
const QString kDave = QStringLiteral("dave@example.com");
const QString kErin = QStringLiteral("erin@example.com");
const QString kFrank = QStringLiteral("frank@example.com");

// "---" for a separator, "[title]" for a section header, else the entry's title and its e-mail.
QStringList describe(const QMenu& menu)
{
    QStringList lines;
    for (QAction* action : menu.actions()) {
        // The kinds are told apart in this order: separators, widget actions as headers, then
        // entries with data. An entry that stands for no person, such as "Type Email...", has no
        // data and shows by its title alone, so a person's entry without its e-mail would show up
        // as a difference.
        if (action->isSeparator())
            lines.append(QStringLiteral("---"));
        else if (qobject_cast<QWidgetAction*>(action))
            lines.append(QLatin1Char('[') + action->text() + QLatin1Char(']'));
        else if (action->data().isValid())
            lines.append(action->text() + QStringLiteral(" <") + action->data().toString() + QLatin1Char('>'));
        else
            lines.append(action->text());
    }
    return lines;
}

// Records every choice a menu hands to its target.
class RecordingTarget : public ContextMenuHelperFollowersDelegate,
                        public ContextMenuHelperDelegationDelegate,
                        public ContextMenuHelperInvitingProjectDelegate
{
public:
    // One object serves all three delegate interfaces, so the same target can be passed to every
    // builder. The labels all differ, so a choice that reaches the wrong method shows in the list.
    void contextMenuHelpInviteUser(QAction* entry) override { record("invite", entry); }
    void contextMenuHelpInviteAllTeam(QAction* entry) override { record("invite all", entry); }
    void contextMenuHelpUninviteUser(QAction* entry) override { record("uninvite", entry); }
    void contextMenuHelperChangeOwnerByEmail(QAction* entry) override { record("owner by email", entry); }
    void contextMenuHelperChangeOwner(QAction* entry) override { record("owner", entry); }
    void contextMenuHelperClearOwner(QAction* entry) override { record("clear owner", entry); }
    void contextMenuHelperShowCollaboratorsManagementPage(QAction* entry) override { record("manage", entry); }
    void contextMenuHelperAddOwnerByEmail(QAction* entry) override { record("add by email", entry); }
    void contextMenuHelperAddOwner(QAction* entry) override { record("add", entry); }
    void contextMenuHelperConvertToTeamProject(QAction* entry) override { record("convert", entry); }

    QStringList choices;

private:
    void record(const char* what, QAction* entry)
    {
        // An entry without data leaves the label followed by a single space, as in "invite all ".
        choices.append(QString::fromLatin1(what) + QLatin1Char(' ') + entry->data().toString());
    }
};

// Ann (signed in, "Ann Lee") works with Bob, Carol and Frank (her team) and Dave; the project Home
// has Ann, Bob and Erin as members.
class UserMenusTest : public NotificationFixture
{
protected:
    void SetUp() override
    {
        NotificationFixture::SetUp();
        server.setUser({{"email", kMe}, {"full_name", "Ann Lee"}});
        server.setUser({{"email", kCarol}, {"full_name", "Carol Jones"}});
        server.setUser({{"email", kDave}, {"full_name", "Dave Brown"}});
        server.setUser({{"email", kErin}, {"full_name", "Erin White"}});
        // No full name is set for this user, so the menus show the e-mail as the title as well.
        server.setUser({{"email", kFrank}});
        // These lists decide the menu sections: kDave is a collaborator but no teammate and ends
        // up under "Other users", while kErin belongs to Home but is no collaborator, and so is
        // offered only among the members of Home.
        server.collaboration().collaborators.insert(kMe, {kBob, kCarol, kDave, kFrank});
        server.collaboration().teammates.insert(kMe, {kBob, kCarol, kFrank});
        server.collaboration().owners.insert(2001, {kMe, kBob, kErin});
        server.collaboration().owners.insert(2002, {kMe, kDave});
        server.collaboration().avatars.insert(kMe, testsupport::pngOf(Qt::green));
        server.collaboration().avatars.insert(kBob, testsupport::pngOf(Qt::red));
        bool reloaded = false;
        account->reloadMe([&](const User&) { reloaded = true; }, {});
        ASSERT_TRUE(testsupport::waitUntil([&] { return reloaded; }));
        User::setAvatarIconSource([this](const QString& email, bool small) { return avatars->avatarIcon(email, small); });

        server.projects().seed({{"idd", 2001}, {"name", "Home"}});
        server.projects().seed({{"idd", 2002}, {"name", "Garden"}});
        home = storedProject(QStringLiteral("Home"), 2001);
        garden = storedProject(QStringLiteral("Garden"), 2002);
        bool loaded = false;
        // The collaborators are fetched and waited for here because the menus are built at once
        // from what the manager already holds. A manager that never fetched them gives menus
        // without any sections of people, as withoutCollaborators shows.
        collaboration->getCollaborators([&](const QList<User>&) { loaded = true; }, {}, true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return loaded; }));
        for (TODOList* project : {home, garden})
            loadOwners(*collaboration, project);
        menu = std::make_unique<ContextMenuHelper>(*collaboration, *account);
    }

    void TearDown() override
    {
        // The icon source is set for the whole User class and its lambda captures this fixture. It
        // is taken away before the base tears down, so that nothing can call into a fixture that
        // is gone.
        User::setAvatarIconSource({});
        NotificationFixture::TearDown();
    }

    // Takes the manager as an argument so that a test can load a second one. On a timeout
    // ASSERT_TRUE leaves only this function; the caller goes on.
    static void loadOwners(CollaborationManager& manager, TODOList* project)
    {
        bool loaded = false;
        manager.getOwnersForProject(project, {}, [&](const QList<User>&) { loaded = true; }, {}, true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return loaded; }));
    }

    // An item of Home (or of the inbox) owned by `owner`, with these followers on the server, loaded.
    TODOItem* item(qint64 serverID, const QString& owner, const QStringList& followers, TODOList* project)
    {
        server.items().seed({{"id", serverID}, {"name", QStringLiteral("item %1").arg(serverID)}});
        server.collaboration().followers.insert(serverID, followers);
        TODOItem* stored = storedItem(project, QStringLiteral("item %1").arg(serverID), serverID);
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { stored->setOwnerUsername(owner); });
        if (!followers.isEmpty()) {
            bool loaded = false;
            collaboration->getFollowersForItem(stored, {}, [&](const QList<User>&) { loaded = true; }, {}, true);
            // EXPECT and not ASSERT, because ASSERT needs a function that returns nothing.
            EXPECT_TRUE(testsupport::waitUntil([&] { return loaded; }));
        }
        return stored;
    }

    TODOList* home = nullptr;
    TODOList* garden = nullptr;
    std::unique_ptr<ContextMenuHelper> menu;
    RecordingTarget target;
};

TEST_F(UserMenusTest, EachMenuListsEveryPersonOnceInTheOrderOfItsSections)
{
    TODOItem* followedByCarol = item(1001, kMe, {kCarol}, home);
    // The followers are seeded as kMe, kCarol, kBob, but the uninvite menu has kBob before kCarol,
    // which shows the sorting.
    TODOItem* followedByThree = item(1002, kMe, {kMe, kCarol, kBob}, home);
    TODOItem* unfollowed = item(1003, kMe, {}, home);
    TODOItem* bobs = item(1004, kBob, {}, home);
    // With no owner there is nothing to clear and no "[Myself]" section: the signed-in user is
    // listed among the project's members instead.
    TODOItem* ownerless = item(1005, QString(), {}, home);
    TODOItem* inbox = item(1006, QString(), {}, nullptr);
    CollaborationManager empty(*rest, *account, time.timing());
    // This manager knows the members of Home but has fetched no collaborators. The invite menu
    // expected from it has no member section, so cached members alone are not enough.
    loadOwners(empty, home);
    const ContextMenuHelper withoutCollaborators(empty, *account);

    struct Case
    {
        const char* name;
        std::function<void(QMenu&)> build;
        QString title;
        QStringList expected;
    };
    // The first case, traced: kCarol already follows the item and is dropped. kBob is both a
    // member of Home and a teammate and is listed under the project only, which leaves kFrank
    // alone under "[Your team]". kDave, who is in neither list, comes last. The two separators in
    // a row are expected: the signed-in user's block closes with one, as the case without
    // collaborators shows, and the next section opens with another.
    const QList<Case> cases{
        {"invite: followers never, then me, members, team, others",
         [&](QMenu& m) { menu->buildMenuForInvitingItem(&m, followedByCarol, &target); }, "Invite...",
         {"Invite all project members", "---", "Ann Lee <ann@example.com>", "---", "---", "[In project 'Home']",
          "Bob Smith <bob@example.com>", "Erin White <erin@example.com>", "---", "[Your team]",
          "frank@example.com <frank@example.com>", "---", "[Other users]", "Dave Brown <dave@example.com>"}},
        {"invite without cached collaborators: no member section",
         [&](QMenu& m) { withoutCollaborators.buildMenuForInvitingItem(&m, followedByCarol, &target); }, "Invite...",
         {"Invite all project members", "---", "Ann Lee <ann@example.com>", "---"}},
        {"uninvite: unfollow for me, then the others by user name",
         [&](QMenu& m) { menu->buildMenuForUninvitingItem(&m, followedByThree, &target); }, "Uninvite...",
         {"Unfollow <ann@example.com>", "---", "Bob Smith <bob@example.com>", "Carol Jones <carol@example.com>"}},
        {"uninvite without followers stays empty",
         [&](QMenu& m) { menu->buildMenuForUninvitingItem(&m, unfollowed, &target); }, "Uninvite...", {}},
        {"assign an item of somebody else: myself, members, team, others, never the owner",
         [&](QMenu& m) { menu->buildMenuForDelegatingItem(&m, bobs, &target); }, "Assign",
         {"Type Email...", "Clear Owner", "---", "[Myself]", "Ann Lee <ann@example.com>", "---", "---", "[In 'Home']",
          "Erin White <erin@example.com>", "---", "[Your team]", "Carol Jones <carol@example.com>",
          "frank@example.com <frank@example.com>", "---", "[Other users]", "Dave Brown <dave@example.com>"}},
        {"assign my own item: no myself, and I am left out",
         [&](QMenu& m) { menu->buildMenuForDelegatingItem(&m, followedByCarol, &target); }, "Assign",
         {"Type Email...", "Clear Owner", "---", "---", "[In 'Home']", "Bob Smith <bob@example.com>",
          "Erin White <erin@example.com>", "---", "[Your team]", "Carol Jones <carol@example.com>",
          "frank@example.com <frank@example.com>", "---", "[Other users]", "Dave Brown <dave@example.com>"}},
        {"assign an item without owner: members in the manager's order",
         [&](QMenu& m) { menu->buildMenuForDelegatingItem(&m, ownerless, &target); }, "Assign",
         {"Type Email...", "---", "[In 'Home']", "Ann Lee <ann@example.com>", "Bob Smith <bob@example.com>",
          "Erin White <erin@example.com>", "---", "[Your team]", "Carol Jones <carol@example.com>",
          "frank@example.com <frank@example.com>", "---", "[Other users]", "Dave Brown <dave@example.com>"}},
        {"assign with nobody to offer",
         [&](QMenu& m) { withoutCollaborators.buildMenuForDelegatingItem(&m, inbox, &target); }, "Assign",
         {"Type Email...", "---", "Add collaborators to your account..."}},
        {"share: members are never offered",
         [&](QMenu& m) { menu->buildMenuForInvitingToProject(&m, home, &target); }, "Share project",
         {"Type Email...", "---", "[Your team]", "Carol Jones <carol@example.com>",
          "frank@example.com <frank@example.com>", "---", "[Other users]", "Dave Brown <dave@example.com>"}},
        {"share: a section of listed people has no separator or header",
         [&](QMenu& m) { menu->buildMenuForInvitingToProject(&m, garden, &target); }, "Share project",
         {"Type Email...", "---", "[Your team]", "Bob Smith <bob@example.com>", "Carol Jones <carol@example.com>",
          "frank@example.com <frank@example.com>"}},
    };
    for (const Case& test : cases) {
        QMenu built;
        // Without an entry from before, a builder that empties the menu and one that appends to it
        // would give the same result.
        built.addAction(QStringLiteral("left from before"));
        test.build(built);
        QStringList expected = test.expected;
        // These two append to what the menu holds; the others empty it first.
        if (test.title == QLatin1String("Uninvite...") || test.title == QLatin1String("Share project"))
            expected.prepend(QStringLiteral("left from before"));
        // The title is set even if no entry is added, as for the item without followers.
        EXPECT_EQ(built.title(), test.title) << test.name;
        EXPECT_EQ(describe(built), expected) << test.name;
    }
}

TEST_F(UserMenusTest, EntriesShowTheAvatarAndHandTheChosenPersonToTheTarget)
{
    // The avatars are fetched before the menu is built, so that its entries can show the
    // downloaded pictures.
    for (const QString& email : {kMe, kBob}) {
        avatars->avatarForEmail(email);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !avatars->isDownloading(email); }));
    }
    TODOItem* bobs = item(1004, kBob, {}, home);
    QMenu invite;
    menu->buildMenuForInvitingItem(&invite, bobs, &target);
    // Keyed by e-mail where an entry has one, else by title. Separators have neither and share one
    // empty key, which nothing here looks up.
    QHash<QString, QAction*> entries;
    for (QAction* action : invite.actions())
        entries.insert(action->data().isValid() ? action->data().toString() : action->text(), action);

    const auto colourOf = [](QAction* action) { return action->icon().pixmap(40, 40).toImage().pixelColor(20, 20); };
    // value() gives null for an absent key and colourOf dereferences it, so both entries must be
    // there first.
    ASSERT_TRUE(entries.contains(kMe) && entries.contains(kBob));
    EXPECT_EQ(colourOf(entries.value(kMe)), QColor(Qt::green));
    EXPECT_EQ(colourOf(entries.value(kBob)), QColor(Qt::red));
    EXPECT_EQ(entries.value(kErin)->toolTip(), kErin);
    EXPECT_TRUE(entries.value(QStringLiteral("Invite all project members"))->shortcut().isEmpty());
    for (QAction* action : invite.actions()) {
        if (qobject_cast<QWidgetAction*>(action)) {
            EXPECT_FALSE(action->isEnabled()) << "headers are no choice";
        }
    }
    shelltest::clickMenuEntry(invite, entries.value(kErin));
    shelltest::clickMenuEntry(invite, entries.value(QStringLiteral("Invite all project members")));

    QMenu assign;
    menu->buildMenuForDelegatingItem(&assign, bobs, &target);
    for (QAction* action : assign.actions())
        if (action->text() == QLatin1String("Type Email...") || action->data() == kDave)
            shelltest::clickMenuEntry(assign, action);
    // The choices come in click order, which in the assign menu is the order of its entries: "Type
    // Email..." stands above the people. For an item that has an owner, both clicks reach the
    // owner methods and not the add ones.
    EXPECT_EQ(target.choices,
              (QStringList{"invite erin@example.com", "invite all ", "owner by email ", "owner dave@example.com"}));
}

TEST_F(UserMenusTest, AnyClickOnTheFollowersStripAsksForTheMenuAndSelects)
{
    QStandardItemModel followers;
    followers.appendRow(new QStandardItem(QStringLiteral("Bob")));
    followers.appendRow(new QStandardItem(QStringLiteral("Carol")));
    FollowersCollectionView strip;
    strip.setModel(&followers);
    strip.resize(300, 80);
    strip.show();
    QSignalSpy asked(&strip, &FollowersCollectionView::showFollowersMenu);

    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
    // strip itself. Row 1 is clicked first and then row 0, so the second click has to move the
    // selection.
    QTest::mouseClick(strip.viewport(), Qt::RightButton, {}, strip.visualRect(followers.index(1, 0)).center());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(strip.currentIndex().row(), 1);
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, strip.visualRect(followers.index(0, 0)).center());
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(strip.currentIndex().row(), 0);
    // The Return key asks for the menu as well. It is sent to the view, not to the viewport.
    QTest::keyClick(&strip, Qt::Key_Return);
    EXPECT_EQ(asked.size(), 3);
}

} // namespace
