// Sending edited items: single requests, batches, failures and the resubmission waits.
#include "SyncFixture.h"

#include "model/ItemTag.h"

// Checks how edited items leave the store, by running send ticks by hand and reading the fake
// server's request log. Marked items without a server id go by POST and the others by PUT, several
// together as one batch with an "objects" array or one alone. While a request runs, its items
// count as being sent and their mark is down; a failure puts the mark back and starts a wait on
// the test's clock, which stands still until a test advances it. Tests therefore alternate ticks
// with clock steps, and finish by comparing the store with the server.
class SendingTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        goOnline();
        project = addProject();
    }

    // Items the server and the store both have, unchanged.
    QList<TODOItem*> syncedItems(int count)
    {
        QList<TODOItem*> items;
        for (int i = 0; i < count; ++i) {
            QJsonObject object = serverItem(kProjectID, QStringLiteral("synced %1").arg(i));
            object.insert(QStringLiteral("idd"), 100 + i);
            const qint64 id = server.items().seed(object).value(QStringLiteral("id")).toInteger();
            items.append(pullItem(id));
        }
        return items;
    }

    // The user renames items: they are marked edited.
    void edit(const QList<TODOItem*>& items, const QString& prefix = QStringLiteral("edited"))
    {
        // The local id in the name makes each name different, so the closing comparison would
        // notice names that ended up on the wrong items. An item with local id 7 becomes "edited
        // 7".
        for (TODOItem* item : items)
            item->setName(prefix + QLatin1Char(' ') + QString::number(item->id_()));
        context->processPendingChanges();
    }

    // One send tick, then a wait until nothing is in flight. The clock is not moved, so an item in
    // its back-off stays held. A failed ASSERT here ends only this helper, and the calling test
    // goes on.
    void tickAndSettle()
    {
        loop->sendModifiedItems();
        ASSERT_TRUE(testsupport::waitUntil([&] { return rest->syncingObjectsCount() == 0; }));
    }

    // Gives 0 for a body without an "objects" array, as with a request for a single item, because
    // a missing JSON value turns into an empty array.
    int batchSize(const fakeserver::RecordedRequest& request) const
    {
        return int(request.json().object().value(QStringLiteral("objects")).toArray().size());
    }

    TODOList* project = nullptr;
};

TEST_F(SendingTest, TwelveNewItemsGoAsABatchOfTenThenOneOfTwo)
{
    for (int i = 0; i < 12; ++i)
        newLocalItem(project, QStringLiteral("new %1").arg(i));
    tickAndSettle();
    ASSERT_EQ(server.requestLog().count("POST", QStringLiteral("item/")), 1);
    EXPECT_EQ(batchSize(*server.requestLog().last("POST", QStringLiteral("item/"))), 10);
    EXPECT_EQ(server.items().size(), 10);

    // The first tick took ten of the twelve, so two are left for this one. The third tick below
    // finds no marked item and must add no request.
    tickAndSettle();
    ASSERT_EQ(server.requestLog().count("POST", QStringLiteral("item/")), 2);
    EXPECT_EQ(batchSize(*server.requestLog().last("POST", QStringLiteral("item/"))), 2);
    tickAndSettle();
    EXPECT_EQ(server.requestLog().count("POST", QStringLiteral("item/")), 2);
    expectStoreEqualsServer();
}

TEST_F(SendingTest, ThreeNewAndTwelveExistingFillOneCountOfTen)
{
    const QList<TODOItem*> existing = syncedItems(12);
    for (int i = 0; i < 3; ++i)
        newLocalItem(project, QStringLiteral("new %1").arg(i));
    edit(existing);
    // New and existing items need different methods, yet they share the tick's count: three in the
    // POST leave room for seven in the PUT. The remaining five existing items follow on the next
    // tick.
    tickAndSettle();
    EXPECT_EQ(batchSize(*server.requestLog().last("POST", QStringLiteral("item/"))), 3);
    ASSERT_EQ(server.requestLog().count("PUT", QStringLiteral("item/")), 1);
    EXPECT_EQ(batchSize(*server.requestLog().last("PUT", QStringLiteral("item/"))), 7);

    tickAndSettle();
    EXPECT_EQ(batchSize(*server.requestLog().last("PUT", QStringLiteral("item/"))), 5);
    expectStoreEqualsServer();
}

