// The project merge rules: apply, keep, refuse, and create, restore or ignore unknown projects.
#include "ProjectSyncFixture.h"

// The merge rules are called directly with hand-made server copies, so no fetch is needed to bring
// about a given mix of versions, timestamps and states. The copies live in a child context, apart
// from the main store that holds the project they are merged into. Every test starts from the same
// unedited project at version 8 and timestamp 1000, and runs the rule with change registration
// disabled. What matters afterwards is the rule's return value, the error or callback it delivers,
// and what is left in the main store.
class ProjectMergeTest : public ProjectSyncFixture
{
protected:
    void SetUp() override
    {
        ProjectSyncFixture::SetUp();
        goOnline();
        project = addProject();
        scratch = std::make_unique<ObjectContext>(context);
        // The baseline the cases are measured against. The mark is cleared because a project with
        // an unsent edit refuses the merge before versions are compared.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            project->setVersionID(8);
            project->setTimestamp(1000);
            project->setName(QStringLiteral("local"));
            project->setEdited_since(0);
        });
    }

    void TearDown() override
    {
        scratch.reset(); // a child of the main context: it goes first
        ProjectSyncFixture::TearDown();
    }

    // Made in the scratch context, so a lookup by id in the main store does not find the copy. It
    // is signed by another device, since a copy signed by this one is treated differently when the
    // project is unknown.
    TODOList* serverCopy(qint64 version, qint64 timestamp, const QString& name = QStringLiteral("server"), int state = 0,
                         qint64 id = kProjectID)
    {
        auto* copy = scratch->insert<TODOList>();
        copy->setId_(id);
        copy->setVersionID(version);
        copy->setTimestamp(timestamp);
        copy->setName(name);
        copy->setState(state);
        copy->setEditedByDevice(QStringLiteral("another-device"));
        return copy;
    }

    // Runs a rule with change registration disabled, so merged values do not count as user edits
    // that need sending. The rule's result leaves the block through a captured local.
    template <class Rule> bool merge(Rule rule)
    {
        bool result = false;
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { result = rule(); });
        return result;
    }

    TODOList* project = nullptr;
    std::unique_ptr<ObjectContext> scratch;
};

TEST_F(ProjectMergeTest, VersionsAndTimestampsDecide)
{
    struct Case
    {
        const char* name;
        qint64 localVersion, serverVersion, localTimestamp, serverTimestamp;
        bool applied;
    };
    // The version decides first: local 9 against server 8 keeps the local name although the
    // server's timestamp is later. Timestamps matter at equal versions, where 1010 against 1000
    // keeps the local copy and a tie goes to the server.
    const Case cases[] = {
        {"older local version", 7, 8, 1000, 1000, true},
        {"newer local version", 9, 8, 1000, 2000, false},
        {"equal versions, local ten seconds later", 8, 8, 1010, 1000, false},
        {"equal versions, equal timestamps", 8, 8, 1000, 1000, true},
    };
    for (const Case& c : cases) {
        // An applied case overwrites the name and stamps the requested time, so both are put back
        // before the next one.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            project->setName(QStringLiteral("local"));
            project->setVersionID(c.localVersion);
            project->setTimestamp(c.localTimestamp);
            project->setRequestedTime(std::nullopt);
        });
        std::optional<SyncError> error;
        // True also when the local values are kept: the copy was dealt with. False is reserved for
        // refusals, which come with an error.
        EXPECT_TRUE(merge([&] { return projects->update(project, serverCopy(c.serverVersion, c.serverTimestamp), &error); }))
            << c.name;
        EXPECT_FALSE(error) << c.name;
        EXPECT_EQ(project->name(), c.applied ? QStringLiteral("server") : QStringLiteral("local")) << c.name;
        EXPECT_EQ(project->edited_since(), 0) << c.name;
        // The requested time was emptied above, so having a value again shows that the copy was
        // applied; it is then the current server time.
        EXPECT_EQ(project->hasValueAt(TODOList::requestedTimeAttribute), c.applied) << c.name;
        if (c.applied) {
            EXPECT_EQ(project->requestedTime(), *rest->getServerSecondsSince1970()) << c.name;
        }
    }
}

TEST_F(ProjectMergeTest, RefusalsNameTheirReasonInBothRules)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
        int code;
        bool alsoUpdateOrCreate;
    };
    // Four independent reasons, each with its own code. Each is undone at the end of its round, so
    // that the next case cannot be refused for the previous reason.
    const Case cases[] = {
        {"unsent local edit",
         [&] { rest->processPendingChangesDisablingRegistrationWithBlock([&] { project->setEdited_since(1); }); },
         [&] { rest->processPendingChangesDisablingRegistrationWithBlock([&] { project->setEdited_since(0); }); },
         SyncError::ProjectHasUnsentEdit, true},
        {"being sent", [&] { projects->objectsBeingSent().insert(project); },
         [&] { projects->objectsBeingSent().clear(); }, SyncError::ProjectBeingSent, true},
        {"in the editing hold", [&] { rest->setEditingObjects({project}, QStringLiteral("textFieldQuadrantView")); },
         [&] { rest->setEditingObjects({}, QString()); }, SyncError::ProjectBeingEdited, true},
        {"instant sync refused", [&] { rest->setIsOnline(false); }, [&] { rest->setIsOnline(true); },
         SyncError::InstantSyncNotPossible, true},
    };
    for (const Case& c : cases) {
        c.arrange();
        std::optional<SyncError> error;
        // Version 99 with timestamp 5000 would win against version 8 with 1000, so nothing but the
        // arranged obstacle can cause the refusal.
        EXPECT_FALSE(merge([&] { return projects->update(project, serverCopy(99, 5000), &error); })) << c.name;
        ASSERT_TRUE(error) << c.name;
        EXPECT_TRUE(error->is(SyncError::Code(c.code))) << c.name;
        EXPECT_EQ(error->object, project) << c.name;

        std::optional<SyncError> failure;
        // The project is passed in as already known, so this rule has to update it and must give
        // the same reason as the direct update. The failure arrives within the call, hence no
        // waiting.
        TODOList* local = project;
        EXPECT_FALSE(merge([&] {
            return projects->updateOrCreateProject(&local, serverCopy(99, 5000), true, {},
                                                   [&](const std::optional<SyncError>& e) { failure = e; });
        })) << c.name;
        ASSERT_TRUE(failure) << c.name;
        EXPECT_TRUE(failure->is(SyncError::Code(c.code))) << c.name;
        EXPECT_EQ(project->name(), QStringLiteral("local")) << c.name;
        c.undo();
    }
}

