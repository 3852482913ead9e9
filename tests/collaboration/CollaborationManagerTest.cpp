/*
 * Runs a CollaborationManager against the fake sync server and checks what it sends, what it keeps
 * in memory and in the store, and whom it answers; two plain tests at the end do the same for the
 * CapManager switch. The fixture puts the people and owners on the server, and the tests then call
 * the manager, turn the event loop until the callbacks have run, and compare the server's request
 * log with the cached lists. That log keeps growing during a test, so expected request counts are
 * running totals. Cache age follows the driven clock, which a test moves by hand. Replacing the
 * manager while the store stays open plays a restart of the program.
 */
#include "CollaborationFixture.h"

#include "collaboration/CapManager.h"
#include "collaboration/CollaborationManager.h"
#include "model/CollaborationStatus.h"
#include "platform/NotificationCenter.h"
#include "platform/UndoManager.h"

#include <functional>

namespace {

// A collaborator of Ann's who is not her teammate, so the tests can tell the two groups apart.
const QString kCarol = QStringLiteral("carol@example.com");

// Adds to the base fixture a manager on its REST client, account and clock, and server data in
// which Ann has two collaborators and shares one project with Bob.
class CollaborationManagerTest : public CollaborationFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: it starts the server that is filled below and creates the client and
        // account that makeManager() dereferences.
        CollaborationFixture::SetUp();
        server.setUser({{"email", kCarol}, {"full_name", "Carol"}});
        server.collaboration().collaborators.insert(kMe, {kBob, kCarol});
        server.collaboration().teammates.insert(kMe, {kBob});
        server.projects().seed({{"idd", 2001}, {"name", "Home"}});
        // 2001 is also the default id of storedProject(), so a project stored with the defaults
        // has these two owners on the server.
        server.collaboration().owners.insert(2001, {kMe, kBob});
        manager = makeManager();
    }

    // Builds a manager with nothing in memory yet, on the same client, account and clock. Whatever
    // it knows without a request must therefore come from the store.
    std::unique_ptr<CollaborationManager> makeManager()
    {
        return std::make_unique<CollaborationManager>(*rest, *account, time.timing());
    }

    // Counts over the whole log, which no test clears. A test that cares about one step takes the
    // count before it and compares afterwards.
    int requests(const QByteArray& method, const QString& path) const { return server.requestLog().count(method, path); }

    // Waits for either callback, so a failed load ends the wait too and gives an empty list.
    // Callers that expect people check the size. With force false the answer may come from the
    // cache, so callers also look at the request count.
    QList<User> loadCollaborators(bool force)
    {
        bool done = false;
        QList<User> loaded;
        manager->getCollaborators([&](const QList<User>& users) { loaded = users; done = true; },
                                  [&](const std::optional<SyncError>&) { done = true; }, force);
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }));
        return loaded;
    }

    // Looks in the current context, so after openAnotherStore() it reads the new store. Null means
    // that no status is stored; the cast relies on the fetch being limited to this entity.
    CollaborationStatus* storedStatus() const
    {
        return static_cast<CollaborationStatus*>(context->fetchFirst(FetchRequest(CollaborationStatus::entityName())));
    }

    std::unique_ptr<CollaborationManager> manager;
};

TEST_F(CollaborationManagerTest, ThreeConcurrentCollaboratorLoadsSendOneRequest)
{
    QObject receiver;
    QList<QVariantMap> notices;
    NotificationCenter::defaultCenter().addObserver(
        &receiver, CollaborationManager::kNotificationUpdatedCollaborators,
        [&](const Notification& notice) { notices.append(notice.userInfo); }, manager.get());

    // Setting up may have left undoable actions. With the stack emptied here, canUndo() at the end
    // speaks for the load alone.
    context->undoManager()->removeAllActions();
    QStringList order;
    // The event loop does not turn between the three calls, so the second and third arrive while
    // the first is still waiting for its reply. The name is captured by value because the
    // callbacks run after the loop variable is gone.
    for (const QString& caller : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")})
        manager->getCollaborators([&, caller](const QList<User>& users) { order.append(caller + ":" + QString::number(users.size())); },
                                  {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return order.size() == 3; }));

    EXPECT_EQ(requests("GET", "me/collaborators/*"), 1);
    EXPECT_EQ(server.requestLog().last("GET", "me/collaborators/*")->queryValue("limit"), QStringLiteral("100"));
    EXPECT_EQ(order, (QStringList{"first:2", "second:2", "third:2"}));
    // Three callers share one load, and so one notice. The user list sits inside it as the first
    // element of a list, hence the two steps of unwrapping.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().value(CollaborationManager::kUpdatedCollaboratorsKey).toList().first().value<QList<User>>().size(), 2);
    EXPECT_TRUE(manager->findUserForEmail(kBob)->teammate);
    EXPECT_FALSE(manager->findUserForEmail(kCarol)->teammate);
    // saveCollaboration() is not called in this test: the load itself has to put the people into
    // the store.
    ASSERT_NE(storedStatus(), nullptr);
    EXPECT_EQ(storedStatus()->email(), kMe);
    EXPECT_FALSE(storedStatus()->cachedCollaboratorsByEmail().isEmpty());
    EXPECT_FALSE(context->undoManager()->canUndo()) << "the stored caches are no user edit";
}

