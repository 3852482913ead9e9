// Tag changes of items and projects: applied at once, sent through "tag/", queued in the store when
// they cannot go, and replayed ten at a time.
#include "ProjectSyncFixture.h"

#include <chrono>

using namespace std::chrono_literals;

class TagRequestsTest : public ProjectSyncFixture
{
protected:
    void SetUp() override
    {
        ProjectSyncFixture::SetUp();
        goOnline();
        project = addProject();
    }

    TODOItem* syncedItem(const QString& name)
    {
        return pullItem(server.items().seed(serverItem(kProjectID, name)).value("id").toInteger());
    }

    int tagPosts() const { return server.requestLog().count("POST", QStringLiteral("tag/")); }

    QJsonObject lastTagBody() const
    {
        const auto request = server.requestLog().last("POST", QStringLiteral("tag/"));
        return request ? request->json().object() : QJsonObject();
    }

    TODOList* project = nullptr;
};

TEST_F(TagRequestsTest, AddingANameMakesItsLowerCaseTagAndSendsItOnce)
{
    TODOItem* item = syncedItem(QStringLiteral("Write"));
    tags().addTagName(QStringLiteral("Work"), item);
    EXPECT_TRUE(tags().existsItemTagForName(QStringLiteral("work"), context));
    EXPECT_EQ(item->getTagNames(), QStringList{QStringLiteral("work")});
    settle();
    ASSERT_EQ(tagPosts(), 1);
    EXPECT_EQ(lastTagBody(), (QJsonObject{{"object", item->getResourceURI()}, {"action", "add"}, {"name", "work"}}));
    EXPECT_EQ(serverTagNames(*server.items().find(item->serverID())), QStringList{QStringLiteral("work")});

    tags().addTagName(QStringLiteral("work"), item);
    settle();
    EXPECT_EQ(tagPosts(), 1);
    EXPECT_EQ(context->count(FetchRequest(ItemTag::entityName())), 1);
}

TEST_F(TagRequestsTest, EditMarksFollowTheKindOfChange)
{
    struct Case
    {
        const char* name;
        bool onProject;
        std::function<void(TODOItem*, TODOList*)> change;
        int mark;
    };
    const Case cases[] = {
        {"item add", false, [&](TODOItem* i, TODOList*) { tags().addTagName(QStringLiteral("a"), i); }, 0},
        {"item remove", false, [&](TODOItem* i, TODOList*) { tags().removeTagName(QStringLiteral("base"), i); }, 1},
        {"item set", false, [&](TODOItem* i, TODOList*) { tags().setTagNames({QStringLiteral("b")}, i); }, 1},
        {"project add", true, [&](TODOItem*, TODOList* p) { tags().addTagName(QStringLiteral("a"), p); }, 1},
        {"project remove", true, [&](TODOItem*, TODOList* p) { tags().removeTagName(QStringLiteral("base"), p); }, 1},
        {"project set", true, [&](TODOItem*, TODOList* p) { tags().setTagNames({QStringLiteral("b")}, p); }, 1},
    };
    int count = 0;
    for (const Case& c : cases) {
        TODOItem* item = syncedItem(QStringLiteral("item %1").arg(++count));
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            item->addTagsObject(tags().getItemTagForName(QStringLiteral("base"), context));
            project->addTagsObject(tags().getListTagForName(QStringLiteral("base"), context));
            project->setEdited_since(0);
        });
        c.change(item, project);
        EXPECT_EQ(c.onProject ? project->edited_since() : item->edited_since(), c.mark) << c.name;
        settle();
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            project->removeTags(project->tags());
            item->setEdited_since(0);
        });
    }
}

