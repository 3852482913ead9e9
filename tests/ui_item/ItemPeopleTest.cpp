// The owner's avatar and the followers strip of the item panel against the fake server's people:
// the owner border, assigning (by menu, by e-mail, to nobody) with the invitation question, and
// following, inviting and uninviting followers.
#include "../sync/SyncFixture.h"
#include "DatePrinting.h"
#include "tests/shell/WindowMenus.h"
#include "tests/support/TestSupport.h"

#include "collaboration/AvatarManager.h"
#include "collaboration/CollaborationManager.h"
#include "model/OnboardingAnnouncement.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/AlertDialog.h"
#include "support/ManualScheduler.h"
#include "support/ScriptedAlertPresenter.h"
#include "ui/item/ItemFollowersController.h"
#include "ui/item/ItemOwnerController.h"
#include "ui/item/ItemPeopleMenus.h"
#include "ui/item/UserMenuPeopleMenus.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These three exist as users on the fake server beside the account's own kEmail. SetUp makes Bob
// and Carol members of the project and leaves Dave outside.
const QString kBob = QStringLiteral("bob@example.com");
const QString kCarol = QStringLiteral("carol@example.com");
const QString kDave = QStringLiteral("dave@example.com");

// People menus as the collaboration layer builds them, from a fixed list of people.
class FakePeopleMenus : public ItemPeopleMenus
{
public:
    // Clears the menu first, so whatever the owner controller wants above these entries has to be
    // inserted after this call. "Type Email..." comes first, and the tests rely on that to see
    // that no invite header was added.
    void buildMenuForDelegatingItem(QMenu* menu, TODOItem*, const DelegationChoices& choices) override
    {
        menu->clear();
        menu->addAction(QStringLiteral("Type Email..."), choices.changeOwnerByEmail);
        menu->addAction(QStringLiteral("Clear Owner"), choices.clearOwner);
        for (const QString& email : people)
            menu->addAction(email, [choices, email] { choices.changeOwner(email); });
    }
    // The lambdas copy the choices, so an entry still works when the caller's structure is gone by
    // the time it is clicked.
    void buildMenuForInvitingItem(QMenu* menu, TODOItem*, const FollowerChoices& choices) override
    {
        menu->clear();
        for (const QString& email : people)
            menu->addAction(email, [choices, email] { choices.inviteUser(email); });
        menu->addAction(QStringLiteral("Invite all"), choices.inviteAllTeam);
    }
    // Adds nothing for an item without followers, which leaves it to the followers controller to
    // put something in the empty menu.
    void buildMenuForUninvitingItem(QMenu* menu, TODOItem* item, const FollowerChoices& choices) override
    {
        for (const QVariant& follower : item->followers()) {
            const QString email = follower.value<User>().email;
            menu->addAction(email, [choices, email] { choices.uninviteUser(email); });
        }
    }
    // Tests replace this list when they need someone else on offer, such as Dave, who is no
    // member.
    QStringList people{kBob, kCarol};
};

class ItemPeopleTest : public SyncFixture
{
protected:
    // Signs in and loads the account before creating the managers that depend on it, then puts
    // both controllers into one visible window over the same list, so a single selection drives
    // the two of them.
    void SetUp() override
    {
        SyncFixture::SetUp();
        goOnline();
        for (const QString& email : {kBob, kCarol, kDave})
            server.setUser({{"email", email}, {"full_name", email.section(QLatin1Char('@'), 0, 0)}});
        bool loaded = false;
        // Success and failure both end the wait, so a failed request does not hold the test until
        // the timeout.
        account->reloadMe([&](const User&) { loaded = true; }, [&](const std::optional<SyncError>&) { loaded = true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return loaded; }));
        project = addProject();
        server.collaboration().owners.insert(kProjectID, {kEmail, kBob, kCarol});
        collaboration = std::make_unique<CollaborationManager>(*rest, *account, Timing(clock, scheduler));
        avatars = std::make_unique<AvatarManager>(*rest, *account, Timing(clock, scheduler));
        defaults = std::make_unique<UserDefaults>(folder.file(QStringLiteral("defaults.ini")));