TEST_F(ProjectMergeTest, AServerCopyInStateThreeDiscardsTheItemsToo)
{
    QList<TODOItem*> items;
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        for (int i = 0; i < 5; ++i) {
            TODOItem* item = document->newItemForProject(project, QStringLiteral("item %1").arg(i));
            // Items 1 and 3 carry an unsent edit, items 0, 2 and 4 none. An item's own edit does
            // not save it from being discarded with its project.
            item->setEdited_since(i % 2);
            items.append(item);
        }
    });
    // Version 9 beats the local 8, and the project itself has no unsent edit, so the copy is
    // applied.
    EXPECT_TRUE(merge([&] { return projects->update(project, serverCopy(9, 2000, QStringLiteral("gone"), 3)); }));
    EXPECT_EQ(project->state(), 3);
    for (TODOItem* item : items) {
        EXPECT_EQ(item->state(), 3) << item->name().toStdString();
        // The marks are cleared as well, so the discarded items are not left waiting to be sent.
        EXPECT_EQ(item->edited_since(), 0) << item->name().toStdString();
    }
}

TEST_F(ProjectMergeTest, UnknownOrDeletedProjectsAreCreatedRestoredOrLeftAlone)
{
    struct Case
    {
        const char* name;
        int localState;  // -1: the store lacks the project
        int localMark;
        int serverState;
        bool fromThisDevice;
        bool restored;
    };
    // A project is created or restored when the server's copy is active and comes from another
    // device. An unknown project signed by this device is not created again, and a copy that is
    // not active leaves the local state as it was.
    const Case cases[] = {
        {"unknown, made by this device", -1, 0, 0, true, false},
        {"unknown, deleted on the server", -1, 0, 2, false, false},
        {"unknown, active elsewhere", -1, 0, 0, false, true},
        {"deleted here, active elsewhere", 2, 0, 0, false, true},
        {"deleted here with an unsent edit, active elsewhere", 2, 1, 0, false, true},
        {"discarded here, still deleted there", 3, 0, 1, false, false},
    };
    qint64 id = 3100;
    for (const Case& c : cases) {
        ++id;
        // The server needs the project and its item under the same id, because a restored project
        // has its items downloaded before success is reported.
        server.projects().seed({{"idd", id}, {"name", "remote"}, {"state", c.serverState}});
        server.items().seed(serverItem(id, QStringLiteral("its item")));
        TODOList* local = nullptr;
        if (c.localState >= 0) {
            // Stays null when the store lacks the project; that null tells the rule there is
            // nothing to update.
            rest->processPendingChangesDisablingRegistrationWithBlock([&] {
                local = document->newProjectToCopy();
                local->setId_(id);
                local->setName(QStringLiteral("here"));
                local->setState(c.localState);
                local->setEdited_since(c.localMark);
            });
        }
        TODOList* copy = serverCopy(2, 2000, QStringLiteral("remote"), c.serverState, id);
        if (c.fromThisDevice)
            copy->setEditedByDevice(Utils::getDeviceUID());
        bool called = false;
        TODOList* reported = nullptr;
        qsizetype itemsAtSuccess = -1;
        // Ignoring a copy is a success too: the call returns true and the success callback
        // receives null.
        EXPECT_TRUE(merge([&] {
            return projects->updateOrCreateProject(&local, copy, true,
                                                   [&](TODOList* p) {
                                                       called = true;
                                                       reported = p;
                                                       itemsAtSuccess = p ? p->contains().size() : -1;
                                                   },
                                                   {});
        })) << c.name;
        ASSERT_TRUE(testsupport::waitUntil([&] { return called; })) << c.name;
        TODOList* stored = TODOList::findWithID(id, context);
        if (!c.restored) {
            EXPECT_EQ(reported, nullptr) << c.name;
            // Minus one stands for an absent project on both sides of the comparison, so one check
            // covers both not created and state left unchanged.
            EXPECT_EQ(stored ? stored->state() : -1, c.localState) << c.name;
            continue;
        }
        ASSERT_NE(reported, nullptr) << c.name;
        // The callback hands out the object in the main store, not the scratch copy, which goes
        // away with its context.
        EXPECT_EQ(reported, stored) << c.name;
        EXPECT_EQ(stored->state(), 0) << c.name;
        EXPECT_EQ(stored->name(), QStringLiteral("remote")) << c.name;
        EXPECT_EQ(itemsAtSuccess, 1) << c.name; // reported once its items are in the store
        // A restored project keeps the mark it had: 1 for the case with an unsent edit, 0 for the
        // others.
        EXPECT_EQ(stored->edited_since(), c.localMark) << c.name;
    }
}
