// The project loop: sending new and edited projects, refusals, failures and their waits, the timers,
// single fetches, template instantiation and projects from the change channel.
#include "ProjectSyncFixture.h"

#include <chrono>

using namespace std::chrono_literals;

// Each test drives the project loop against the fake server step by step: it changes a project
// locally or on the server, lets the loop send or fetch, and waits until nothing is in flight. It
// then compares three records of the same work: the server's request log, the server's stored
// projects and the local store. Waits between retries are crossed by moving the fixture's clock
// instead of sleeping, so a test has to advance the clock before it expects a refused project to
// go again. Real time passes just where replies are awaited or a stray request gets its chance to
// appear.
class ProjectLoopTest : public ProjectSyncFixture
{
protected:
    // The base set-up must come first, because it obtains the REST client and the project loop
    // that going online relies on.
    void SetUp() override
    {
        ProjectSyncFixture::SetUp();
        goOnline();
    }

    // Collects the object URIs of the looped notifications.
    QStringList observeLooped()
    {
        // Has to be registered before the call under test, as notifications posted earlier are not
        // collected. The lambda writes to the member list, so a test reads that member later; the
        // list returned here is a copy taken at registration.
        NotificationCenter::defaultCenter().addObserver(&receiver, kNotificationProjectUpdaterLooped,
                                                        [this](const Notification& notification) {
                                                            looped.append(notification.userInfo
                                                                              .value(ProjectUpdaterLoopObjectIDsKey)
                                                                              .toStringList());
                                                        });
        return looped;
    }

    QObject receiver;
    QStringList looped;
};

TEST_F(ProjectLoopTest, ANewProjectIsPostedWithIddZeroAndLaterEditsArePutToItsServerId)
{
    TODOList* plan = newLocalProject(QStringLiteral("Plan"));
    TODOList* trip = newLocalProject(QStringLiteral("Trip"));
    ASSERT_LT(plan->id_(), 0);
    ASSERT_LT(trip->id_(), 0);
    EXPECT_NE(plan->id_(), trip->id_()); // unsent projects never share an id
    EXPECT_EQ(plan->edited_since(), 1);

    // A refused creation keeps the local id and the mark.
    const qint64 localID = plan->id_();
    // Two refusals, one for each of the two new projects, so neither creation gets through in the
    // first round.
    server.failures().failNext("POST", QStringLiteral("project/"), 429, 2);
    sendProjects();
    EXPECT_EQ(plan->id_(), localID);
    EXPECT_EQ(plan->edited_since(), 1);
    EXPECT_EQ(server.projects().size(), 0);

    // One second past the first retry delay; sent earlier, the refused projects would still be
    // waiting and no new POST would go out.
    clock.advanceSeconds(ResubmitPool::kFirstDelaySeconds + 1);
    sendProjects();
    const auto posts = server.requestLog().matching("POST", QStringLiteral("project/"));
    // Two projects times two rounds: two refused POSTs and two accepted ones.
    ASSERT_EQ(posts.size(), 4);
    // The negative local ids stay on this side. The refused attempts are in the list too, so a
    // first try and a retry both carry zero.
    for (const auto& post : posts)
        EXPECT_EQ(post.json().object().value(QStringLiteral("idd")), QJsonValue(0));
    ASSERT_EQ(server.projects().size(), 2);
    EXPECT_GT(plan->id_(), 0);
    EXPECT_GT(trip->id_(), 0);
    EXPECT_NE(plan->id_(), trip->id_());
    EXPECT_EQ(server.projects().find(plan->id_())->value("name").toString(), QStringLiteral("Plan"));
    // Creation gives version 1 and clears the mark; the PUT below raises the version to 2.
    EXPECT_EQ(plan->versionID(), 1);
    EXPECT_EQ(plan->edited_since(), 0);

    plan->setName(QStringLiteral("Plan B"));
    // Registers the rename as a user edit, which sets the mark. The loop picks projects by that
    // mark, so this comes before sending.
    context->processPendingChanges();
    EXPECT_EQ(plan->edited_since(), 1);
    sendProjects();
    ASSERT_EQ(server.requestLog().count("PUT", QStringLiteral("project/%1/").arg(plan->id_())), 1);
    EXPECT_EQ(server.projects().find(plan->id_())->value("name").toString(), QStringLiteral("Plan B"));
    EXPECT_EQ(plan->versionID(), 2);
    // Still the four POSTs from above: once the project has a server id, an edit does not create
    // it a second time.
    EXPECT_EQ(server.requestLog().count("POST", QStringLiteral("project/")), 4);
    expectProjectsEqualServer();
}