        ItemOwnerController::Hooks hooks;
        hooks.inviteUserEmailToProject = [this](const QString& email, TODOList*) { invited.append(email); };
        // Counts the refreshes the owner controller asks for, which the assigning test compares
        // with the number of assignments.
        hooks.refreshFollowers = [this] { ++followerRefreshes; };
        owner = new ItemOwnerController(*collaboration, *avatars, *account, *rest, alerts, *defaults, menus,
                                        Timing(clock, scheduler), hooks, &window);
        followers = new ItemFollowersController(*collaboration, *account, alerts, menus, Timing(clock, scheduler), &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(owner);
        layout->addWidget(followers);
        owner->setRepresentedObject(&list);
        followers->setRepresentedObject(&list);
        window.resize(360, 160);
        window.show();
        QApplication::setActiveWindow(&window);
        // The tests open popups and type into fields, and both need a window that is really
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The controllers are children of the window but use avatars and collaboration by reference,
    // so they are deleted by hand before those two. Deleting a child also removes it from its
    // parent, so the window does not delete it a second time.
    void TearDown() override
    {
        // A test that stopped early can leave its menu open, and that menu would still refer to
        // the controllers deleted below.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        delete owner;
        delete followers;
        avatars.reset();
        collaboration.reset();
        SyncFixture::TearDown();
    }

    // Creates the item on the fake server first and then pulls it, so it has a server ID that
    // requests about followers can use. It also joins the list, because a test selects its items
    // from there.
    TODOItem* syncedItem(const QString& name, const QString& ownerEmail)
    {
        QJsonObject json = serverItem(kProjectID, name);
        json.insert(QStringLiteral("owner_username"), ownerEmail);
        TODOItem* item = pullItem(server.items().seed(json).value("id").toInteger());
        list.addObject(item);
        return item;
    }

    // Fetches the project's members and then its pending invitations. The border and the invite
    // header tell members, invited people and outsiders apart by these two, so tests about them
    // call this first. Each wait also ends on an error.
    void loadOwners()
    {
        bool done = false;
        collaboration->getOwnersForProject(project, {}, [&](const QList<User>&) { done = true; },
                                           [&](const std::optional<SyncError>&) { done = true; }, true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
        bool requests = false;
        collaboration->getSharingRequestsForProject(project, {}, [&](const QList<SharingRequest>&) { requests = true; },
                                                    [&](const std::optional<SyncError>&) { requests = true; }, true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return requests; }));
    }

