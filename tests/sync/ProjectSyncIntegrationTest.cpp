// Projects, their items, tags and reminders made on either side end the same on both, with the
// project and item loops running on their timers against the fake sync server.
#include "ProjectSyncFixture.h"

#include "sync/QXRemindersManager.h"

#include <chrono>

using namespace std::chrono_literals;

// Both loops run on their real timers at one-second intervals while changes are made locally and
// on the server, and at the end both sides must hold the same data. The reminder and tag resends,
// which would need much longer ticks, are called by hand while waiting. The test alternates
// between making changes and letting everything settle, then runs a last poll so that the server's
// latest changes are in the store before the comparison. The server is filled before the loops
// start, so the first fetch already has something to bring.
class ProjectSyncIntegrationTest : public ProjectSyncFixture
{
protected:
    void SetUp() override
    {
        ProjectSyncFixture::SetUp();
        goOnline();
        // The reminder timer is stopped because settleAll sends reminders itself; the base fixture
        // does the same for the tag replay timers.
        rest->remindersManager().timer().stop();
    }

    // Kept out of the set-up so that a test can fill the server first.
    void start()
    {
        loop->startLoopWithInterval(1);
        projects->startLoopWithInterval(1);
    }

    // Runs the loops, with the 10-second and 30-second ticks run by hand, until nothing local waits
    // to be sent and the server has no failure left to hand out.
    bool settleAll(std::chrono::milliseconds timeout = 15s)
    {
        // The condition does work as well as checking: each pass moves the clock, sends what is
        // waiting and then looks at what is left. It is evaluated repeatedly, so its steps must
        // bear being repeated.
        return testsupport::waitUntil(
            [&] {
                // Skips any retry wait, so a refused send is due again in the next pass without
                // real time going by.
                clock.advanceSeconds(ResubmitPool::kLongestDelaySeconds + 1);
                rest->remindersManager().sendReminders();
                tags().sendItemTags();
                tags().sendProjectTags();
                // A project is settled when it has a server id, no mark and no queued tag change.
                // Checking the mark alone would miss tags, which wait in a queue of their own.
                for (TODOList* project : localProjects())
                    if (project->edited_since() != 0 || !project->queuedTagChanges().isEmpty() || !project->isValidUniID())
                        return false;
                for (TODOItem* item : localItems()) {
                    if (item->edited_since() != 0 || !item->queuedTagChanges().isEmpty() || !item->isValidUniID())
                        return false;
                    // A reminder carries its own mark, so an item that has been sent may still
                    // have a reminder waiting.
                    if (item->reminder() && item->reminder()->edited_since() != 0)
                        return false;
                }
                // The local marks are not enough: a reply still on its way could change the store
                // after the wait, and a failure not yet handed out could hit a later request.
                return rest->syncingObjectsCount() == 0 && rest->manager().requestsInFlight() == 0
                    && server.failures().pendingCount() == 0;
            },
            timeout);
    }

    // One full poll of items and projects after the server's last change.
    void pollBoth()
    {
        server.clock().advance(1);
        bool items = false;
        bool projectsPolled = false;
        QObject receiver;
        // The flags are set when a poll starts, so a poll that began before this point does not
        // count. The wait then also requires both streams to be idle, which means the new polls
        // have finished.
        NotificationCenter::defaultCenter().addObserver(&receiver, kNotificationItemUpdaterStarted,
                                                        [&](const Notification&) { items = true; });
        NotificationCenter::defaultCenter().addObserver(&receiver, kNotificationProjectUpdaterStarted,
                                                        [&](const Notification&) { projectsPolled = true; });
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                return items && projectsPolled && !loop->itemStream().isLoading()
                    && !projects->projectStream().isLoading() && rest->manager().requestsInFlight() == 0;
            },
            5s));
    }
};