TEST_F(CollaborationManagerTest, AnUnforcedLoadAnswersFromACacheAtMostSixtySecondsOld)
{
    loadCollaborators(false);
    ASSERT_EQ(requests("GET", "me/collaborators/*"), 1);

    // Moves the age of the cache to exactly the limit, where it must still count as fresh. The
    // size check shows that the answer holds both people, the request count that it came from
    // memory.
    time.advanceSeconds(60);
    EXPECT_EQ(loadCollaborators(false).size(), 2);
    EXPECT_EQ(requests("GET", "me/collaborators/*"), 1) << "a cache exactly 60 s old is still fresh";

    loadCollaborators(true);
    EXPECT_EQ(requests("GET", "me/collaborators/*"), 2) << "forced";

    // The forced load renewed the cache at second 60, so at second 121 it is 61 seconds old, one
    // past the limit.
    time.advanceSeconds(61);
    loadCollaborators(false);
    EXPECT_EQ(requests("GET", "me/collaborators/*"), 3) << "stale";
}

TEST_F(CollaborationManagerTest, TheCachesOfTheUserOutliveTheProgramAndDamagedOnesAreLoadedAgain)
{
    loadCollaborators(true);
    TODOList* project = storedProject();
    bool owners = false;
    manager->getOwnersForProject(project, {}, [&](const QList<User>&) { owners = true; }, {}, false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return owners; }));
    manager->saveCollaboration();

    // The new manager starts empty and reads the saved caches back in initCollaboration(). The
    // checks follow without a turn of the event loop, so the people and owners must be there when
    // it returns.
    manager = makeManager();
    manager->initCollaboration();
    EXPECT_EQ(manager->findUserForEmail(kBob)->fullName, QStringLiteral("Bob Smith"));
    EXPECT_EQ(manager->getCachedOwnersForProject(project).size(), 2);
    EXPECT_EQ(manager->getOwnersForProject(project, {}, {}, {}, false).size(), 2);
    // Still the one request each that filled the caches before the restart.
    EXPECT_EQ(requests("GET", "me/collaborators/*"), 1);
    EXPECT_EQ(requests("GET", "project/2001/owners/*"), 1);

    rest->processPendingChangesDisablingRegistrationWithBlock(
        [&] { storedStatus()->setCachedCollaboratorsByEmail(QByteArrayLiteral("not an archive")); });
    // An unreadable cache is loaded again from the server, but only once the session is back.
    rest->setIsOnline(false);
    // Turning the event loop gives a wrongly started load the chance to reach the server before
    // the count is checked.
    manager = makeManager();
    manager->initCollaboration();
    testsupport::spinEventLoop();
    EXPECT_EQ(requests("GET", "me/collaborators/*"), 1);
    rest->setIsOnline(true);
    // Another fresh manager, because the one before has already run its initCollaboration() while
    // offline.
    manager = makeManager();
    manager->initCollaboration();
    // The server logs a request before its reply has been handled here, so the count alone does
    // not prove that the people are back. The second wait, for Carol, does.
    EXPECT_TRUE(testsupport::waitUntil([&] { return requests("GET", "me/collaborators/*") == 2; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return manager->findUserForEmail(kCarol).has_value(); }));
}

