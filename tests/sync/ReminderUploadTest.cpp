// Reminder upload: marking changed reminders, creating and updating them on the server, and the
// cases in which a reminder waits.
#include "ProjectSyncFixture.h"

#include "sync/QXRemindersManager.h"

#include <chrono>

using namespace std::chrono_literals;

// Runs the reminder upload by hand against a fake server and checks the request log, the stored
// JSON and the reminder's edit mark. An item is pulled from the server, a reminder is set on it,
// and the change notice raises edited_since to 1. A tick then sends a POST if the reminder has no
// server id and a PUT to its id otherwise; an accepted request clears the mark. A reminder that
// has to wait keeps its mark, which is how a later tick finds it again.
class ReminderUploadTest : public ProjectSyncFixture
{
protected:
    void SetUp() override
    {
        ProjectSyncFixture::SetUp();
        goOnline();
        project = addProject();
        reminders = &rest->remindersManager();
        reminders->timer().stop(); // ticks run by hand
    }

    // Seeds the server with an item under a chosen id and pulls it, so the item has a server id
    // before a reminder is attached. The fixed id makes paths predictable: 12 gives
    // /api/v1/item/12/.
    TODOItem* syncedItem(qint64 id)
    {
        QJsonObject object = serverItem(kProjectID, QStringLiteral("item %1").arg(id));
        object.insert(QStringLiteral("id"), id);
        return pullItem(server.items().seed(object).value("id").toInteger());
    }

    // A reminder as the user sets it: the change notice marks it.
    ItemReminder* userReminder(TODOItem* item, const QString& notes, qint64 identifier = 0)
    {
        ItemReminder* reminder = document->newReminderForItem(item);
        reminder->setIdentifier(identifier);
        reminder->setTimestamp(0);
        reminder->setEnabled(true);
        reminder->setNotes(notes);
        reminder->setReminder_date(QDateTime::fromSecsSinceEpoch(qint64(kStart) + 86400, Qt::UTC));
        // Delivers the change notice that sets the edit mark. It comes after all the setters, so
        // the identifier that decides between POST and PUT is in place before the first tick.
        context->processPendingChanges();
        return reminder;
    }

    void tick()
    {
        reminders->sendReminders();
        settle();
    }

    TODOList* project = nullptr;
    QXRemindersManager* reminders = nullptr;
};

TEST_F(ReminderUploadTest, ANewReminderIsPostedWithItsItemAndTakesTheServersId)
{
    TODOItem* item = syncedItem(12);
    ItemReminder* reminder = userReminder(item, QStringLiteral("call back"));
    EXPECT_EQ(reminder->edited_since(), 1);
    tick();
    const auto post = server.requestLog().last("POST", QStringLiteral("reminder/"));
    ASSERT_TRUE(post);
    const QJsonObject body = post->json().object();
    // The id and the timestamp are the server's to give, so a new reminder's body leaves both out
    // and the reply fills them in.
    EXPECT_FALSE(body.contains(QStringLiteral("id")));
    EXPECT_FALSE(body.contains(QStringLiteral("timestamp")));
    EXPECT_EQ(body.value("item").toString(), QStringLiteral("/api/v1/item/12/"));
    EXPECT_EQ(body.value("reminder_date").toInteger(), qint64(kStart) + 86400);
    EXPECT_EQ(reminder->identifier(), 3001);
    EXPECT_EQ(reminder->timestamp(), qint64(kStart));
    EXPECT_EQ(reminder->edited_since(), 0);

    tick(); // nothing left to send
    EXPECT_EQ(server.requestLog().count("*", QStringLiteral("reminder/*")), 1);
    pullItem(12);
    expectProjectsEqualServer();
}

TEST_F(ReminderUploadTest, AnUpdateIsPutToItsIdAndAFailureIsSentAgainNextTick)
{
    TODOItem* item = syncedItem(12);
    ItemReminder* reminder = userReminder(item, QStringLiteral("not on the server yet"), 7);
    // Identifier 7 makes this an update although the server has no such reminder: the PUT gets a
    // 404 and the mark stays at 1. The test moves no clock before the second tick, so a failed
    // reminder is sent again without a back-off.
    tick();
    const auto put = server.requestLog().last("PUT", QStringLiteral("reminder/7/"));
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 404);
    EXPECT_EQ(put->json().object().value("id").toInteger(), 7);
    EXPECT_FALSE(put->json().object().contains(QStringLiteral("timestamp")));
    EXPECT_EQ(reminder->edited_since(), 1);

    QJsonObject stored = *server.items().find(12);
    stored.insert(QStringLiteral("reminder"), QJsonObject{{"id", 7}, {"notes", "old"}, {"timestamp", 1}});
    server.items().seed(stored);
    tick();
    EXPECT_EQ(server.requestLog().last("PUT", QStringLiteral("reminder/7/"))->status, 200);
    EXPECT_EQ(reminder->edited_since(), 0);
    EXPECT_EQ(server.items().find(12)->value("reminder").toObject().value("notes").toString(),
              QStringLiteral("not on the server yet"));
}

