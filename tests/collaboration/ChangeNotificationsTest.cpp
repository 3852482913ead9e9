/*
 * Checks which changes merged from the server become notifications, how many are told one by one
 * and what each one says. A test stores starting items, changes them inside merge() as a sync
 * would, and then reads the titles or types the notification center holds. A change counts when
 * another person made it and the user has not read it; every change falls into a bucket, and the
 * bucket sizes decide about grouping. Comment texts are fetched from the test server after the
 * merge, so tests that expect them wait for the titles to settle, while other notifications can be
 * read at once.
 */
#include "NotificationFixture.h"

#include "model/TagManager.h"

namespace {

class ChangeNotificationsTest : public NotificationFixture
{
protected:
    void SetUp() override
    {
        NotificationFixture::SetUp();
        project = storedProject();
        makeManager();
    }

    // The first id is 1001 and each call gives a new one; projects made in merges use ids from
    // 3000 on, so the two ranges stay apart.
    qint64 nextID() { return ++m_lastID; }

    // One merged change per bucket (1 assigned, 2 completed by Bob, 3 newly followed, 4 commented
    // by Bob, 5 new in the inbox), made on items the store already holds where the bucket needs one.
    ManagedObject* changeFor(int bucket, TODOItem* stored, const QString& name)
    {
        // Must run inside merge(), since it is the difference between the stored state and the
        // merged one that puts an item into a bucket.
        switch (bucket) {
        case QXNotificationManager::DelegationBucket:
            assignToMe(stored);
            return stored;
        case QXNotificationManager::CompletionBucket:
            stored->setState(1);
            stored->setCompletedByUsername(kBob);
            // Completion and attention both lie 10 s after the server's start, which makes the
            // change one the user has not read.
            stored->setCompletionDate(QDateTime::fromSecsSinceEpoch(qint64(kServerStart) + 10));
            stored->setLastAttention(qint64(kServerStart) + 10);
            return stored;
        case QXNotificationManager::FollowingBucket:
            stored->setFollowing(true);
            // Following alone is not enough: the edit has to carry another person's name to count
            // as news.
            stored->setEditedByUsername(kBob);
            return stored;
        case QXNotificationManager::NewCommentBucket: {
            // The comment has to exist on the server, because the manager fetches its text from
            // there. The item itself carries only the new last comment id.
            const QJsonObject comment = server.addComment(kBob, stored->serverID(), QStringLiteral("<b>Look</b> at ") + name);
            stored->setLastCommentID(comment.value(QStringLiteral("id")).toInteger());
            stored->setLastAttention(qint64(kServerStart) + 10);
            return stored;
        }
        default: {
            // A new item without a list belongs to the inbox. The stored argument is null for this
            // bucket and is not touched.
            TODOItem* inbox = document->newItemToCopy();
            inbox->setName(name);
            inbox->setServerID(nextID());
            inbox->setState(0);
            inbox->setCreatorUsername(kBob);
            inbox->setOwnerUsername(kMe);
            inbox->setLastAttention(qint64(kServerStart) + 10);
            return inbox;
        }
        }
    }

    // The stored item a bucket's change starts from (none for the inbox, whose items are new).
    TODOItem* startingItem(int bucket, const QString& name)
    {
        if (bucket == QXNotificationManager::InboxItemBucket)
            return nullptr;
        const qint64 id = nextID();
        // The server must know the item as well, or a comment could not be added to it later.
        server.items().seed({{"id", id}, {"name", name}});
        // Assignment and following start from Bob's item, because the change has to bring it to
        // the user. Completion and comments start from the user's own.
        TODOItem* item = bucket == QXNotificationManager::DelegationBucket || bucket == QXNotificationManager::FollowingBucket
            ? bobsItem(project, name, id)
            : storedItem(project, name, id);
        // Sets the baseline the merge is compared with: not followed, and a last comment id of 1
        // that a later comment replaces.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            item->setFollowing(false);
            item->setLastCommentID(1);
        });
        // Saved before the merge, so the item counts as known and not as new.
        EXPECT_TRUE(context->save());
        return item;
    }

    TODOList* project = nullptr;

private:
    qint64 m_lastID = 1000;
};

struct GroupingCase
{
    const char* name;
    std::array<int, 5> perBucket; // buckets 1 to 5
    int newProjects;
    QStringList expected; // sorted titles; "*" items stand for one per-item notification
    int perItem;          // how many per-item notifications besides the listed ones
};

// GoogleTest looks this function up to print the parameter; without it a failure would show the
// struct as raw bytes.
void PrintTo(const GroupingCase& test, std::ostream* out)
{
    *out << test.name;
}