TEST_F(CollaborationManagerTest, SignOutForgetsEveryCacheQueueAndMarkOfTheUser)
{
    loadCollaborators(true);
    TODOList* project = storedProject();
    SharingRequest invitation;
    invitation.targetUsername = kCarol;
    invitation.projectURI = project->getResourceURI();
    invitation.status = SharingRequest::kStatusInit;
    bool posted = false;
    manager->postSharingRequest(invitation, [&](const SharingRequest&) { posted = true; }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return posted; }));
    bool lateAnswer = false;
    int endedWithoutResult = 0;
    // Counts the calls that bring no error: an empty optional adds 1, a real error adds 0. A load
    // dropped at sign-out must end this way, so that callers don't take it for a failure.
    const auto ended = [&](const std::optional<SyncError>& error) { endedWithoutResult += !error; };
    // This load has to go to the server although the cache was filled a moment ago. An answer from
    // the cache would set lateAnswer and leave two open loads instead of three.
    manager->getCollaborators([&](const QList<User>&) { lateAnswer = true; }, ended);
    manager->getOwnersForProject(project, {}, [&](const QList<User>&) { lateAnswer = true; }, ended, true);
    manager->getSharingRequestsForProject(project, {}, [&](const QList<SharingRequest>&) { lateAnswer = true; },
                                          ended, true);

    // The count is checked on the next line without turning the event loop, so the waiting callers
    // must be told before this call returns.
    manager->deleteCollaboration();
    EXPECT_EQ(endedWithoutResult, 3) << "callers waiting at sign-out hear that the load ended";
    // The replies must really have come in before the checks below mean anything: while they are
    // under way, no late answer could have been given and no cache refilled.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rest->manager().requestsInFlight() == 0; }, std::chrono::seconds(20)))
        << "the dropped loads' replies never came";
    testsupport::spinEventLoop(std::chrono::milliseconds(200));

    EXPECT_FALSE(lateAnswer) << "the answer of a dropped load reaches nobody";
    // Still 3: a late reply must not end a load a second time.
    EXPECT_EQ(endedWithoutResult, 3);
    EXPECT_TRUE(manager->getCachedCollaborators().isEmpty()) << "the reply of a load sent before sign-out is dropped";
    EXPECT_TRUE(manager->getCachedSharingRequestsForProject(project).isEmpty());
    EXPECT_EQ(storedStatus(), nullptr);
    const int before = requests("GET", "me/collaborators/*");
    // Unforced, yet it has to send a request, since sign-out left no cache to answer from.
    loadCollaborators(false);
    EXPECT_EQ(requests("GET", "me/collaborators/*"), before + 1);

    // An empty address stands for nobody signed in. The new manager then has neither a user nor a
    // stored status to start from.
    account->setUserWithEmail(QString());
    manager = makeManager();
    manager->initCollaboration();
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(requests("GET", "me/collaborators/*"), before + 1) << "signed out there is nobody to load them for";
}

TEST_F(CollaborationManagerTest, AStoreOpenedAfterAnotherClosedHasItsOwnPeopleAndLoadsThemAgain)
{
    manager->storeOpened();
    loadCollaborators(true);
    TODOList* project = storedProject();
    manager->getOwnersForProject(project, {}, {}, {}, true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return manager->getCachedOwnersForProject(project).size() == 2; }));
    // Telling the manager of a store it already has must not empty the caches, as the next check
    // shows.
    manager->storeOpened();
    EXPECT_EQ(manager->getCachedCollaborators().size(), 2) << "the same store, told again, keeps its people";

    // A load is on its way when the store closes; its request never answers.
    bool lateAnswer = false;
    manager->getCollaborators([&](const QList<User>&) { lateAnswer = true; }, {}, true);
    openAnotherStore();
    manager->storeOpened();

    // Checked before the event loop turns, so storeOpened() itself must have dropped the people of
    // the closed store. The project pointer from that store is not used past this point.
    EXPECT_TRUE(manager->getCachedCollaborators().isEmpty()) << "the people of the closed store";
    EXPECT_FALSE(manager->findUserForEmail(kBob).has_value());
    // If the cancelled load still counted as running, this call would join it and wait for a reply
    // that never comes.
    EXPECT_EQ(loadCollaborators(false).size(), 2) << "a load that never ended must not hold back the next one";
    EXPECT_EQ(requests("GET", "me/collaborators/*"), 3);
    EXPECT_FALSE(lateAnswer);
    EXPECT_NE(storedStatus(), nullptr) << "the new store keeps the people it loaded";
}