    // Waits because a menu may open only after the event loop has run. The check is an EXPECT
    // since ASSERT cannot be used in a function that returns a value.
    static QMenu* poppedMenu()
    {
        EXPECT_TRUE(testsupport::waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // Separators have no text, so they are written as "-" to make their place in the menu visible
    // to a comparison.
    static QStringList entries(QMenu* menu)
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }

    // Takes the first entry with exactly this text. When there is none the test is marked as
    // failed and nothing is clicked.
    static void choose(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                shelltest::clickMenuEntry(*menu, action);
                return;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }

    int requests(const QByteArray& method, const QString& path) const { return server.requestLog().count(method, path); }

    TODOList* project = nullptr;
    ManualScheduler scheduler;
    std::unique_ptr<CollaborationManager> collaboration;
    std::unique_ptr<AvatarManager> avatars;
    std::unique_ptr<UserDefaults> defaults;
    ScriptedAlertPresenter alerts;
    FakePeopleMenus menus;
    ArrayController list;
    QWidget window;
    // Owned by the window as children, yet deleted in TearDown, which has to happen before the
    // managers go.
    ItemOwnerController* owner = nullptr;
    ItemFollowersController* followers = nullptr;
    QStringList invited;
    int followerRefreshes = 0;
};

TEST_F(ItemPeopleTest, TheBorderTellsWhetherTheOwnerIsAMemberOfTheProject)
{
    server.sharingRequests().seed({{"project", project->getResourceURI()}, {"target_username", kDave},
                                   {"target_user", "/api/v1/user/9/"}, {"status", "init"}});
    loadOwners();
    struct Case
    {
        const char* name;
        QString owner;
        QColor border;
        QString tooltip;
    };
    // A default QColor is invalid and stands for no border, which both a member and an unassigned
    // item get. Orange marks the invited owner and red the one outside.
    const QList<Case> cases{
        {"a member", kBob, QColor(), kBob},
        {"nobody", QString(), QColor(), QStringLiteral("Click to assign item")},
        {"invited", kDave, Utils::systemOrangeColor(), kDave + QStringLiteral(" not in this project but already invited")},
        {"outside", QStringLiteral("eve@example.com"), Utils::systemRedColor(),
         QStringLiteral("eve@example.com was not invited to this project. Click to invite")},
    };
    TODOItem* item = syncedItem(QStringLiteral("Plan"), kBob);
    list.setSelectedObjects({item});
    for (const Case& c : cases) {
        item->setOwnerUsername(c.owner);
        // Called directly after the owner is set, so the check does not depend on when the
        // controller would redraw by itself.
        owner->drawOwnerBorder(item);
        EXPECT_EQ(owner->ownerBorderColor(), c.border) << c.name;
        EXPECT_EQ(owner->avatarImageView()->toolTip(), c.tooltip) << c.name;
    }
    // Saves a picture of the window as the last case left it, with the outside owner. The result
    // of saving is not checked, so a failure here does not fail the test.
    QDir().mkpath(testsupport::artifactsDirectory());
    window.grab().save(testsupport::artifactsDirectory() + QStringLiteral("/item-owner-and-followers.png"));
}

TEST_F(ItemPeopleTest, AssigningToANonMemberAsksOnlyWhenTheFetchedOwnersLackThem)
{
    TODOItem* first = syncedItem(QStringLiteral("Plan"), kEmail);
    TODOItem* second = syncedItem(QStringLiteral("Book"), kEmail);
    list.setSelectedObjects({first, second});
    menus.people = {kBob, kDave};
    // Takes Carol off the server's list, so both she and Dave are outside when the owners are next
    // fetched.
    server.collaboration().owners.insert(kProjectID, {kEmail, kBob});

    // Not asked for: assigned silently.
    QTest::mouseClick(owner->avatarImageView(), Qt::LeftButton);
    choose(poppedMenu(), kDave);
    // The assignment is made at once for both selected items and does not wait for the owners to
    // arrive.
    EXPECT_EQ(first->ownerUsername(), kDave);
    EXPECT_EQ(second->ownerUsername(), kDave);
    // Waiting until the request was sent and none is in flight gives the missing question a
    // meaning: the answer was there, and still nothing was asked.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return requests("GET", "project/2001/owners/*") == 1 && rest->manager().requestsInFlight() == 0;
    }, std::chrono::seconds(20))) << "the project's owners never arrived";
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_TRUE(alerts.shown.isEmpty());
    // The refresh of the followers runs through the scheduler, so it needs time to pass. One
    // assignment gives one refresh, even with two items selected.
    scheduler.advance(std::chrono::seconds(5));
    EXPECT_EQ(followerRefreshes, 1);

    // Asked for: the question comes once the fetched owners lack the person.
    defaults->setValue(ItemOwnerController::kAskToInviteKey, true);
    // Moves past the age at which the fetched owners still count as fresh, so the next assignment
    // has to fetch them again.
    clock.advanceSeconds(61);
    owner->contextMenuHelperChangeOwner(kCarol);
    EXPECT_TRUE(alerts.shown.isEmpty()) << "not before the owners arrive";
    ASSERT_TRUE(testsupport::waitUntil([&] { return !alerts.shown.isEmpty(); }));
    EXPECT_EQ(alerts.messages(), QStringList{"Invite to project?"});
    EXPECT_EQ(alerts.shown.first().informativeText,
              QStringLiteral("This item was assigned to carol@example.com, who is not a member of this project, so they "
                             "can only interact with the item via email. Would you like to invite carol@example.com to "
                             "project 'Home' with full access?"));
    // No answer was scripted for this question, and the presenter's default one leads to the
    // invitation.
    EXPECT_EQ(invited, QStringList{kCarol});

    // A member of the fresh cache: no request, no question.
    const int fetches = requests("GET", "project/2001/owners/*");
    // No time has passed since the last fetch, and Bob is among the owners it brought, so the
    // cache alone settles the matter.
    owner->contextMenuHelperChangeOwner(kBob);
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(requests("GET", "project/2001/owners/*"), fetches);
    EXPECT_EQ(alerts.shown.size(), 1);

    // "No, don't ask again" stores the answer.
    server.collaboration().owners.insert(kProjectID, {kEmail});
    // The list just changed on the server is seen only after a new fetch, so the cached one has to
    // grow old first.
    clock.advanceSeconds(61);
    alerts.answers = {AlertPresenter::kSecondButton};
    owner->contextMenuHelperChangeOwner(kDave);
    // The first question is still recorded, so the second makes two.
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.shown.size() == 2; }));
    // With the stored value back at false, a later assignment is silent again, as in the first
    // part of this test.
    EXPECT_FALSE(defaults->boolValue(ItemOwnerController::kAskToInviteKey));
}