class GroupingTest : public ChangeNotificationsTest, public ::testing::WithParamInterface<GroupingCase>
{
};

TEST_P(GroupingTest, TenEntriesAreToldOneByOneElevenTogetherAndFourOfABucketAsOne)
{
    const GroupingCase& test = GetParam();
    QList<QPair<int, TODOItem*>> starts;
    // Buckets count from 1 and the array from 0, so bucket 4 reads perBucket[3]. The items are all
    // stored before the merge begins.
    for (int bucket = 1; bucket <= 5; ++bucket)
        for (int count = 0; count < test.perBucket[size_t(bucket - 1)]; ++count) {
            const QString name = QStringLiteral("item %1.%2").arg(bucket).arg(count);
            starts.append({bucket, startingItem(bucket, name)});
        }
    merge([&] {
        QList<ManagedObject*> merged;
        // New projects go into the same merge, so a wrong count of them would push the ten entries
        // over the limit.
        for (int index = 0; index < test.newProjects; ++index) {
            TODOList* shared = document->newProjectToCopy();
            shared->setId_(3000 + index);
            shared->setName(QStringLiteral("Shared %1").arg(index));
            shared->setCreatorUsername(kBob);
            merged.append(shared);
        }
        int index = 0;
        for (const auto& [bucket, item] : starts)
            merged.append(changeFor(bucket, item, QStringLiteral("n%1").arg(index++)));
        return merged;
    });

    // For eleven entries this is 1 + 0 = 1 title, for the case with new projects 5 + 10 = 15.
    const qsizetype total = test.expected.size() + test.perItem;
    EXPECT_TRUE(testsupport::waitUntil([&] { return titles().size() == total; })) << titles().join(" | ").toStdString();
    // The total may be reached while more is still on its way, so the loop runs on for 100 ms and
    // the total is checked again below.
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    QStringList grouped;
    // Picks out grouped and project titles. Names such as "item 1.0" are written in lower case and
    // without the plural, so they do not match " Items".
    for (const QString& title : titles())
        if (title.contains(QStringLiteral(" Items")) || title.startsWith(QStringLiteral("New project")))
            grouped.append(title);
    grouped.sort();
    EXPECT_EQ(grouped, test.expected);
    EXPECT_EQ(titles().size(), total) << titles().join(" | ").toStdString();
    const bool commentsFetched = server.requestLog().count("GET", "comment/*") > 0;
    // Comment texts are fetched only when comments are told one by one; a grouped title needs no
    // text, so no request may be made.
    EXPECT_EQ(commentsFetched, test.perItem > 0 && test.perBucket[3] > 0);
}

// Two limits meet here. More than ten entries in all become one title: 3 + 2 + 2 + 2 + 2 = 11. Up
// to ten, a bucket with more than three becomes one title of its own, so 4 + 4 = 8 entries give
// two. With the five projects counted, the last case would hold 15 entries and be grouped; it must
// stay at ten single ones.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, GroupingTest,
    ::testing::Values(GroupingCase{"ten_entries", {2, 2, 2, 2, 2}, 0, {}, 10},
                      GroupingCase{"eleven_entries", {3, 2, 2, 2, 2}, 0, {"11 Modified Items"}, 0},
                      GroupingCase{"three_of_a_bucket", {3, 0, 0, 0, 0}, 0, {}, 3},
                      GroupingCase{"four_of_a_bucket", {4, 0, 0, 0, 4}, 0, {"4 Assigned Items", "4 New Inbox Items"}, 0},
                      GroupingCase{"four_completed_four_followed",
                                   {0, 4, 4, 0, 0}, 0, {"4 Completed Items", "4 Following Items"}, 0},
                      GroupingCase{"new_projects_are_never_grouped_nor_counted",
                                   {2, 2, 2, 2, 2}, 5,
                                   {"New project: Shared 0", "New project: Shared 1", "New project: Shared 2",
                                    "New project: Shared 3", "New project: Shared 4"},
                                   10}),
    [](const ::testing::TestParamInfo<GroupingCase>& info) { return std::string(info.param.name); });