TEST_F(SendingTest, ABatchOfNewItemsHoldsOneProjectOnly)
{
    TODOList* work = addProject(QStringLiteral("Work"));
    // The same local id in both projects: a mixed batch could not tell the replies apart.
    TODOItem* home = newLocalItem(project, QStringLiteral("home"));
    TODOItem* office = newLocalItem(work, QStringLiteral("office"));
    TODOItem* home2 = newLocalItem(project, QStringLiteral("home 2"));
    // Forces the clash of local ids without registering it as an edit by the user.
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { office->setId_(home->id_()); });

    tickAndSettle();
    // The first batch holds "home" and "home 2", although "office" was created between them;
    // "office" goes by itself on the second tick. Comparing names by server id then shows that no
    // reply was given to the wrong item.
    const auto first = *server.requestLog().last("POST", QStringLiteral("item/"));
    EXPECT_EQ(batchSize(first), 2);
    tickAndSettle();
    EXPECT_EQ(server.requestLog().count("POST", QStringLiteral("item/*")), 2);
    for (TODOItem* item : {home, office, home2}) {
        ASSERT_TRUE(item->isValidUniID()) << item->name().toStdString();
        EXPECT_EQ(server.items().find(item->serverID())->value(QStringLiteral("name")).toString(), item->name());
    }
    expectStoreEqualsServer();
}

TEST_F(SendingTest, AfterAFailedBatchEveryItemGoesAlone)
{
    const QList<TODOItem*> existing = syncedItems(5);
    edit(existing);
    server.failures().failNext("PUT", QStringLiteral("item/"), 500);
    tickAndSettle();
    // One refused batch switches batches off, so that a single bad item cannot hold up the others
    // for good. All five items get their mark back and are sent again one by one.
    EXPECT_TRUE(loop->sender().bulkDisabled());
    for (TODOItem* item : existing)
        EXPECT_EQ(item->edited_since(), 1);

    clock.advanceSeconds(31); // the failed batch counted one failure for each item
    tickAndSettle();
    EXPECT_EQ(server.requestLog().count("PUT", QStringLiteral("item/*/")), 5);
    EXPECT_EQ(server.requestLog().count("PUT", QStringLiteral("item/")), 1);
    expectStoreEqualsServer();
}

TEST_F(SendingTest, OneEditedItemIsOnePutAndCountsWhileInFlight)
{
    TODOItem* item = syncedItems(1).first();
    edit({item});
    // Holds the request long enough to look at the state while it runs.
    server.failures().delayNext("PUT", QStringLiteral("item/*"), std::chrono::milliseconds(200));
    loop->sendModifiedItems();
    EXPECT_EQ(rest->syncingObjectsCount(), 1);
    EXPECT_EQ(rest->statusMessage(), QStringLiteral("Syncing..."));
    EXPECT_TRUE(loop->objectsBeingSent().contains(item));
    // The mark is lowered when the request starts, not when the reply comes. An edit made in
    // between can then raise it again and is not mistaken for the one already sent.
    EXPECT_EQ(item->edited_since(), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return rest->syncingObjectsCount() == 0; }));
    EXPECT_EQ(server.requestLog().last("PUT", QStringLiteral("item/*"))->path(),
              QStringLiteral("/api/v1/item/%1/").arg(item->serverID()));
    EXPECT_EQ(item->versionID(), 2);
    expectStoreEqualsServer();
}

TEST_F(SendingTest, AFailingItemBacksOffAndIsNeverGivenUp)
{
    TODOItem* item = syncedItems(1).first();
    edit({item});
    // Each wait is three times the one before, from 30 up to 30 * 81 = 2430 seconds, and stays
    // there for any further failure.
    const qint64 waits[] = {30, 90, 270, 810, 2430, 2430, 2430};
    int puts = 0;
    for (qint64 wait : waits) {
        server.failures().failNext("PUT", QStringLiteral("item/*"), 500);
        tickAndSettle();
        ASSERT_EQ(server.requestLog().count("PUT", QStringLiteral("item/*")), ++puts);
        EXPECT_EQ(item->edited_since(), 1);
        EXPECT_EQ(item->state(), 0);
        // Stops one second short of the wait, where a tick must send nothing, and the step of two
        // seconds below goes one second past it. For the first failure that means a silent tick at
        // 29 seconds and a request at 31.
        clock.advanceSeconds(double(wait) - 1);
        tickAndSettle();
        EXPECT_EQ(server.requestLog().count("PUT", QStringLiteral("item/*")), puts) << "sent before the wait of " << wait;
        clock.advanceSeconds(2);
    }
    // Seven failures in a row are reported to the user as a problem, but the item keeps its mark
    // and its state. One accepted request clears the report.
    EXPECT_TRUE(rest->itemsHaveSendProblem());
    EXPECT_TRUE(rest->statusMessage().startsWith(QLatin1String("Sync problem")));

    tickAndSettle(); // the server accepts it at last
    EXPECT_FALSE(rest->itemsHaveSendProblem());
    EXPECT_EQ(item->edited_since(), 0);
    expectStoreEqualsServer();
}