TEST_F(ItemPeopleTest, TheInviteHeaderNeedsOneItemWhoseOwnerIsOutsideAndNotInvited)
{
    loadOwners();
    TODOItem* item = syncedItem(QStringLiteral("Plan"), QStringLiteral("eve@example.com"));
    list.setSelectedObjects({item});
    QObject observer;
    QStringList steps;
    NotificationCenter::defaultCenter().addObserver(&observer, kOnboardingStepAccomplished,
                                                    [&](const Notification& notice) {
                                                        steps += notice.userInfo.value("uniquesID").toStringList();
                                                    });
    owner->showMenuWithAllCollaborators(owner->avatarImageView());
    QMenu* menu = poppedMenu();
    // The header lies between two separators at positions 1 to 3. It has to be added after the
    // shared entries were built, because building them clears the menu.
    EXPECT_EQ(entries(menu).mid(1, 3), (QStringList{"-", "Invite 'eve@example.com'", "-"}));
    // Opening the menu is enough to report the step; no entry has been chosen yet.
    EXPECT_EQ(steps, QStringList{"550"});
    choose(menu, QStringLiteral("Invite 'eve@example.com'"));
    EXPECT_EQ(invited, QStringList{"eve@example.com"});

    // Bob is a member and kEmail is the account itself. Neither needs an invitation, so the menu
    // starts directly with its usual first entry.
    for (const QString& ownerEmail : {kBob, kEmail}) {
        item->setOwnerUsername(ownerEmail);
        owner->showMenuWithAllCollaborators(owner->avatarImageView());
        menu = poppedMenu();
        EXPECT_EQ(entries(menu).first(), QStringLiteral("Type Email...")) << ownerEmail.toStdString();
        // Closed before the next one opens, so poppedMenu cannot return this menu again.
        menu->close();
    }
    TODOItem* other = syncedItem(QStringLiteral("Other"), QStringLiteral("eve@example.com"));
    item->setOwnerUsername(QStringLiteral("eve@example.com"));
    // Both items belong to the same outside person, so only the size of the selection can be the
    // reason for the missing header.
    list.setSelectedObjects({item, other});
    owner->showMenuWithAllCollaborators(owner->avatarImageView());
    menu = poppedMenu();
    EXPECT_EQ(entries(menu).first(), QStringLiteral("Type Email...")) << "two items: no header";
    menu->close();
}