TEST_F(ChangeNotificationsTest, EachRuleNeedsAChangeByAnotherPersonThatTheUserHasNotRead)
{
    struct Case
    {
        const char* name;
        // Called inside the merge. Whatever it creates there is new to the merge, while an item
        // captured from stored() was made when the table was built and is already known.
        std::function<ManagedObject*()> change;
        bool fullSync;
        QString expectedType; // empty: no notification
    };
    const auto stored = [&](const char* name, bool bobs) {
        const qint64 id = nextID();
        TODOItem* item = bobs ? bobsItem(project, QString::fromLatin1(name), id) : storedItem(project, QString::fromLatin1(name), id);
        return item;
    };
    // Has a list, so it is no inbox item, and attention 10 s after the start, so it is unread.
    // Each case then adds only what its rule looks at.
    const auto fresh = [&](const char* name) {
        TODOItem* item = document->newItemToCopy();
        item->setName(QString::fromLatin1(name));
        item->setServerID(nextID());
        item->setState(0);
        item->setList(project);
        item->setLastAttention(qint64(kServerStart) + 10);
        return item;
    };
    QList<Case> cases{
        {"assigned", [&, item = stored("assigned", true)] { assignToMe(item); return item; }, false, "Assignment"},
        {"assigned_but_already_read",
         [&, item = stored("assigned_read", true)] {
             assignToMe(item);
             // A read time of start + 20 tells the manager that the user has already seen the
             // assignment.
             item->setLastRead(qint64(kServerStart) + 20);
             return item;
         },
         false, ""},
        {"assigned_by_myself",
         [&, item = stored("by_me", true)] {
             assignToMe(item);
             // Replaces the delegator assignToMe() left, so the item does change hands but through
             // the user's own action.
             item->setDelegatedByUsername(kMe);
             return item;
         },
         false, ""},
        {"owner_unchanged",
         [&, item = stored("unchanged", false)] {
             // The item was the user's before the merge. A new delegator and a new time are not an
             // assignment as long as the owner stays the same.
             item->setDelegatedByUsername(kBob);
             item->setDelegationTimestamp(kServerStart + 10);
             item->setLastAttention(qint64(kServerStart) + 10);
             return item;
         },
         false, ""},
        {"new_item_given_to_me",
         [&] {
             // Runs in a full sync and is still told; the completed and the followed item in a
             // full sync below stay silent.
             TODOItem* item = fresh("given");
             item->setCreatorUsername(kBob);
             item->setOwnerUsername(kMe);
             item->setDelegatedByUsername(kBob);
             return item;
         },
         true, "Assignment"},
        {"new_item_completed_in_a_full_sync",
         [&] {
             TODOItem* item = fresh("done_full");
             item->setOwnerUsername(kMe);
             item->setState(1);
             item->setCompletedByUsername(kBob);
             return item;
         },
         true, ""},
        {"new_item_completed",
         [&] {
             // The same change as in the case before, but outside a full sync, which alone turns
             // it into a notification.
             TODOItem* item = fresh("done");
             item->setOwnerUsername(kMe);
             item->setState(1);
             item->setCompletedByUsername(kBob);
             return item;
         },
         false, "Item Completed"},
        {"completed_by_myself",
         [&, item = stored("mine_done", false)] {
             item->setState(1);
             item->setCompletedByUsername(kMe);
             item->setLastAttention(qint64(kServerStart) + 10);
             return item;
         },
         false, ""},
        {"new_followed_item_in_a_full_sync",
         [&] {
             TODOItem* item = fresh("followed_full");
             item->setOwnerUsername(kBob);
             item->setFollowing(true);
             return item;
         },
         true, ""},
        {"comment_on_a_new_item",
         [&] {
             TODOItem* item = fresh("commented_new");
             item->setOwnerUsername(kMe);
             // The store held no earlier comment id for this item, so there is nothing that would
             // make 9 a new comment.
             item->setLastCommentID(9);
             return item;
         },
         false, ""},
        {"inbox_item_made_by_me",
         [&] {
             TODOItem* item = fresh("my_inbox");
             // Taking the list away makes it an inbox item, and then the user being its creator is
             // what keeps it silent.
             item->setList(nullptr);
             item->setCreatorUsername(kMe);
             item->setOwnerUsername(kMe);
             return item;
         },
         false, ""},
        {"item_shown_in_the_panel",
         [&, item = stored("shown", true)] {
             assignToMe(item);
             // The item is on screen when the change is looked at, so the user needs no
             // notification of it.
             mainWindow.shown = item;
             return item;
         },
         false, ""},
    };
    for (const Case& test : cases) {
        // Both resets keep the cases apart: no notification is carried over, and an item on show
        // in one case cannot silence another.
        center->removeAllDeliveredNotifications();
        mainWindow.shown = nullptr;
        merge([&] { return QList<ManagedObject*>{test.change()}; }, test.fullSync);
        QStringList types;
        for (const UserNotification& notification : center->deliveredNotifications())
            types.append(notification.userInfo.value(QXNotificationManager::kTypeKey).toString());
        // Compares the whole list of types, so a second notification fails a case just as a
        // missing one does.
        EXPECT_EQ(types, test.expectedType.isEmpty() ? QStringList() : QStringList{test.expectedType}) << test.name;
    }
}