TEST_F(SendingTest, ANewItemWhosePostFailsBacksOffToo)
{
    TODOItem* item = newLocalItem(project, QStringLiteral("new"));
    server.failures().failNext("POST", QStringLiteral("item/"), 429);
    tickAndSettle();
    EXPECT_EQ(item->edited_since(), 1);
    // The clock has not moved since the 429, so this tick must leave the item alone. The POST goes
    // again only once the first wait of 30 seconds is over.
    tickAndSettle();
    EXPECT_EQ(server.requestLog().count("POST", QStringLiteral("item/")), 1);
    clock.advanceSeconds(31);
    tickAndSettle();
    EXPECT_EQ(server.requestLog().count("POST", QStringLiteral("item/")), 2);
    EXPECT_TRUE(item->isValidUniID());
    expectStoreEqualsServer();
}

TEST_F(SendingTest, APostReplyGivesIdAndVersionAndKeepsTheTags)
{
    TODOItem* item = newLocalItem(project, QStringLiteral("tagged"));
    document->newTagWithName(QStringLiteral("urgent"), item);
    context->processPendingChanges();
    tickAndSettle();
    const QJsonObject stored = server.items().objects().first();
    EXPECT_EQ(item->serverID(), stored.value(QStringLiteral("id")).toInteger());
    EXPECT_EQ(item->versionID(), 1);
    // The reply is written into the item, and the tag set before the upload has to survive that.
    EXPECT_EQ(item->getTagNames(), QStringList{QStringLiteral("urgent")});
    EXPECT_EQ(item->edited_since(), 0);
    const QJsonObject body = server.requestLog().last("POST", QStringLiteral("item/"))->json().object();
    EXPECT_EQ(body.value(QStringLiteral("projects")).toArray(), QJsonArray{fakeserver::FakeSyncServer::projectUri(kProjectID)});
    EXPECT_EQ(body.value(QStringLiteral("editedByDevice")).toString(), Utils::getDeviceUID());
}

TEST_F(SendingTest, ItemsThatMustNotGoStayMarked)
{
    TODOItem* blocked = newLocalItem(project, QStringLiteral("blocked"));
    // Three different reasons to stay behind are set up here: a block on the item, a project the
    // server does not have yet, and a missing local id. None of them may cost the item its mark,
    // or the edit would never be sent.
    loop->blockSync(blocked);
    TODOList* localOnly = nullptr;
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        localOnly = document->newProjectToCopy();
        localOnly->setId_(-42); // not on the server yet
        localOnly->setState(0);
    });
    TODOItem* waiting = newLocalItem(localOnly, QStringLiteral("waits for its project"));
    TODOItem* noLocalID = newLocalItem(project, QStringLiteral("no local id"));
    // Set without registration, so that only the local id changes and the mark from the creation
    // stays as it was.
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { noLocalID->setId_(0); });

    tickAndSettle();
    EXPECT_FALSE(loop->sendToServer(blocked));
    EXPECT_EQ(server.requestLog().count("POST", QStringLiteral("item/*")), 0);
    for (TODOItem* item : {blocked, waiting, noLocalID})
        EXPECT_EQ(item->edited_since(), 1) << item->name().toStdString();
    EXPECT_TRUE(rest->itemsAreEdited());

    // Lifting the block is enough: the mark is still there, so the next tick sends the item
    // without a new edit.
    loop->unblockSync(blocked);
    tickAndSettle();
    EXPECT_TRUE(blocked->isValidUniID());
}