TEST_F(CollaborationManagerTest, PostedInvitationsJoinTheProjectsPendingListAndAnswersClearIt)
{
    TODOList* project = storedProject();
    // Carol's invitation is on the server before the first fetch. It names a target user because
    // the query leaves out invitations without one.
    server.sharingRequests().seed({{"project", project->getResourceURI()}, {"target_username", kCarol},
                                   {"target_user", "/api/v1/user/9/"}, {"status", "init"}});
    bool fetched = false;
    manager->getSharingRequestsForProject(project, {}, [&](const QList<SharingRequest>&) { fetched = true; }, {}, true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return fetched; }));
    const auto query = server.requestLog().last("GET", "sharing_request/*");
    EXPECT_EQ(query->queryValue("project"), QStringLiteral("2001"));
    EXPECT_EQ(query->queryValue("status"), QStringLiteral("init"));
    EXPECT_EQ(query->queryValue("target_user__isnull"), QStringLiteral("false"));

    SharingRequest invitation;
    invitation.targetUsername = kBob;
    invitation.projectURI = project->getResourceURI();
    invitation.status = SharingRequest::kStatusInit;
    std::optional<SharingRequest> posted;
    manager->postSharingRequest(invitation, [&](const SharingRequest& reply) { posted = reply; }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return posted.has_value(); }));
    const QJsonObject body = server.requestLog().last("POST", "sharing_request/")->json().object();
    // QJsonObject gives its keys in sorted order, so the comparison is exact: nothing but these
    // three fields may be sent for a new invitation.
    EXPECT_EQ(body.keys(), (QStringList{"project", "status", "target_username"}));

    const int fetches = requests("GET", "sharing_request/*");
    // Unforced and without callbacks: the list comes back as the return value. It holds Carol's
    // invitation from the fetch and, appended after it, the one just posted to Bob, with no new
    // fetch.
    const QList<SharingRequest> cached = manager->getSharingRequestsForProject(project, {}, {}, {}, false);
    EXPECT_EQ(requests("GET", "sharing_request/*"), fetches);
    ASSERT_EQ(cached.size(), 2);
    EXPECT_EQ(cached.last().targetUsername, kBob);
    EXPECT_EQ(manager->userEmailInvitedToProject(kBob, project), true);

    // Bob's invitation of the signed-in user to his project, accepted.
    const QJsonObject bobsProject = server.projects().seed({{"idd", 2002}, {"name", "Garden"}});
    // Bob is the sole owner for now, so finding Ann among the owners later proves that her
    // acceptance reached the server.
    server.collaboration().owners.insert(2002, {kBob});
    TODOList* garden = storedProject(QStringLiteral("Garden"), 2002);
    const QJsonObject pending = server.sharingRequests().seed(
        {{"project", garden->getResourceURI()}, {"target_username", kMe}, {"source_username", kBob}, {"status", "init"}});
    bool listed = false;
    // Fills the cache for this project first; otherwise there would be nothing for the answer to
    // clear.
    manager->getSharingRequestsForProject(garden, {}, [&](const QList<SharingRequest>&) { listed = true; }, {}, true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return listed; }));
    // Taken from the server's own record so that it carries the identifier, which the PUT needs.
    SharingRequest accepted = SharingRequest::fromJSON(pending);
    accepted.status = SharingRequest::kStatusAccepted;
    std::optional<SharingRequest> answered;
    manager->putSharingRequest(accepted, [&](const SharingRequest& reply) { answered = reply; }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return answered.has_value(); }));
    EXPECT_EQ(answered->status, SharingRequest::kStatusAccepted);
    EXPECT_TRUE(server.collaboration().owners.value(2002).contains(kMe));
    EXPECT_TRUE(manager->getCachedSharingRequestsForProject(garden).isEmpty());
    const int before = requests("GET", "sharing_request/*");
    // The empty list above could also be a cached empty answer. That this unforced call sends a
    // request shows that the cache is really gone.
    manager->getSharingRequestsForProject(garden, {}, {}, {}, false);
    EXPECT_TRUE(testsupport::waitUntil([&] { return requests("GET", "sharing_request/*") == before + 1; }))
        << "an answered invitation clears the cache";

    // An answer without identifier would be a PUT on the whole collection: it is never sent.
    SharingRequest unnamed = accepted;
    unnamed.identifier.reset();
    // The outer optional tells whether the callback ran, the inner one whether it brought an
    // error. Expected here is a call without an error, made before putSharingRequest() returns.
    std::optional<std::optional<SyncError>> refused;
    // The pattern has no slash before the star, so it matches a PUT on the collection as well as
    // one on a single invitation.
    const int puts = requests("PUT", "sharing_request*");
    manager->putSharingRequest(unnamed, {}, [&](const std::optional<SyncError>& error) { refused = error; });
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->has_value());
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(requests("PUT", "sharing_request*"), puts);
}