TEST_F(ChangeNotificationsTest, NotificationsNamePeopleAndPlacesAndShowTheirAvatar)
{
    server.collaboration().collaborators.insert(kMe, {kBob});
    bool loaded = false;
    // Loads Bob's full name. Without the collaborators the manager would know only his address and
    // could not write "By: Bob Smith".
    collaboration->getCollaborators([&](const QList<User>&) { loaded = true; }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return loaded; }));
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // Puts the picture in place directly, with no download to wait for. It is 64 by 64 and has to
    // arrive in the notification as 40 by 40.
    avatars->updateAvatar(avatars->avatarForEmail(kBob), picture, false);
    TODOItem* item = bobsItem(project, QStringLiteral("Water plants"), nextID());

    merge([&] {
        assignToMe(item);
        TODOList* shared = document->newProjectToCopy();
        shared->setId_(3001);
        shared->setName(QStringLiteral("Garden"));
        shared->setCreatorUsername(kBob);
        TODOList* anonymous = document->newProjectToCopy();
        anonymous->setId_(3002);
        anonymous->setName(QStringLiteral("Nobody's"));
        return QList<ManagedObject*>{item, shared, anonymous};
    });

    const std::optional<UserNotification> assigned = delivered(QStringLiteral("Assigned: Water plants"));
    ASSERT_TRUE(assigned.has_value()) << titles().join(" | ").toStdString();
    EXPECT_EQ(assigned->subtitle, QStringLiteral("By: Bob Smith"));
    EXPECT_EQ(assigned->informativeText, QStringLiteral("In project: Home"));
    EXPECT_EQ(assigned->contentImage.size(), QSize(40, 40));
    EXPECT_EQ(assigned->userInfo.value(QXNotificationManager::kServerIDKey).toLongLong(), item->serverID());
    EXPECT_EQ(assigned->userInfo.value(QXNotificationManager::kURIRepresentationKey).toString(), item->objectID().toString());
    EXPECT_EQ(item->attentionNeededState(), 3);
    EXPECT_TRUE(manager->isAttentionNeeded(item));

    // From here to the end of the test this local hides the fixture's project of the same name.
    const std::optional<UserNotification> project = delivered(QStringLiteral("New project: Garden"));
    ASSERT_TRUE(project.has_value());
    EXPECT_EQ(project->subtitle, QStringLiteral("created by bob@example.com"));
    EXPECT_EQ(project->userInfo.value(QXNotificationManager::kServerIDKey).toLongLong(), 3001);
    EXPECT_FALSE(delivered(QStringLiteral("New project: Nobody's")).has_value()) << "a project without creator";
}

TEST_F(ChangeNotificationsTest, UnreadCommentsOfAnItemAddUpInOneNotificationAndTheUsersOwnWithdrawsIt)
{
    TODOItem* item = startingItem(QXNotificationManager::NewCommentBucket, QStringLiteral("Paint"));
    // Each comment is fetched once; then the notifications shown settle on the expected titles
    // (the delivery follows the fetched reply, later on a loaded machine).
    const auto comment = [&](const QString& author, const QString& text, const QStringList& expected) {
        const qint64 id = server.addComment(author, item->serverID(), text).value(QStringLiteral("id")).toInteger();
        // Read before the merge, so the wait below asks for exactly one more request per comment,
        // whoever wrote it.
        const int before = int(server.requestLog().count("GET", "comment/*"));
        merge([&] {
            item->setLastCommentID(id);
            item->setLastAttention(qint64(kServerStart) + 10);
            return QList<ManagedObject*>{item};
        });
        EXPECT_TRUE(testsupport::waitUntil([&] { return server.requestLog().count("GET", "comment/*") == before + 1; }));
        EXPECT_TRUE(testsupport::waitUntil([&] { return titles() == expected; })) << titles().join(" | ").toStdString();
    };

    comment(kBob, QStringLiteral("<p>Which <b>colour</b>?</p>"), {QStringLiteral("Bob Smith: 'Which colour?'")});
    std::optional<UserNotification> shown = delivered(QStringLiteral("Bob Smith: 'Which colour?'"));
    ASSERT_TRUE(shown.has_value()) << titles().join(" | ").toStdString();
    EXPECT_EQ(shown->subtitle, QStringLiteral("On: Paint"));
    EXPECT_EQ(shown->informativeText, QStringLiteral("Project: Home"));
    EXPECT_EQ(shown->sound, UserNotification::Sound::Message);

    comment(kBob, QStringLiteral("Blue?"), {QStringLiteral("Bob Smith: 'Blue?'")});
    comment(kBob, QStringLiteral("Green!"), {QStringLiteral("Bob Smith: 'Green!'")});
    ASSERT_EQ(titles(), QStringList{QStringLiteral("Bob Smith: 'Green!'")});
    shown = center->deliveredNotifications().first();
    EXPECT_EQ(shown->userInfo.value(QXNotificationManager::kNumCommentsKey).toInt(), 3);
    // Three comments are unread and the title quotes the latest, which leaves 3 - 1 = 2 for the
    // text. With a single comment the same place named the project.
    EXPECT_EQ(shown->informativeText, QStringLiteral(" and 2 more comments"));
    EXPECT_EQ(item->attentionNeededState(), 6);

    // The user's own comment is fetched like the others, and only then does the notification with
    // the three unread ones go.
    comment(kMe, QStringLiteral("Green it is"), {});
    EXPECT_TRUE(titles().isEmpty());
}