TEST_F(ProjectLoopTest, ProjectsThatMayNotGoNowKeepTheirMark)
{
    TODOList* project = addProject();
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    // Each entry puts one obstacle in the way and takes it away again, so the cases do not add up
    // and a failure can be traced to a single reason.
    const Case cases[] = {
        {"in the editing hold", [&] { rest->setEditingObjects({project}, QStringLiteral("textFieldQuadrantView")); },
         [&] { rest->setEditingObjects({}, QString()); }},
        {"held back while its sheet is open", [&] { rest->blockSyncForProject(project); },
         [&] { rest->unblockSyncForProject(project); }},
        {"instant sync refused", [&] { rest->setIsOnline(false); }, [&] { rest->setIsOnline(true); }},
        {"discarded", [&] { rest->processPendingChangesDisablingRegistrationWithBlock([&] { project->setState(3); }); },
         [&] { rest->processPendingChangesDisablingRegistrationWithBlock([&] { project->setState(0); }); }},
    };
    for (const Case& c : cases) {
        // The mark is set directly, in a block with change registration disabled, so the test
        // controls its value instead of getting it from a registered edit.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { project->setEdited_since(1); });
        c.arrange();
        // Both ways of sending are tried, the loop's pass over edited projects and the direct
        // call. The requests in flight are read straight afterwards, without settling, because
        // nothing may even be started.
        projects->sendModifiedProjects();
        EXPECT_FALSE(rest->sendProjectToServer(project, {}, {})) << c.name;
        EXPECT_EQ(rest->manager().requestsInFlight(), 0) << c.name;
        // Keeping the mark is what lets the edit go later; a project that was held back and lost
        // its mark would never be picked up again.
        EXPECT_EQ(project->edited_since(), 1) << c.name;
        c.undo();
    }
    EXPECT_EQ(server.requestLog().count("PUT", QStringLiteral("project/*")), 0);

    // Nothing edited: the status line hears that no project waits.
    sendProjects();
    // The mark left by the last case goes out now that its obstacle is undone, which makes exactly
    // one PUT for the whole test. The second pass then finds nothing to send.
    EXPECT_EQ(server.requestLog().count("PUT", QStringLiteral("project/*")), 1);
    sendProjects();
    EXPECT_FALSE(rest->projectsAreEdited());
}

TEST_F(ProjectLoopTest, AFailingUpdateWaitsLongerEachTimeAndIsNeverDiscarded)
{
    TODOList* project = addProject();
    // More failures than this test can use up: one first PUT and one for each of the seven waits
    // make eight, so every send before the clear below fails.
    server.failures().failNext("PUT", QStringLiteral("project/*"), 500, 100);
    // Each wait is three times the one before, 30, 90, 270, 810, 2430, and then stays at 2430. The
    // repeated entries prove the ceiling holds.
    const qint64 waits[] = {30, 90, 270, 810, 2430, 2430, 2430};
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { project->setEdited_since(1); });
    sendProjects();
    int puts = 1;
    for (qint64 wait : waits) {
        ASSERT_EQ(server.requestLog().count("PUT", QStringLiteral("project/*")), puts) << wait;
        // Probes both sides of the limit. For the wait of 30 the clock stands at 29 seconds when
        // no PUT may go, and at 31 when the next one must.
        clock.advanceSeconds(double(wait) - 1);
        sendProjects();
        EXPECT_EQ(server.requestLog().count("PUT", QStringLiteral("project/*")), puts) << "too early after " << wait;
        clock.advanceSeconds(2);
        sendProjects();
        ++puts;
        // However often the server fails, the project stays active and marked, so the user's edit
        // is still there to be sent.
        EXPECT_EQ(project->state(), 0) << wait;
        EXPECT_EQ(project->edited_since(), 1) << wait;
    }
    EXPECT_TRUE(rest->projectsHaveSendProblem());

    // Dozens of prepared failures are left over; without clearing them the next PUT would fail as
    // well.
    server.failures().clear();
    // Passes the longest delay, so the retry is due whichever step the waiting had reached.
    clock.advanceSeconds(ResubmitPool::kLongestDelaySeconds + 1);
    sendProjects();
    EXPECT_EQ(project->edited_since(), 0);
    EXPECT_FALSE(rest->projectsHaveSendProblem());
    expectProjectsEqualServer();
}