TEST_F(ReminderUploadTest, RemindersWaitWhileTheirItemCannotTakeThem)
{
    TODOItem* item = syncedItem(12);
    TODOItem* unsent = newLocalItem(project, QStringLiteral("not on the server"));
    ItemReminder* waiting = userReminder(unsent, QStringLiteral("waits for its item"));
    ItemReminder* reminder = userReminder(item, QStringLiteral("waits"));
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    // Changes a state without it counting as a user's edit, so a case alters only whether the
    // reminder may go.
    const auto bracket = [&](const std::function<void()>& block) { rest->processPendingChangesDisablingRegistrationWithBlock(block); };
    const Case cases[] = {
        {"item trashed", [&] { bracket([&] { item->setState(2); }); }, [&] { bracket([&] { item->setState(0); }); }},
        {"project trashed", [&] { bracket([&] { project->setState(2); }); }, [&] { bracket([&] { project->setState(0); }); }},
        {"item in the editing hold", [&] { rest->setEditingObjects({item}, QStringLiteral("nameTextViewItemViewController")); },
         [&] { rest->setEditingObjects({}, QString()); }},
        {"instant sync refused", [&] { rest->setIsOnline(false); }, [&] { rest->setIsOnline(true); }},
    };
    // The cases share one item, project and reminder, so each must undo its change; a state left
    // behind would keep the next case at zero requests for the wrong reason.
    for (const Case& c : cases) {
        c.arrange();
        tick();
        EXPECT_EQ(server.requestLog().count("*", QStringLiteral("reminder/*")), 0) << c.name;
        EXPECT_EQ(reminder->edited_since(), 1) << c.name;
        c.undo();
    }
    EXPECT_EQ(waiting->edited_since(), 1);

    // Only the synced item's reminder goes now. The other still waits, because its item has no
    // server id that the body could name.
    tick();
    EXPECT_EQ(server.requestLog().count("POST", QStringLiteral("reminder/")), 1);
    loop->sendModifiedItems(); // the item gets its server id
    settle();
    ASSERT_TRUE(unsent->isValidUniID());
    tick();
    EXPECT_EQ(server.requestLog().count("POST", QStringLiteral("reminder/")), 2);
    EXPECT_EQ(waiting->edited_since(), 0);
}

TEST_F(ReminderUploadTest, AReminderDatedBefore1970IsDeletedInsteadOfSent)
{
    TODOItem* item = syncedItem(12);
    ItemReminder* reminder = userReminder(item, QStringLiteral("ancient"));
    // This date lies before the epoch, so its count of seconds is negative. The tick deletes the
    // reminder from the store and sends no request for it.
    reminder->setReminder_date(QDateTime(QDate(1969, 7, 20), QTime(20, 17), Qt::UTC));
    context->processPendingChanges();
    tick();
    EXPECT_TRUE(reminder->isDeleted());
    EXPECT_EQ(item->reminder(), nullptr);
    EXPECT_EQ(server.requestLog().count("*", QStringLiteral("reminder/*")), 0);
}

TEST_F(ReminderUploadTest, AChangeMadeWhileTheRequestRunsGoesNextAsAnUpdate)
{
    TODOItem* item = syncedItem(12);
    ItemReminder* reminder = userReminder(item, QStringLiteral("first"));
    server.failures().delayNext("POST", QStringLiteral("reminder/"), 200ms);
    // Called directly, since tick() would wait for the reply and the second change has to come
    // while the request is held for 200 ms.
    reminders->sendReminders();
    reminder->setNotes(QStringLiteral("second"));
    context->processPendingChanges();
    EXPECT_EQ(reminder->edited_since(), 1);
    settle();
    EXPECT_EQ(reminder->notes(), QStringLiteral("second")); // the reply did not overwrite the change
    EXPECT_EQ(reminder->identifier(), 3001);                // but the server's id was kept
    // The mark of the second change outlived the reply, and the id 3001 turns this upload into a
    // PUT. Without that id a second POST would create another reminder.
    tick();
    EXPECT_EQ(server.requestLog().count("POST", QStringLiteral("reminder/")), 1);
    EXPECT_EQ(server.requestLog().count("PUT", QStringLiteral("reminder/3001/")), 1);
    EXPECT_EQ(server.items().find(12)->value("reminder").toObject().value("notes").toString(), QStringLiteral("second"));
}

// A reply writes the timestamp and the mark itself. If a notice about those alone raised the mark,
// every accepted upload would cause another one.
TEST_F(ReminderUploadTest, OnlyChangesOfTheRemindersOwnValuesMarkIt)
{
    TODOItem* item = syncedItem(12);
    ItemReminder* reminder = nullptr;
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        reminder = document->newReminderForItem(item);
        reminder->setIdentifier(5);
        reminder->setEdited_since(0);
    });
    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool marks;
    };
    const Case cases[] = {
        {"timestamp only", [&] { reminder->setTimestamp(99); }, false},
        {"edit mark only", [&] { reminder->setEdited_since(0); }, false},
        {"reminder date", [&] { reminder->setReminder_date(QDateTime::fromSecsSinceEpoch(2000000000, Qt::UTC)); }, true},
    };
    for (const Case& c : cases) {
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { reminder->setEdited_since(0); });
        c.change();
        ObjectChanges changes;
        changes.updated.insert(reminder);
        EXPECT_EQ(reminders->objectContextDidChanged(changes), c.marks) << c.name;
        EXPECT_EQ(reminder->edited_since(), c.marks ? 1 : 0) << c.name;
        // Uses up the change still pending from this case without marking anything, so it cannot
        // reach the next case's notice.
        rest->processPendingChangesDisablingRegistration();
    }
}