TEST_F(ChangeNotificationsTest, AnItemAssignedAndCommentedInOneMergeIsInBothBucketsAndEndsAsCommented)
{
    TODOItem* item = bobsItem(project, QStringLiteral("Both"), nextID());
    // With a baseline of 1 the id set in the merge counts as a new comment, and the assignment
    // happens in the same step.
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { item->setLastCommentID(1); });
    const qint64 comment = server.addComment(kBob, item->serverID(), QStringLiteral("Yours now")).value("id").toInteger();
    merge([&] {
        assignToMe(item);
        item->setLastCommentID(comment);
        return QList<ManagedObject*>{item};
    });
    // An assignment alone would leave state 3. The comment's state 6 has to win whichever way the
    // buckets are worked through.
    EXPECT_EQ(item->attentionNeededState(), 6);
    ASSERT_TRUE(testsupport::waitUntil([&] { return titles().size() == 2; })) << titles().join(" | ").toStdString();
    EXPECT_TRUE(titles().contains(QStringLiteral("Assigned: Both")));
    EXPECT_TRUE(titles().contains(QStringLiteral("Bob Smith: 'Yours now'")));
}

// Merged objects wait some seconds for the document's save: until then their ids stay temporary,
// but a later merge that changes them again finds objects it did not make.
TEST_F(ChangeNotificationsTest, AnObjectFromAnEarlierMergeIsNotNewWhileItWaitsForTheSave)
{
    TODOList* garden = nullptr;
    TODOItem* item = nullptr;
    // Taken before the item exists locally, so that the server can hold a comment on it and the
    // merge can carry that comment's id.
    const qint64 itemID = nextID();
    const qint64 first = server.addComment(kBob, itemID, QStringLiteral("Roses need water")).value("id").toInteger();
    merge([&] {
        garden = document->newProjectToCopy();
        garden->setId_(3002);
        garden->setName(QStringLiteral("Garden"));
        garden->setState(0);
        garden->setCreatorUsername(kBob);
        item = document->newItemToCopy();
        item->setName(QStringLiteral("Roses"));
        item->setServerID(itemID);
        item->setState(0);
        item->setOwnerUsername(kMe);
        item->setCreatorUsername(kBob);
        item->setTimestamp(qint64(kServerStart));
        // The item is new in this merge, so its comment is not told; the new project is the one
        // title expected afterwards.
        item->setLastCommentID(first);
        item->setList(garden);
        return QList<ManagedObject*>{garden, item};
    });
    // The rest of the test depends on this: the objects are still unsaved when the second merge
    // changes them.
    ASSERT_TRUE(garden->hasTemporaryID());
    ASSERT_EQ(titles(), QStringList{QStringLiteral("New project: Garden")});

    const qint64 second = server.addComment(kBob, itemID, QStringLiteral("Before noon, please")).value("id").toInteger();
    merge([&] {
        // The same name again: it puts the project through the second merge, which must not
        // announce it once more.
        garden->setName(QStringLiteral("Garden"));
        item->setLastCommentID(second);
        item->setLastAttention(qint64(kServerStart) + 10);
        item->setTimestamp(qint64(kServerStart) + 10);
        return QList<ManagedObject*>{garden, item};
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return titles().size() == 2; })) << titles().join(" | ").toStdString();
    // Leaves time for a surplus notification to show up before the exact titles are compared.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("New project: Garden"), QStringLiteral("Bob Smith: 'Before noon, please'")}));
}

} // namespace