TEST_F(ProjectLoopTest, TheLoopRunsAtTheIntervalAndStopsCleanly)
{
    // An interval of zero does not start the loop.
    projects->startLoopWithInterval(0);
    EXPECT_FALSE(projects->isRunning());
    projects->startLoopWithInterval(1);
    // The send timer runs at a quarter of the interval and the fetch timer at the full interval: 1
    // second gives 250 and 1000 ms, and 12 seconds gives 3000 and 12000 ms further down.
    EXPECT_EQ(projects->sendTimerIntervalMs(), 250);
    EXPECT_EQ(projects->fetchTimerIntervalMs(), 1000);
    EXPECT_TRUE(projects->projectStream().isLoading()); // fetched at once
    // The first fetch must be over before the second start, otherwise a stream that is loading
    // would not show whether the second start had fired a new fetch.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !projects->projectStream().isLoading(); }));
    projects->startLoopWithInterval(1); // the same interval: nothing is rebuilt or fired
    EXPECT_FALSE(projects->projectStream().isLoading());
    EXPECT_EQ(server.requestLog().matching("GET", QStringLiteral("project/")).last().queryValue("limit"),
              QStringLiteral("20"));

    // A new interval rebuilds the timers and fetches at once; after a stop the late reply merges
    // nothing, while an upload's reply is still taken.
    const qint64 id = server.projects().seed({{"name", "late"}, {"state", 0}}).value("idd").toInteger();
    TODOList* edited = newLocalProject(QStringLiteral("sent before the stop"));
    // The delays hold both replies back until after the stop, which is the situation under test.
    server.failures().delayNext("GET", QStringLiteral("project/"), 300ms);
    server.failures().delayNext("POST", QStringLiteral("project/"), 300ms);
    projects->startLoopWithInterval(12);
    EXPECT_TRUE(projects->projectStream().isLoading()) << "the fetch is on its way";
    EXPECT_EQ(projects->fetchTimerIntervalMs(), 12000);
    EXPECT_EQ(projects->sendTimerIntervalMs(), 3000);
    projects->stopLoop();
    EXPECT_FALSE(projects->isRunning());
    settle(); // the late replies have come
    EXPECT_EQ(TODOList::findWithID(id, context), nullptr);
    // The stream's position has not moved either, so the dropped page is not counted as read.
    EXPECT_EQ(projects->projectStream().offset(), 0u);
    // The upload's reply brought the server id. Had it been dropped, the project would exist on
    // the server while the local one still looked unsent.
    EXPECT_TRUE(edited->isValidUniID());
}