// A send the user asks for: refused at once while offline; not held back by the wait after an
// earlier failure; while the item's own upload is on its way it waits, and its change is made and
// sent after that upload's reply, which therefore cannot undo it.
TEST_F(SendingTest, AUserSendSkipsTheBackOffAndWaitsForTheItemsUploadInFlight)
{
    const QList<TODOItem*> items = syncedItems(2);
    TODOItem* failed = items.first();
    TODOItem* inFlight = items.last();
    int successes = 0;
    int failures = 0;
    // The change is handed over as a function and not made by the caller, so it can be applied
    // when the item is free. Until then the item keeps its old state.
    const auto trash = [](TODOItem* item) { item->setState(3); };
    const auto succeeded = [&](TODOItem*) { ++successes; };
    const auto refused = [&](const std::optional<SyncError>&) { ++failures; };

    rest->setIsOnline(false);
    // The refusal is told by the return value alone. The failure callback is not called, which the
    // count of 0 at the end also covers.
    EXPECT_FALSE(rest->sendItemToServerWhenFree(failed, trash, succeeded, refused));
    EXPECT_EQ(failed->state(), 0) << "nothing changed";
    rest->setIsOnline(true);

    edit({failed});
    server.failures().failNext("PUT", QStringLiteral("item/*"), 500);
    tickAndSettle();
    ASSERT_FALSE(loop->resubmitPool().shouldResubmit(failed)) << "backs off";
    // The clock still stands inside the 30 seconds after the failure, so a tick would pass this
    // item over; the user's own send goes out all the same.
    ASSERT_TRUE(rest->sendItemToServerWhenFree(failed, trash, succeeded, refused));
    ASSERT_TRUE(testsupport::waitUntil([&] { return successes == 1; }));
    EXPECT_EQ(server.items().find(failed->serverID())->value(QStringLiteral("state")).toInt(), 3);

    edit({inFlight});
    server.failures().delayReplyNext("PUT", QStringLiteral("item/*"), std::chrono::milliseconds(300));
    loop->sendModifiedItems();
    ASSERT_TRUE(loop->objectsBeingSent().contains(inFlight));
    ASSERT_TRUE(rest->sendItemToServerWhenFree(inFlight, trash, succeeded, refused));
    EXPECT_EQ(inFlight->state(), 0) << "not before the upload on its way has its reply";
    ASSERT_TRUE(testsupport::waitUntil([&] { return successes == 2; }));
    EXPECT_EQ(inFlight->state(), 3);
    EXPECT_EQ(server.items().find(inFlight->serverID())->value(QStringLiteral("state")).toInt(), 3);
    // Two requests for each item: the refused edit and the user's send for the first, the delayed
    // edit and the user's send for the second.
    EXPECT_EQ(server.requestLog().count("PUT", QStringLiteral("item/*")), 4);
    EXPECT_EQ(failures, 0);
}

// A send the user asked for that still waits for its item when the engine stops (a sign-out among
// others) is refused then, its change not made, and no later start of the engine sends it.
TEST_F(SendingTest, AUserSendWaitingWhenTheEngineStopsIsRefusedAndNeverSentLater)
{
    TODOItem* inFlight = syncedItems(1).first();
    int successes = 0;
    QList<std::optional<SyncError>> failures;
    edit({inFlight});
    server.failures().delayReplyNext("PUT", QStringLiteral("item/*"), std::chrono::milliseconds(300));
    loop->sendModifiedItems();
    ASSERT_TRUE(loop->objectsBeingSent().contains(inFlight));
    ASSERT_TRUE(rest->sendItemToServerWhenFree(
        inFlight, [](TODOItem* item) { item->setState(3); }, [&](TODOItem*) { ++successes; },
        [&](const std::optional<SyncError>& error) { failures.append(error); }));

    // The failure callback runs during this call, so the count is checked without any waiting. It
    // carries no error value, because no request was made that could have failed.
    rest->stopAllLoops();
    ASSERT_EQ(failures.size(), 1) << "refused at the stop";
    EXPECT_FALSE(failures.first().has_value());
    // Started again (signed in anew), after the earlier upload's reply.
    goOnline();
    ASSERT_TRUE(testsupport::waitUntil([&] { return rest->syncingObjectsCount() == 0; }));
    tickAndSettle();
    // A send that must not happen gives no event to wait for, so the event loop gets 100 ms in
    // which a stray request would show up.
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(inFlight->state(), 0);
    EXPECT_EQ(server.items().find(inFlight->serverID())->value(QStringLiteral("state")).toInt(), 0);
    // The one PUT is the rename from before the stop. The state is still 0 on both sides, so the
    // waiting change was neither made nor sent.
    EXPECT_EQ(server.requestLog().count("PUT", QStringLiteral("item/*")), 1);
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(failures.size(), 1);
}