TEST_F(TagRequestsTest, ChangesThatChangeNothingSendNothing)
{
    TODOItem* item = syncedItem(QStringLiteral("Plan"));
    tags().removeTagName(QStringLiteral("ghost"), item);
    EXPECT_TRUE(tags().existsItemTagForName(QStringLiteral("ghost"), context)); // the lookup made the row
    EXPECT_EQ(item->edited_since(), 0);

    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        item->addTagsObject(tags().getItemTagForName(QStringLiteral("alpha"), context));
        item->addTagsObject(tags().getItemTagForName(QStringLiteral("beta"), context));
    });
    tags().setTagNames({QStringLiteral(" Alpha\n"), QStringLiteral("beta")}, item);
    settle();
    EXPECT_EQ(tagPosts(), 0);

    tags().setTagNames({QStringLiteral(" Alpha ")}, item);
    settle();
    ASSERT_EQ(tagPosts(), 1);
    EXPECT_EQ(lastTagBody().value("action").toString(), QStringLiteral("set"));
    EXPECT_EQ(lastTagBody().value("names").toArray(), QJsonArray{QStringLiteral("alpha")});
    EXPECT_EQ(item->getTagNames(), QStringList{QStringLiteral("alpha")});
}

TEST_F(TagRequestsTest, ChangesThatCannotGoWaitOnceInTheQueueAndGoWithForce)
{
    TODOItem* item = syncedItem(QStringLiteral("Call"));
    rest->setIsOnline(false);
    tags().addTagName(QStringLiteral("Home"), item);
    EXPECT_EQ(item->getTagNames(), QStringList{QStringLiteral("home")}); // applied at once
    const QList<TagChange> expected{TagChange{QStringLiteral("add"), QStringLiteral("Home"), {}}};
    EXPECT_EQ(TagManager::queuedChanges(item), expected);

    // Refused twice in the same form: held once.
    rest->setIsOnline(true);
    server.failures().failNext("POST", QStringLiteral("tag/"), 500, 2);
    tags().sendItemTags();
    settle();
    tags().sendItemTags();
    settle();
    EXPECT_EQ(tagPosts(), 2);
    EXPECT_EQ(TagManager::queuedChanges(item), expected);

    tags().sendItemTags();
    settle();
    EXPECT_EQ(tagPosts(), 3);
    EXPECT_TRUE(TagManager::queuedChanges(item).isEmpty());
    EXPECT_EQ(serverTagNames(*server.items().find(item->serverID())), QStringList{QStringLiteral("home")});

    // An item its loop is sending is not disturbed: the change waits.
    loop->objectsBeingSent().insert(item);
    tags().addTagName(QStringLiteral("later"), item);
    EXPECT_EQ(TagManager::queuedChanges(item).size(), 1);
    EXPECT_TRUE(loop->objectsBeingSent().contains(item));
    loop->objectsBeingSent().remove(item);
}

// A tag typed while the project's own upload is on its way cannot go (the project is being sent)
// and waits in the queue; the server's copy of the project lacks it until the queue goes out, so
// the replies and polls merged meanwhile keep the project's tags as the user left them.
TEST_F(TagRequestsTest, QueuedProjectTagChangesOutliveMergesOfTheProject)
{
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        project->setName(QStringLiteral("Home and garden"));
        project->setEdited_since(1);
        project->setTimestamp(qint64(server.clock().now()));
    });
    projects->sendModifiedProjects(); // the upload is on its way until the event loop runs
    ASSERT_TRUE(projects->objectsBeingSent().contains(project));
    tags().addTagName(QStringLiteral("Garden"), project);
    ASSERT_EQ(TagManager::queuedChanges(project).size(), 1);
    settle(); // the reply finds the tag's edit mark and is refused

    sendProjects(); // the name goes again; the reply carries the server's tags, without the queued one
    EXPECT_EQ(project->getTagNames(), QStringList{QStringLiteral("garden")});
    EXPECT_EQ(project->versionID(), server.projects().find(project->id_())->value("version_id").toInteger());

    // Another device renames the project; the poll takes the name and leaves the tags.
    server.projects().edit(project->id_(), {{"name", "Garden"}});
    bool fetched = false;
    rest->getProjectWithID(
        project->id_(), false, [&](TODOList*) { fetched = true; }, [&](const std::optional<SyncError>&) { fetched = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return fetched; }));
    EXPECT_EQ(project->name(), QStringLiteral("Garden"));
    EXPECT_EQ(project->getTagNames(), QStringList{QStringLiteral("garden")});

    tags().sendProjectTags();
    settle();
    EXPECT_EQ(tagPosts(), 1);
    sendProjects(); // the replayed change marked the project
    expectProjectsEqualServer();
}