TEST_F(ItemPeopleTest, AssigningByEmailWaitsForAValidAddress)
{
    TODOItem* item = syncedItem(QStringLiteral("Plan"), kBob);
    list.setSelectedObjects({item});
    // Returns while the sheet is still open, which lets the test type into it and press its
    // buttons.
    owner->contextMenuHelperChangeOwnerByEmail();
    AlertDialog* sheet = owner->emailAlert();
    ASSERT_TRUE(sheet && sheet->isVisible());
    QLineEdit* field = sheet->accessoryField();
    QPushButton* ok = sheet->button(0);
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(field, QStringLiteral("frank@"));
    EXPECT_FALSE(ok->isEnabled());
    // Typing holds the item under the name of this field, and leaving the sheet has to let go of
    // it, as checked after "Cancel".
    EXPECT_EQ(rest->editingComponentName(), ItemTextEditSession::kOwnerEmailComponent);
    QTest::keyClicks(field, QStringLiteral("example.com"));
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseClick(sheet->button(1), Qt::LeftButton); // "Cancel"
    EXPECT_EQ(item->ownerUsername(), kBob);
    EXPECT_FALSE(rest->hasObjectsBeingEditing());

    owner->contextMenuHelperChangeOwnerByEmail();
    // The field found in the first sheet is used again, so the sheet is reused and must be
    // emptied: the address typed before "Cancel" may not come back.
    EXPECT_EQ(field->text(), QString());
    QTest::keyClicks(field, QStringLiteral("frank@example.com"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(item->ownerUsername(), QStringLiteral("frank@example.com"));

    // Clearing asks first, and the first button confirms it.
    alerts.answers = {AlertPresenter::kFirstButton};
    owner->contextMenuHelperClearOwner();
    EXPECT_EQ(alerts.messages(), QStringList{"Clear Item Owner?"});
    EXPECT_EQ(item->ownerUsername(), QString());
}

TEST_F(ItemPeopleTest, FollowingAndInvitingGoThroughTheServerAndFillTheStrip)
{
    server.collaboration().followers.insert(0, {});
    TODOItem* item = syncedItem(QStringLiteral("Plan"), kEmail);
    // Followers are stored under the server ID, which exists only once the item was created. The
    // account is one of the two, so the button must offer "Unfollow".
    server.collaboration().followers.insert(item->serverID(), {kEmail, kBob});
    list.setSelectedObjects({item});
    followers->loadItem(item);
    ASSERT_TRUE(testsupport::waitUntil([&] { return followers->followers().size() == 2; }));
    EXPECT_FALSE(followers->performingAction());
    EXPECT_EQ(followers->followUnfollowButton()->text(), QStringLiteral("Unfollow"));
    EXPECT_EQ(followers->followUnfollowButton()->toolTip(), QStringLiteral("Stop receiving notifications about this item."));

    QTest::mouseClick(followers->followUnfollowButton(), Qt::LeftButton);
    // The flag is set with the click and falls only when the server has answered, which is the
    // state checked a few lines below.
    EXPECT_TRUE(followers->performingAction());
    ASSERT_TRUE(testsupport::waitUntil([&] { return followers->followers().size() == 1; }));
    EXPECT_EQ(followers->followers().first().email, kBob);
    EXPECT_EQ(followers->followUnfollowButton()->text(), QStringLiteral("Follow"));
    EXPECT_FALSE(followers->performingAction());
    EXPECT_EQ(requests("GET", QStringLiteral("item/%1/unfollow/*").arg(item->serverID())), 1);

    // Invite every member of the project: one a second.
    loadOwners();
    alerts.answers = {AlertPresenter::kSecondButton};
    followers->contextMenuHelpInviteAllTeam();
    EXPECT_EQ(alerts.messages(), QStringList{"Invite all project members?"});
    const QString invitePath = QStringLiteral("item/%1/invite/*").arg(item->serverID());
    // The project has three members, so three requests are expected. The first is due at once,
    // hence the advance by 0, and the others follow after one second each: 1, 2 and 3 requests
    // after 0, 1 and 2 seconds.
    for (int second = 1; second <= 3; ++second) {
        scheduler.advance(std::chrono::seconds(second == 1 ? 0 : 1));
        ASSERT_TRUE(testsupport::waitUntil([&] { return requests("GET", invitePath) == second; })) << second;
        // Gives a request sent too early the time to appear in the log, so the count below would
        // catch it.
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
        EXPECT_EQ(requests("GET", invitePath), second) << "one each second";
    }
}

TEST_F(ItemPeopleTest, TheFollowersMenusOfferWhatTheItemHas)
{
    TODOItem* item = syncedItem(QStringLiteral("Plan"), kEmail);
    list.setSelectedObjects({item});
    QTest::mouseClick(followers->uninviteFollowerButton(), Qt::LeftButton);
    QMenu* menu = poppedMenu();
    // The fake menus added nothing, so the controller fills the empty menu with one disabled line
    // and does not pop up a menu with no entries.
    EXPECT_EQ(entries(menu), QStringList{"Not Followers"});
    EXPECT_FALSE(menu->actions().first()->isEnabled());
    menu->close();

    // Without followers the strip's menu is the invite menu itself.
    QTest::mouseClick(followers->followersCollectionView()->viewport(), Qt::LeftButton);
    menu = poppedMenu();
    // The entries come straight from the fake's list, with no "Invite..." level in between.
    EXPECT_EQ(entries(menu), (QStringList{kBob, kCarol, "Invite all"}));
    choose(menu, kCarol);
    // The choice goes to the server and comes back as a follower, which is what changes the menu
    // opened next.
    ASSERT_TRUE(testsupport::waitUntil([&] { return followers->followers().size() == 1; }));

    followers->showFollowersMenu(followers->followersCollectionView());
    menu = poppedMenu();
    EXPECT_EQ(entries(menu), (QStringList{"Invite...", "Uninvite..."}));
    menu->close();
}

} // namespace

namespace {

// Finds an entry by the e-mail stored in its data, so the tests do not depend on how the menu
// words a person's name. Gives null when nobody has this address.
QAction* entryWithData(QMenu& menu, const QString& email)
{
    for (QAction* action : menu.actions())
        if (action->data().toString() == email)
            return action;
    return nullptr;
}

// The panel's menus in the program are collaboration's user menus; each choice reaches the panel
// with the chosen person's e-mail, also after the menu was built again.
TEST_F(ItemPeopleTest, TheUserMenusCarryEachChoiceWithItsEmail)
{
    // The menus list the project's people, so the members have to be fetched before a menu is
    // built.
    loadOwners();
    TODOItem* item = syncedItem(QStringLiteral("Plan"), kEmail);
    UserMenuPeopleMenus people(*collaboration, *account);
    QStringList chosen;
    ItemPeopleMenus::FollowerChoices followerChoices;
    followerChoices.inviteUser = [&](const QString& email) { chosen.append(QStringLiteral("invite ") + email); };
    followerChoices.inviteAllTeam = [&] { chosen.append(QStringLiteral("invite all")); };
    QMenu invite;
    people.buildMenuForInvitingItem(&invite, item, followerChoices);
    // Built twice on purpose: the second build must replace the first, with no doubled entries and
    // no choice reported twice.
    people.buildMenuForInvitingItem(&invite, item, followerChoices);
    shelltest::clickMenuEntry(invite, entryWithData(invite, kEmail));
    shelltest::clickMenuEntry(invite, invite.actions().first()); // "Invite all project members"
    // Comparing the whole list shows that each click reported exactly one choice, in the order of
    // the clicks.
    EXPECT_EQ(chosen, (QStringList{"invite " + kEmail, "invite all"}));

    ItemPeopleMenus::DelegationChoices delegation;
    // Only this choice is set, since the test clicks no other entry of the assign menu.
    delegation.changeOwner = [&](const QString& email) { chosen.append(QStringLiteral("owner ") + email); };
    QMenu assign;
    people.buildMenuForDelegatingItem(&assign, item, delegation);
    shelltest::clickMenuEntry(assign, entryWithData(assign, kBob));
    EXPECT_EQ(chosen.last(), "owner " + kBob);
}

} // namespace