TEST_F(ProjectSyncIntegrationTest, WorkFromBothSidesEndsTheSameOnBoth)
{
    // The server side: a shared project with two items, one tagged, one with a reminder.
    const qint64 shared = server.projects()
                              .seed({{"name", "Shared"}, {"state", 0}, {"tags", QJsonArray{QJsonObject{{"name", "team"}}}}})
                              .value("idd")
                              .toInteger();
    QJsonObject tagged = serverItem(shared, QStringLiteral("Tagged elsewhere"));
    tagged.insert(QStringLiteral("tags"), QJsonArray{QJsonObject{{"name", "urgent"}}});
    const qint64 taggedID = server.items().seed(tagged).value("id").toInteger();
    QJsonObject reminded = serverItem(shared, QStringLiteral("Reminded elsewhere"));
    reminded.insert(QStringLiteral("idd"), 8);
    reminded.insert(QStringLiteral("reminder"), QJsonObject{{"id", 3900}, {"notes", "from the web"},
                                                            {"reminder_date", kStart + 7200}, {"timestamp", kStart}});
    const qint64 remindedID = server.items().seed(reminded).value("id").toInteger();
    start();
    // Both items must be here before they are looked up and changed below.
    ASSERT_TRUE(testsupport::waitUntil([&] { return localItems().size() == 2; }, 5s));
    TODOList* sharedHere = TODOList::findWithID(shared, context);
    ASSERT_NE(sharedHere, nullptr);
    EXPECT_EQ(sharedHere->getTagNames(), QStringList{QStringLiteral("team")});

    // This side: a new project with an item, tags and a reminder, and changes to the shared ones.
    TODOList* mine = newLocalProject(QStringLiteral("Mine"));
    // The tag is added while the project still has its local id, so it has to wait and reach the
    // server once the project has been created there.
    tags().addTagName(QStringLiteral("Personal"), mine);
    TODOItem* added = document->newItemForProject(mine, QStringLiteral("Added here"));
    context->processPendingChanges();
    tags().addTagName(QStringLiteral("Errand"), added);
    ItemReminder* reminder = document->newReminderForItem(added);
    // The identifier starts at zero; the closing comparison requires it to end equal to the id the
    // server holds for this reminder.
    reminder->setIdentifier(0);
    reminder->setTimestamp(0);
    reminder->setNotes(QStringLiteral("from here"));
    reminder->setReminder_date(QDateTime::fromSecsSinceEpoch(qint64(kStart) + 3600, Qt::UTC));
    context->processPendingChanges();
    // Tags an item that came from the server with a tag already on it, so the local addition has
    // to join the existing one.
    tags().addTagName(QStringLiteral("Home"), TODOItem::findWithID(taggedID, context));
    sharedHere->setName(QStringLiteral("Shared, renamed here"));
    context->processPendingChanges();
    // Local work must be completely sent before the server changes the same objects; otherwise the
    // outcome would depend on which side came first.
    ASSERT_TRUE(settleAll());

    // The server side again: another device renames, re-tags and reminds.
    server.clock().advance(5);
    server.projects().edit(shared, {{"tags", QJsonArray{QJsonObject{{"name", "team"}}, QJsonObject{{"name", "q3"}}}}});
    // The reminder keeps its id 3900, so this is a change to the reminder already in the store and
    // not a second one.
    server.items().edit(remindedID, {{"tags", QJsonArray{QJsonObject{{"name", "later"}}}},
                                     {"reminder", QJsonObject{{"id", 3900}, {"notes", "moved on the web"},
                                                              {"reminder_date", kStart + 9000},
                                                              {"timestamp", kStart + 5}}}});
    const qint64 theirs = server.projects().seed({{"name", "Theirs"}, {"state", 0}}).value("idd").toInteger();
    server.items().seed(serverItem(theirs, QStringLiteral("Their item")));
    // This project was added after the edits above, so its arrival shows that a project fetch has
    // run since they were made.
    ASSERT_TRUE(testsupport::waitUntil([&] { return TODOList::findWithID(theirs, context) != nullptr; }, 5s));
    ASSERT_TRUE(settleAll());
    pollBoth();

    EXPECT_EQ(server.projects().find(shared)->value("name").toString(), QStringLiteral("Shared, renamed here"));
    // Tag names reach the server in lower case: Personal becomes personal, and Errand becomes
    // errand.
    EXPECT_EQ(serverTagNames(*server.projects().find(mine->id_())), QStringList{QStringLiteral("personal")});
    EXPECT_EQ(serverTagNames(*server.items().find(added->serverID())), QStringList{QStringLiteral("errand")});
    EXPECT_EQ(server.items().find(added->serverID())->value("reminder").toObject().value("notes").toString(),
              QStringLiteral("from here"));
    EXPECT_EQ(TODOItem::findWithID(remindedID, context)->reminder()->notes(), QStringLiteral("moved on the web"));
    // The new name was given here and the new tag on the server, and both survive on the same
    // project. The names are sorted because their order is not part of what is checked.
    EXPECT_EQ(sorted(sharedHere->getTagNames()), (QStringList{QStringLiteral("q3"), QStringLiteral("team")}));
    // Covers projects, tags and reminders, including that no mark or queued tag change is left on
    // them.
    expectProjectsEqualServer();
    expectStoreEqualsServer();
}