TEST_F(CollaborationManagerTest, TheInvitationsOfAUserWithoutIdentifierFailWithNoError)
{
    // Only the address is set and no record is loaded for it, so the account has no identifier to
    // ask with. The failure must arrive before the call returns, without an error and without a
    // request.
    account->setUserWithEmail(QStringLiteral("new@example.com"));
    std::optional<std::optional<SyncError>> failure;
    manager->getSharingRequests({}, [&](const std::optional<SyncError>& error) { failure = error; });
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->has_value());
    EXPECT_EQ(requests("GET", "sharing_request/*"), 0);
}

TEST_F(CollaborationManagerTest, MembershipIsUnknownUntilOwnersAreCachedThenComparedExactly)
{
    TODOList* project = storedProject();
    // A negative id marks a project that the server does not know. Even a forced load must then
    // return an empty list, call nothing back and send nothing.
    TODOList* local = storedProject(QStringLiteral("Local"), -3);
    // No value means "not known yet", which differs from false, "known not to be an owner".
    EXPECT_FALSE(manager->userEmailInProject(kBob, project).has_value());
    bool called = false;
    EXPECT_TRUE(manager->getOwnersForProject(local, [&] { called = true; }, {}, {}, true).isEmpty());
    EXPECT_FALSE(called);

    bool fetched = false;
    manager->getOwnersForProject(project, {}, [&](const QList<User>&) { fetched = true; }, {}, false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return fetched; }));
    EXPECT_EQ(manager->userEmailInProject(kBob, project), true);
    // The comparison minds case: the capital B makes it another address. The answer is a definite
    // false because the owners are cached by now.
    EXPECT_EQ(manager->userEmailInProject(QStringLiteral("Bob@example.com"), project), false);
    // The one request is for project 2001; the local project added none.
    EXPECT_EQ(requests("GET", "project/*"), 1);
}

TEST_F(CollaborationManagerTest, EveryFollowReplyReplacesTheItemsFollowers)
{
    server.items().seed({{"id", 1001}, {"name", "Call Bob"}});
    TODOItem* item = storedItem(nullptr, QStringLiteral("Call Bob"), 1001);
    const auto followers = [&] {
        QStringList emails;
        for (const QVariant& follower : item->followers())
            emails.append(follower.value<User>().email);
        return emails;
    };
    // Runs one follow request to its end. The request must return true, meaning it was accepted
    // for sending, and then report success; the item's followers are read only after that.
    const auto run = [&](const std::function<bool(CollaborationManager::UsersSuccess)>& request) {
        bool done = false;
        EXPECT_TRUE(request([&](const QList<User>&) { done = true; }));
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }));
    };

    // Sent through its archived form and back, as a user read from a stored cache would be. The
    // identifier has to survive this, since the invitation below names Bob by it.
    User bob = *User::fromArchive(User::fromJSON(server.user(kBob)).archived());
    run([&](auto done) { return manager->invite(bob, item, done, {}); });
    const auto invite = server.requestLog().last("GET", "item/1001/invite/*");
    // With an identifier known, the request carries that and leaves the address empty. The
    // uninvite below has just an address and sends that instead.
    EXPECT_EQ(invite->queryValue("userid"), QString::number(*bob.identifier));
    EXPECT_TRUE(invite->queryValue("useremail").isEmpty());
    EXPECT_EQ(followers(), QStringList{kBob});

    run([&](auto done) { return manager->followItem(item, done, {}); });
    EXPECT_EQ(followers(), (QStringList{kBob, kMe}));
    User byEmail;
    byEmail.email = kBob;
    run([&](auto done) { return manager->uninvite(byEmail, item, done, {}); });
    EXPECT_EQ(server.requestLog().last("GET", "item/1001/uninvite/*")->queryValue("useremail"), kBob);
    EXPECT_EQ(followers(), QStringList{kMe});

    // Server id 0 means that the server has not seen the item yet, so there is no address to send
    // a request to. The calls refuse by returning false or an empty list.
    TODOItem* unsynced = storedItem(nullptr, QStringLiteral("New"), 0);
    EXPECT_FALSE(manager->followItem(unsynced, {}, {}));
    // This item is known to the server, but an empty User has neither identifier nor address to
    // invite by.
    EXPECT_FALSE(manager->invite(User(), item, {}, {}));
    EXPECT_TRUE(manager->getFollowersForItem(unsynced, {}, {}, {}, true).isEmpty());
    // Invite, follow and uninvite make three; the refused calls added none.
    EXPECT_EQ(requests("GET", "item/*"), 3);
}