TEST_F(SendingTest, AnItemOfADiscardedProjectIsDiscardedInsteadOfSent)
{
    TODOItem* item = newLocalItem(project, QStringLiteral("x"));
    // The project is discarded after its item was created and marked. The tick has to look at the
    // project before sending: it gives the item state 3 as well and makes no POST.
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { project->setState(3); });
    tickAndSettle();
    EXPECT_EQ(item->state(), 3);
    EXPECT_EQ(server.requestLog().count("POST", QStringLiteral("item/*")), 0);
}

TEST_F(SendingTest, AStaleItemLeftOutOfABatchCatchesUpAlone)
{
    const QList<TODOItem*> items = syncedItems(2);
    // Raises the server's version while the store still holds the earlier one, so the batch
    // carries this item with an outdated version.
    server.items().edit(items.first()->serverID(), {{"quadrant", 3}}); // another device, version 2
    clock.advanceSeconds(5);
    edit(items); // later than the other device's change
    tickAndSettle();
    // The batch reply leaves out the stale item: it is marked again and goes alone after its wait.
    EXPECT_EQ(items.first()->edited_since(), 1);
    EXPECT_EQ(items.last()->edited_since(), 0);
    // Being left out of the reply counts as a failure of that item alone, so it waits 30 seconds
    // while the other item is already done.
    clock.advanceSeconds(31);
    tickAndSettle();
    const auto single = server.requestLog().last("PUT", QStringLiteral("item/*/"));
    ASSERT_TRUE(single);
    // A request for one item answers an outdated version with 409, where the batch only left the
    // item out. No clock step follows, so the conflict does not begin another wait.
    EXPECT_EQ(single->status, 409);
    // The local edit is later than the other device's change: it is sent again on the new version.
    tickAndSettle();
    EXPECT_EQ(server.items().find(items.first()->serverID())->value(QStringLiteral("name")).toString(),
              items.first()->name());
    expectStoreEqualsServer();
}

// Items changed or made while batches are on their way: the next send tick takes only the items
// that no request holds, the batches' replies undo none of the changes, and within a few ticks,
// with no further edit and no back-off, every item is on the server once with its last change.
TEST_F(SendingTest, ItemsChangedOrMadeWhileBatchesAreOnTheirWayAreAllSent)
{
    const QList<TODOItem*> existing = syncedItems(3);
    QList<TODOItem*> created;
    for (int i = 0; i < 12; ++i)
        created.append(newLocalItem(project, QStringLiteral("new %1").arg(i)));
    edit(existing);
    server.failures().delayReplyNext("POST", QStringLiteral("item/"), std::chrono::milliseconds(300));
    server.failures().delayReplyNext("PUT", QStringLiteral("item/"), std::chrono::milliseconds(300));
    loop->sendModifiedItems();
    // Ten of the twelve new items in the POST and the three existing ones in the PUT.
    ASSERT_EQ(loop->objectsBeingSent().size(), 13);

    // Meanwhile the user renames two of the new items and one existing one on their way, and adds two.
    const QList<TODOItem*> renamed{created.at(0), created.at(1), existing.at(0)};
    edit(renamed, QStringLiteral("renamed"));
    QList<TODOItem*> added;
    for (int i = 0; i < 2; ++i)
        added.append(newLocalItem(project, QStringLiteral("added %1").arg(i)));
    // The renamed items are marked again but still held by the first requests. Sending them now
    // would create the two new ones a second time, so this tick has to pass them over.
    loop->sendModifiedItems();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestLog().count("POST", QStringLiteral("item/")) == 2; }));
    const QList<fakeserver::RecordedRequest> posts = server.requestLog().matching("POST", QStringLiteral("item/"));
    EXPECT_EQ(batchSize(posts.last()), 4) << "the two new items left over and the two added, nothing on its way";
    EXPECT_EQ(server.requestLog().count("PUT", QStringLiteral("item/*")), 1);

    // No clock step is made in these ticks, so an item that had fallen into a back-off would still
    // be unsent at the end.
    for (int tick = 0; tick < 4; ++tick)
        tickAndSettle();
    for (TODOItem* item : renamed)
        EXPECT_TRUE(item->name().startsWith(QLatin1String("renamed"))) << item->name().toStdString();
    // The server gives each POST an item of its own, so a new item sent twice would raise the
    // total above 17.
    EXPECT_EQ(server.items().size(), 3 + 12 + 2) << "each new item made once";
    EXPECT_EQ(loop->resubmitPool().size(), 0) << "no upload failed";
    expectStoreEqualsServer();
}