TEST_F(ProjectLoopTest, ASingleFetchBringsTheProjectWithItsItemsBeforeItReports)
{
    bool failedWithoutError = false;
    // An id of zero is turned down at once, without a request and with an empty error. The flag
    // starts false and is checked without waiting, so it also proves that the callback ran within
    // the call.
    projects->getProjectWithID(0, true, {}, [&](const std::optional<SyncError>& error) { failedWithoutError = !error; });
    EXPECT_TRUE(failedWithoutError);
    EXPECT_TRUE(server.requestLog().all().isEmpty());

    std::optional<SyncError> unauthorized;
    // A 401 reply has to reach the caller as its own error code, so that it can be told apart from
    // other failures.
    server.failures().replyNext("GET", QStringLiteral("project/77/"), 401, QJsonDocument(QJsonObject{{"error", "no"}}));
    bool done = false;
    projects->getProjectWithID(77, true, {}, [&](const std::optional<SyncError>& error) {
        unauthorized = error;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    ASSERT_TRUE(unauthorized);
    EXPECT_TRUE(unauthorized->is(SyncError::ProjectFetchUnauthorized));

    const qint64 id = server.projects().seed({{"name", "Shared with me"}, {"state", 0}}).value("idd").toInteger();
    for (int i = 0; i < 3; ++i)
        server.items().seed(serverItem(id, QStringLiteral("item %1").arg(i)));
    TODOList* delivered = nullptr;
    // Minus one means not reported yet or reported without a project, which keeps both apart from
    // a project with zero items.
    qsizetype itemsAtSuccess = -1;
    // The items are counted inside the callback. Counting after the wait could not tell whether
    // they had arrived before or after the success report.
    rest->getProjectWithID(id, true, [&](TODOList* project) {
        delivered = project;
        itemsAtSuccess = project ? project->contains().size() : -1;
    }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return delivered != nullptr; }));
    EXPECT_EQ(delivered->name(), QStringLiteral("Shared with me"));
    EXPECT_EQ(itemsAtSuccess, 3);
    EXPECT_EQ(server.requestLog().last("GET", QStringLiteral("project/%1/items/").arg(id))->queryValue("limit"),
              QStringLiteral("10000"));
    expectProjectsEqualServer();
    expectStoreEqualsServer();
}

TEST_F(ProjectLoopTest, TemplatesAreInstantiatedFromTheirStartingDay)
{
    const QJsonObject made{{"idd", 2500}, {"name", "From a template"}, {"state", 0}, {"version_id", 1}};
    struct Case
    {
        const char* name;
        std::optional<QDateTime> start;
        QString parameter; // null: none sent
    };
    // The starting day is sent in whole seconds with the fraction cut off: 1000900 ms becomes
    // 1000, where rounding would give 1001.
    const Case cases[] = {
        {"with a starting day", QDateTime::fromMSecsSinceEpoch(1000900, Qt::UTC), QStringLiteral("1000")},
        {"without one", std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        // Both cases get the same project back, so the second reply meets a project that is
        // already in the store.
        server.failures().replyNext("GET", QStringLiteral("template/7/instantiate/"), 200, QJsonDocument(made));
        bool done = false;
        EXPECT_TRUE(projects->instantiateTemplate(7, c.start, [&](TODOList*) { done = true; },
                                                  [&](const std::optional<SyncError>&) { done = true; }))
            << c.name;
        ASSERT_TRUE(testsupport::waitUntil([&] { return done; })) << c.name;
        const auto request = server.requestLog().last("GET", QStringLiteral("template/7/instantiate/"));
        ASSERT_TRUE(request) << c.name;
        // Presence is checked apart from the value because Qt treats a null and an empty string as
        // equal; the value alone would not reveal a parameter sent empty.
        EXPECT_EQ(request->request.query.hasQueryItem(QStringLiteral("starting_date")), !c.parameter.isNull()) << c.name;
        EXPECT_EQ(request->queryValue(QStringLiteral("starting_date")), c.parameter) << c.name;
    }
    EXPECT_NE(TODOList::findWithID(2500, context), nullptr);

    rest->setIsOnline(false);
    const int before = int(server.requestLog().all().size());
    // Offline the call is refused through its return value. The short spin afterwards gives a
    // request that was queued by mistake time to reach the log.
    EXPECT_FALSE(projects->instantiateTemplate(7, std::nullopt, {}, {}));
    testsupport::spinEventLoop(50ms);
    EXPECT_EQ(server.requestLog().all().size(), before);
}

TEST_F(ProjectLoopTest, ChangeChannelProjectsAreAnnouncedByTheirPermanentURI)
{
    observeLooped();
    const QJsonObject other{{"idd", 2700}, {"name", "Elsewhere"}, {"state", 0}, {"version_id", 1},
                            {"editedByDevice", "another-device"}};
    server.projects().seed(other); // its items are downloaded before it is announced
    projects->processProjectDictionaryFromWebSocket(other);
    TODOList* created = TODOList::findWithID(2700, context);
    // The project is in the store as soon as the call returns, while its announcement comes later
    // and has to be waited for.
    ASSERT_NE(created, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !looped.isEmpty(); }));
    ASSERT_EQ(looped.size(), 1);
    // The URI keeps naming the project after the store gave it its permanent id.
    ASSERT_TRUE(document->saveContext());
    EXPECT_FALSE(created->hasTemporaryID());
    EXPECT_EQ(context->objectWithURI(QUrl(looped.first())), created);

    looped.clear();
    QJsonObject mine = other;
    // A fresh id, so the lookup below cannot find the project created above.
    mine.insert(QStringLiteral("idd"), 2701);
    // A change carrying this device's own id is an echo of its own work: it creates nothing and
    // announces nothing.
    mine.insert(QStringLiteral("editedByDevice"), Utils::getDeviceUID());
    projects->processProjectDictionaryFromWebSocket(mine);
    testsupport::spinEventLoop(100ms);
    EXPECT_EQ(TODOList::findWithID(2701, context), nullptr);
    EXPECT_TRUE(looped.isEmpty());
}