// Tags typed while the project's upload is on its way wait in the queue; before the queue has gone
// out the user renames one of them (a removal and an addition) and then deletes the new name. The
// replays send the changes in the order they were made and do not apply them to the store again, so
// the old name comes back neither in the store nor on the server.
TEST_F(TagRequestsTest, ChangesMadeWhileOlderOnesWaitFollowThemAndTheReplayTakesNothingBack)
{
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        project->setName(QStringLiteral("Home and garden"));
        project->setEdited_since(1);
        project->setTimestamp(qint64(server.clock().now()));
    });
    projects->sendModifiedProjects();
    ASSERT_TRUE(projects->objectsBeingSent().contains(project));
    tags().setTagNames({QStringLiteral("home"), QStringLiteral("two words")}, project);
    settle();
    sendProjects();
    ASSERT_EQ(TagManager::queuedChanges(project).size(), 1);

    const QStringList renamed{QStringLiteral("house"), QStringLiteral("two words")};
    tags().removeTagName(QStringLiteral("home"), project);
    tags().addTagName(QStringLiteral("house"), project);
    EXPECT_EQ(sorted(project->getTagNames()), renamed);
    tags().sendProjectTags();
    settle();
    EXPECT_EQ(sorted(project->getTagNames()), renamed)
        << "the replayed change leaves the store alone: " << project->getTagNames().join(", ").toStdString();

    tags().deleteListTag(tags().getListTagForName(QStringLiteral("house"), context));
    const QStringList left{QStringLiteral("two words")};
    for (int tick = 0; tick < 5 && !TagManager::queuedChanges(project).isEmpty(); ++tick) {
        tags().sendProjectTags();
        settle();
        EXPECT_EQ(project->getTagNames(), left) << "tick " << tick << ": " << project->getTagNames().join(", ").toStdString();
    }
    EXPECT_EQ(tagPosts(), 4); // set, remove, add, remove: one at a time, oldest first
    sendProjects(); // the replays marked the project; the reply brings the server's tags
    EXPECT_EQ(project->getTagNames(), left);
    expectProjectsEqualServer();
}

// The same race for an item: a tag added while the item's own upload is on its way waits in the
// queue (adding leaves the item's edit mark alone, so nothing refuses the reply); the reply and a
// poll carrying another device's rename keep the queued tag and take the other fields.
TEST_F(TagRequestsTest, QueuedItemTagChangesOutliveMergesOfTheItem)
{
    TODOItem* item = syncedItem(QStringLiteral("Weed"));
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        item->setName(QStringLiteral("Weed the beds"));
        item->setEdited_since(1);
        item->setTimestamp(qint64(server.clock().now()));
    });
    loop->sendModifiedItems(); // the upload is on its way until the event loop runs
    ASSERT_TRUE(loop->objectsBeingSent().contains(item));
    tags().addTagName(QStringLiteral("Garden"), item);
    ASSERT_EQ(TagManager::queuedChanges(item).size(), 1);
    settle(); // the reply, without the queued tag, is merged

    const qint64 id = item->serverID();
    EXPECT_EQ(item->name(), QStringLiteral("Weed the beds"));
    EXPECT_EQ(item->getTagNames(), QStringList{QStringLiteral("garden")});
    EXPECT_EQ(item->versionID(), server.items().find(id)->value("version_id").toInteger());

    // Another device renames the item; the poll takes the name and leaves the tags.
    server.items().edit(id, {{"name", "Weed the roses"}});
    pullItem(id);
    EXPECT_EQ(item->name(), QStringLiteral("Weed the roses"));
    EXPECT_EQ(item->getTagNames(), QStringList{QStringLiteral("garden")});

    tags().sendItemTags();
    settle();
    EXPECT_EQ(tagPosts(), 1);
    EXPECT_EQ(serverTagNames(*server.items().find(id)), QStringList{QStringLiteral("garden")});
    expectProjectsEqualServer();
    expectStoreEqualsServer();
}