TEST(CapManager, OnlyCollaborationIsACapabilityAndItIsOnUntilTheServerSaysOtherwise)
{
    testsupport::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.ini")));
    CapManager capabilities(defaults);
    struct Case
    {
        const char* name;
        QVariant setting;
        bool collaboration;
    };
    // The CapManager is built once, before the first value is written, so it must read the setting
    // at each question. An invalid QVariant stands for a setting that is absent.
    for (const Case& test : {Case{"absent", QVariant(), true}, Case{"on", true, true}, Case{"off", false, false}}) {
        defaults.setValue(QXRestManager::kCollaborationEnabledKey, test.setting);
        EXPECT_EQ(capabilities.hasCapability(CapManager::kCollaborationCap), test.collaboration) << test.name;
        EXPECT_FALSE(capabilities.hasCapability(QStringLiteral("OtherCap"))) << test.name;
    }
}

// The switch is heard when the capability turns, whichever way the stored value goes there (absent
// reads as on), and not when a write leaves it as it was.
TEST(CapManager, ThoseWhoFollowCollaborationHearWhenItTurnsAndOnlyThen)
{
    testsupport::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.ini")));
    const CapManager capabilities(defaults);
    QObject follower;
    int heard = 0;
    capabilities.whenCollaborationChanges(&follower, [&heard] { ++heard; });
    const QString key = QXRestManager::kCollaborationEnabledKey;
    // One change and the total number of calls heard up to and including it. The totals build on
    // each other, so the order of the steps matters.
    struct Step
    {
        const char* name;
        std::function<void()> change;
        int heard;
    };
    // The last step counts twice: on to off makes 3, and removing the value turns it on again,
    // which makes 4.
    const Step steps[] = {
        {"absent, then on", [&] { defaults.setValue(key, true); }, 0},
        {"on written again", [&] { defaults.setValue(key, true); }, 0},
        {"off", [&] { defaults.setValue(key, false); }, 1},
        {"on again", [&] { defaults.setValue(key, true); }, 2},
        {"another setting", [&] { defaults.setValue(QStringLiteral("kShowingFeed"), false); }, 2},
        {"off, then removed", [&] { defaults.setValue(key, false); defaults.removeValue(key); }, 4},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(heard, step.heard) << step.name;
    }
    // The text the file gives back after a restart is the same switch.
    defaults.setValue(key, false);
    // Writes the value to disk, so that the second UserDefaults on the same path finds it there.
    defaults.synchronize();
    UserDefaults fromFile(folder.file(QStringLiteral("defaults.ini")));
    const CapManager restarted(fromFile);
    int heardAfterRestart = 0;
    restarted.whenCollaborationChanges(&follower, [&heardAfterRestart] { ++heardAfterRestart; });
    // Writes the value that the file already holds. If the text read back did not count as false,
    // this would be heard as a change.
    fromFile.setValue(key, false);
    EXPECT_EQ(heardAfterRestart, 0);
    fromFile.setValue(key, true);
    EXPECT_EQ(heardAfterRestart, 1);
    EXPECT_TRUE(restarted.hasCapability(CapManager::kCollaborationCap));
}

} // namespace