TEST_F(ProjectLoopTest, AnUpdateRefusedAsStaleEndsWithTheLaterChange)
{
    struct Case
    {
        const char* name;
        double localLead;   // seconds the local edit comes after the server's present
        double serverLead;  // seconds the other device's change comes after it
        bool localWins;
    };
    // Neither clock is set back between cases, so the leads add up. The local side is 1000 seconds
    // ahead after the first case, and the 5000 of the second leave the server's change 4000
    // seconds later.
    const Case cases[] = {
        {"the local edit is later", 1000, 0, true},
        {"the other device's change is later", 0, 5000, false},
    };
    for (const Case& c : cases) {
        const qint64 id = server.projects().seed({{"name", QLatin1String(c.name)}, {"state", 0}}).value("idd").toInteger();
        TODOList* project = nullptr;
        // Both sides start from version 1, so the race below is the sole cause of the stale
        // version.
        projects->getProjectWithID(id, true, [&](TODOList* fetched) { project = fetched; }, {});
        ASSERT_TRUE(testsupport::waitUntil([&] { return project != nullptr; })) << c.name;
        ASSERT_EQ(project->versionID(), 1) << c.name;
        clock.advanceSeconds(c.localLead);
        server.clock().advance(c.serverLead);
        // Prepared before the local rename is sent, so the PUT meets a server copy whose version
        // has moved on and is answered with 409.
        server.injectVersionRace(server.projects(), project->id_(), {{"name", "renamed elsewhere"}});
        project->setName(QStringLiteral("renamed here"));
        context->processPendingChanges();
        sendProjects();
        EXPECT_EQ(server.requestLog().last("PUT", QStringLiteral("project/%1/").arg(project->id_()))->status, 409) << c.name;
        sendProjects(); // the local edit goes again on top of the server's version, unless it lost
        const QString expected = c.localWins ? QStringLiteral("renamed here") : QStringLiteral("renamed elsewhere");
        EXPECT_EQ(server.projects().find(project->id_())->value("name").toString(), expected) << c.name;
        // Both sides must agree on the winner, and the mark must be gone in either case. A losing
        // edit that kept its mark would be sent again and overwrite the later change.
        EXPECT_EQ(project->name(), expected) << c.name;
        EXPECT_EQ(project->edited_since(), 0) << c.name;
        EXPECT_EQ(project->state(), 0) << c.name;
    }
    expectProjectsEqualServer();
}