TEST_F(TagRequestsTest, TwentyFiveQueuedChangesGoTenAtATickAndSurviveARestart)
{
    QList<qint64> ids;
    for (int i = 0; i < 25; ++i)
        ids.append(syncedItem(QStringLiteral("item %1").arg(i))->serverID());
    rest->setIsOnline(false);
    for (qint64 id : ids)
        tags().addTagName(QStringLiteral("offline"), TODOItem::findWithID(id, context));

    restart();
    int queued = 0;
    for (qint64 id : ids)
        queued += int(TagManager::queuedChanges(TODOItem::findWithID(id, context)).size());
    ASSERT_EQ(queued, 25);
    for (int expected : {10, 20, 25, 25}) {
        tags().sendItemTags();
        settle();
        EXPECT_EQ(tagPosts(), expected);
    }
    for (qint64 id : ids)
        EXPECT_EQ(serverTagNames(*server.items().find(id)), QStringList{QStringLiteral("offline")}) << id;

    // Changes of one object go one at a time, in the order they were made.
    TODOItem* item = TODOItem::findWithID(ids.first(), context);
    rest->setIsOnline(false);
    tags().addTagName(QStringLiteral("x"), item);
    tags().removeTagName(QStringLiteral("x"), item);
    tags().addTagName(QStringLiteral("y"), item);
    rest->setIsOnline(true);
    for (int tick = 0; tick < 3; ++tick) {
        tags().sendItemTags();
        settle();
    }
    EXPECT_EQ(tagPosts(), 28);
    loop->sendModifiedItems(); // the removal marked the item
    settle();
    expectProjectsEqualServer();
}

TEST_F(TagRequestsTest, ChangesOfNewObjectsWaitForTheirServerId)
{
    TODOItem* item = newLocalItem(project, QStringLiteral("new item"));
    tags().addTagName(QStringLiteral("Errand"), item);
    tags().sendItemTags();
    settle();
    EXPECT_EQ(tagPosts(), 0);
    loop->sendModifiedItems();
    settle();
    ASSERT_TRUE(item->isValidUniID());
    tags().sendItemTags();
    settle();
    EXPECT_EQ(tagPosts(), 1);
    EXPECT_EQ(serverTagNames(*server.items().find(item->serverID())), QStringList{QStringLiteral("errand")});

    // A project's changes go as soon as its first upload gave it its id.
    TODOList* fresh = newLocalProject(QStringLiteral("Client work"));
    tags().addTagName(QStringLiteral("Client"), fresh);
    tags().sendProjectTags();
    settle();
    EXPECT_EQ(tagPosts(), 1);
    sendProjects();
    ASSERT_TRUE(fresh->isValidUniID());
    settle();
    EXPECT_EQ(tagPosts(), 2);
    EXPECT_EQ(lastTagBody().value("object").toString(), fresh->getResourceURI());
    EXPECT_EQ(fresh->getTagNames(), QStringList{QStringLiteral("client")}); // the creation reply carries none
    sendProjects(); // the tag change marked it; its upload leaves the tags alone
    expectProjectsEqualServer();
}

TEST_F(TagRequestsTest, NamesAndTagTests)
{
    const std::pair<const char*, bool> names[] = {
        {"", false}, {"café", false}, {"work", true}, {"Q3 plan-2", true},
    };
    for (const auto& [name, valid] : names)
        EXPECT_EQ(TagManager::isValidTagName(QString::fromUtf8(name)), valid) << name;

    rest->processPendingChangesDisablingRegistrationWithBlock(
        [&] { project->addTagsObject(tags().getListTagForName(QStringLiteral("archived"), context)); });
    EXPECT_TRUE(tags().list(project, QStringLiteral("archived")));
    EXPECT_FALSE(tags().list(project, QStringLiteral("Archived")));
    EXPECT_EQ(tags().allListTagsInContext(context, QStringLiteral("ARC")).size(), 1);
    EXPECT_TRUE(tags().allListTagsInContext(context, QStringLiteral("x")).isEmpty());
}
