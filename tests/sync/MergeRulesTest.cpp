// The item merge rules: update, refuse, keep, create, ignore or wait for the project.
#include "SyncFixture.h"

#include "model/ItemTag.h"
#include "model/TagManager.h"
#include "sync/ItemPageMerge.h"

// Drives the item merge by hand, one server copy at a time, and checks what becomes of the local
// item. The main fixture keeps a synced local item at server id 1001, version 8, and builds rival
// copies of it in a scratch context; a test hands such a copy to the update or create path and
// then reads the local item, the returned result and the error. Local changes made inside the
// block that disables registration do not count as user edits, while a change made outside it,
// followed by processPendingChanges on the context, becomes an unsent edit. The second fixture
// sends JSON items through a polled page and through the change channel to check which local copy
// receives the change.
class MergeRulesTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        goOnline();
        project = addProject();
        scratch = std::make_unique<ObjectContext>(context);
        // Built with registration disabled and the edit mark cleared, so the item looks like one
        // already in step with the server. With an edit mark left on it, the plain update tests
        // would meet the unsent edit rules instead.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            local = document->newItemForProject(project, QStringLiteral("local"));
            local->setServerID(1001);
            local->setVersionID(8);
            local->setTimestamp(1000);
            local->setEdited_since(0);
        });
    }

    void TearDown() override
    {
        scratch.reset(); // a child of the main context: it goes first
        SyncFixture::TearDown();
    }

    // The copy carries the local item's server id, so it counts as a version of that item until a
    // test gives it another id. It has no local id and no quadrant, which the tests on those
    // fields rely on. Passing nullopt as the project leaves the project URIs unset, as the inbox
    // cases need.
    TODOItem* serverCopy(qint64 version, qint64 timestamp, const QString& name = QStringLiteral("server"),
                         std::optional<qint64> projectID = kProjectID)
    {
        auto* item = scratch->insert<TODOItem>();
        item->setServerID(1001);
        item->setVersionID(version);
        item->setTimestamp(timestamp);
        item->setName(name);
        item->setState(0);
        item->setEditedByDevice(QStringLiteral("another-device"));
        if (projectID)
            item->setProjectURIs(QStringList{fakeserver::FakeSyncServer::projectUri(*projectID)});
        return item;
    }

    // Runs the merge with registration disabled, so the values written by it are not marked as
    // local edits to be sent back. The error may be null when a test does not look at the reason.
    bool update(TODOItem* target, TODOItem* server, std::optional<SyncError>* error)
    {
        bool result = false;
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { result = loop->_update(target, server, error); });
        return result;
    }

    TODOList* project = nullptr;
    TODOItem* local = nullptr;
    // Server copies live here, apart from the main context that holds the local items; a created
    // item must end up in the main one.
    std::unique_ptr<ObjectContext> scratch;
};

TEST_F(MergeRulesTest, VersionsAndTimestampsDecide)
{
    struct Case
    {
        const char* name;
        qint64 localVersion, serverVersion, localTimestamp, serverTimestamp;
        // Whether the server's values replace the local ones. A copy that is passed over is still
        // a success without an error, so the return value alone does not tell the two apart.
        bool applied;
    };
    // The version is compared first and the timestamp only breaks a tie: local 9 against server 8
    // keeps the local item although the server's timestamp is 2000 against 1000. At equal versions
    // the local item wins only when strictly later, so 1010 against 1000 keeps it, while 1000
    // against 1000 takes the server's copy.
    const Case cases[] = {
        {"older local version", 7, 8, 1000, 1000, true},
        {"newer local version", 9, 8, 1000, 2000, false},
        {"equal versions, local later", 8, 8, 1010, 1000, false},
        {"equal versions, equal timestamps", 8, 8, 1000, 1000, true},
        {"equal versions, server later", 8, 8, 1000, 1001, true},
    };
    for (const Case& c : cases) {
        // Puts the item back for each case, since an applied copy has changed its name and
        // version. Clearing the requested time lets the check below tell whether this very merge
        // set it.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            local->setName(QStringLiteral("local"));
            local->setVersionID(c.localVersion);
            local->setTimestamp(c.localTimestamp);
            local->setRequestedTime(std::nullopt);
        });
        std::optional<SyncError> error;
        EXPECT_TRUE(update(local, serverCopy(c.serverVersion, c.serverTimestamp), &error)) << c.name;
        EXPECT_FALSE(error) << c.name;
        EXPECT_EQ(local->name(), c.applied ? QStringLiteral("server") : QStringLiteral("local")) << c.name;
        EXPECT_EQ(local->versionID(), c.applied ? c.serverVersion : c.localVersion) << c.name;
        EXPECT_EQ(local->edited_since(), 0) << c.name;
        EXPECT_EQ(local->hasValueAt(TODOItem::requestedTimeAttribute), c.applied) << c.name;
        if (c.applied) {
            // An applied update stamps the item with the current server time, not with the
            // timestamp that came with the copy.
            EXPECT_EQ(local->requestedTime(), *rest->getServerSecondsSince1970()) << c.name;
        }
    }
}

TEST_F(MergeRulesTest, RefusalsNameTheirReason)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        // Takes back what arrange did; without it, the next case could be refused for the previous
        // reason and report the wrong code.
        std::function<void()> undo;
        int code;
    };
    // The first case sets the edit mark directly with registration disabled, so there is no
    // recorded field to put on top of the server's copy, and the update is refused even for a much
    // newer version. Holding the project blocks its item with the same code as holding the item
    // itself.
    const Case cases[] = {
        {"unsent local edit",
         [&] { rest->processPendingChangesDisablingRegistrationWithBlock([&] { local->setEdited_since(1); }); },
         [&] { rest->processPendingChangesDisablingRegistrationWithBlock([&] { local->setEdited_since(0); }); },
         SyncError::ItemHasUnsentEdit},
        {"being sent", [&] { loop->objectsBeingSent().insert(local); }, [&] { loop->objectsBeingSent().clear(); },
         SyncError::ItemBeingSent},
        {"item held", [&] { rest->setEditingObjects({local}, QStringLiteral("nameTextViewItemViewController")); },
         [&] { rest->setEditingObjects({}, QString()); }, SyncError::ItemBeingEdited},
        {"project held", [&] { rest->setEditingObjects({project}, QStringLiteral("textFieldQuadrantView")); },
         [&] { rest->setEditingObjects({}, QString()); }, SyncError::ItemBeingEdited},
        {"instant sync off", [&] { rest->setIsOnline(false); }, [&] { rest->setIsOnline(true); },
         SyncError::InstantSyncNotPossible},
    };
    for (const Case& c : cases) {
        c.arrange();
        std::optional<SyncError> error;
        // Version 99 against 8 would win on version alone, so only the arranged condition can be
        // what stops it.
        EXPECT_FALSE(update(local, serverCopy(99, 5000), &error)) << c.name;
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->domain, QStringLiteral("vornhalt.quexel.ErrorDomain")) << c.name;
        EXPECT_EQ(error->code, c.code) << c.name;
        EXPECT_EQ(error->object, local) << c.name;
        EXPECT_EQ(local->name(), QStringLiteral("local")) << c.name;
        c.undo();
    }
}

TEST_F(MergeRulesTest, APageAsksOnceWhetherItCanSyncAndTheNextPageAsksAgain)
{
    rest->setIsOnline(false);
    {
        // The scope ends with this block, before the connection comes back. The next scope must
        // ask again: if the refusal outlived its page, the update at the end would fail although
        // the client is online.
        const ItemMergeRules::PageScope page(loop->mergeRules());
        std::optional<SyncError> error;
        EXPECT_FALSE(update(local, serverCopy(9, 5000), &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, SyncError::InstantSyncNotPossible);
    }
    rest->setIsOnline(true);
    const ItemMergeRules::PageScope nextPage(loop->mergeRules());
    EXPECT_TRUE(update(local, serverCopy(9, 5000), nullptr));
    EXPECT_EQ(local->name(), QStringLiteral("server"));
}

TEST_F(MergeRulesTest, UnknownItemsAreCreatedIgnoredOrWaitForTheirProject)
{
    struct Case
    {
        const char* name;
        bool inbox;
        int state;
        bool fromThisDevice;
        std::optional<qint64> projectID;
        // Means the item is dealt with, not that it was stored: an ignored item is also taken and
        // reports success. Only the item that has to wait for its project is not taken, and its
        // success callback has not run by the time the call returns.
        bool taken;
        bool created;
    };
    // The item of project 9999 is in state 2, yet it waits instead of being ignored as the trashed
    // item of a known project is. So a missing project matters even for an item that would not be
    // created.
    const Case cases[] = {
        {"open item of a known project", false, 0, false, kProjectID, true, true},
        {"made by this device", false, 0, true, kProjectID, true, false},
        {"trashed item of a known project", false, 2, false, kProjectID, true, false},
        {"deleted item of a known project", false, 3, false, kProjectID, true, false},
        {"item of an unknown project", false, 2, false, 9999, false, false},
        {"open inbox item", true, 0, false, std::nullopt, true, true},
        {"trashed inbox item", true, 2, false, std::nullopt, true, false},
    };
    qint64 nextID = 5000;
    for (const Case& c : cases) {
        TODOItem* server = serverCopy(1, 1000, QLatin1String(c.name), c.projectID);
        // A fresh id for each case, from 5001 on, keeps the copy from matching the local item 1001
        // or an item created by an earlier case.
        server->setServerID(++nextID);
        server->setState(c.state);
        if (c.fromThisDevice)
            server->setEditedByDevice(Utils::getDeviceUID());
        TODOItem* created = nullptr;
        bool succeeded = false;
        bool taken = false;
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            auto success = [&](TODOItem*) { succeeded = true; };
            taken = c.inbox ? loop->mergeRules().updateOrCreateInboxItem(&created, server, success, {})
                            : loop->mergeRules().updateOrCreateItem(&created, server, success, {});
        });
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_EQ(created != nullptr, c.created) << c.name;
        EXPECT_EQ(succeeded, c.taken) << c.name;
        if (created) {
            EXPECT_EQ(created->context(), context) << c.name;
            EXPECT_EQ(created->name(), QLatin1String(c.name)) << c.name;
            EXPECT_EQ(created->edited_since(), 0) << c.name;
            EXPECT_EQ(created->list(), c.inbox ? nullptr : project) << c.name;
            // Creation leaves the requested time unset, unlike an applied update, which stamps it.
            EXPECT_FALSE(created->hasValueAt(TODOItem::requestedTimeAttribute)) << c.name;
        }
    }
}

TEST_F(MergeRulesTest, ItemsOfOneMissingProjectShareOneProjectRequest)
{
    int projectRequests = 0;
    std::function<void(TODOList*)> finish;
    rest->setProjectFetcher([&](qint64 projectID, bool withItems, std::function<void(TODOList*)> success, SyncFailure) {
        EXPECT_EQ(projectID, 9999);
        EXPECT_TRUE(withItems);
        ++projectRequests;
        finish = success;
    });
    QList<TODOItem*> delivered;
    for (qint64 id : {6001, 6002, 6003}) {
        TODOItem* server = serverCopy(1, 1000, QStringLiteral("x"), 9999);
        server->setServerID(id);
        TODOItem* none = nullptr;
        EXPECT_FALSE(loop->mergeRules().updateOrCreateItem(&none, server, [&](TODOItem* item) { delivered.append(item); }, {}));
    }
    EXPECT_EQ(projectRequests, 1);
    ASSERT_TRUE(finish);
    // The fetch ends without a project, and the waiters must still be called back rather than left
    // hanging.
    finish(nullptr);
    EXPECT_EQ(delivered.size(), 3); // each waiter hears, with what the store holds then (nothing here)
}

TEST_F(MergeRulesTest, AServerCopyInStateThreeIsApplied)
{
    // State 3 reaches an item that exists here, whereas an unknown item in that state is ignored
    // and not created.
    TODOItem* server = serverCopy(9, 2000);
    server->setState(3);
    EXPECT_TRUE(update(local, server, nullptr));
    EXPECT_EQ(local->state(), 3);
}

// The sender refuses an item without its local id: a merged item always has one.
TEST_F(MergeRulesTest, AnItemWithoutItsLocalIdFromTheServerKeepsOrDrawsOne)
{
    const qint64 before = local->id_();
    ASSERT_NE(before, 0);
    EXPECT_TRUE(update(local, serverCopy(9, 2000, QStringLiteral("renamed")), nullptr));
    ASSERT_EQ(local->name(), QStringLiteral("renamed"));
    EXPECT_EQ(local->id_(), before) << "an update without the id keeps the one it had here";
    // The first update brought the local item to version 9, so this copy needs version 10 to be
    // newer.
    TODOItem* named = serverCopy(10, 3000);
    named->setId_(55);
    EXPECT_TRUE(update(local, named, nullptr));
    EXPECT_EQ(local->id_(), 55) << "the server's id is taken as it comes";

    for (const bool inbox : {false, true}) {
        TODOItem* unknown = serverCopy(1, 1000, QStringLiteral("unknown"), inbox ? std::nullopt : std::optional(kProjectID));
        unknown->setServerID(inbox ? 8002 : 8001);
        TODOItem* created = nullptr;
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            inbox ? loop->mergeRules().updateOrCreateInboxItem(&created, unknown, {}, {})
                  : loop->mergeRules().updateOrCreateItem(&created, unknown, {}, {});
        });
        ASSERT_NE(created, nullptr) << inbox;
        EXPECT_NE(created->id_(), 0) << inbox;
        if (!inbox) {
            // The local item has id 55 by now; a drawn id must not collide with it.
            EXPECT_NE(created->id_(), local->id_());
        }
    }
}

TEST_F(MergeRulesTest, AnItemWithoutAQuadrantFromTheServerStaysInOne)
{
    struct Case
    {
        const char* name;
        std::optional<int> sent; // nothing: the server's item names no quadrant
        int localBefore;
        int updated; // the local item's quadrant after the update, and after an unsent edit is put on top
        int created; // a new item's quadrant
    };
    // Valid quadrants run from 0 to 3. A missing or out of range value leaves an existing item
    // where it was and puts a new one in 0: a sent 7 keeps the local 1, and the created item gets
    // 0.
    const Case cases[] = {
        {"a quadrant named", 2, 1, 2, 2},
        {"no quadrant", std::nullopt, 3, 3, 0},
        {"a quadrant past the fourth", 7, 1, 1, 0},
        {"a negative quadrant", -1, 2, 2, 0},
    };
    qint64 nextID = 7000;
    for (const Case& c : cases) {
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            local->setQuadrant(c.localBefore);
            // The previous case left the item at version 3, so it goes back to 1 to make the
            // server's version 2 newer again.
            local->setVersionID(1);
        });
        TODOItem* server = serverCopy(2, 2000);
        if (c.sent)
            server->setQuadrant(*c.sent);
        EXPECT_TRUE(update(local, server, nullptr)) << c.name;
        EXPECT_EQ(local->quadrant(), c.updated) << c.name;
        EXPECT_TRUE(local->hasValueAt(TODOItem::quadrantAttribute)) << c.name;

        TODOItem* unknown = serverCopy(1, 1000, QLatin1String(c.name));
        unknown->setServerID(++nextID);
        if (c.sent)
            unknown->setQuadrant(*c.sent);
        TODOItem* created = nullptr;
        rest->processPendingChangesDisablingRegistrationWithBlock(
            [&] { loop->mergeRules().updateOrCreateItem(&created, unknown, {}, {}); });
        ASSERT_NE(created, nullptr) << c.name;
        EXPECT_EQ(created->quadrant(), c.created) << c.name;
        EXPECT_TRUE(created->hasValueAt(TODOItem::quadrantAttribute)) << c.name;

        // An unsent rename here meets another device's newer version and goes on top of it.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { local->setQuadrant(c.localBefore); });
        // Only the name may count as edited. The quadrant was reset with registration disabled
        // just before; were it recorded as an edit too, the local 1 would stay on top of the
        // server's 2 in the first case.
        local->setName(QStringLiteral("renamed here"));
        context->processPendingChanges();
        ASSERT_EQ(local->edited_since(), 1) << c.name;
        TODOItem* newer = serverCopy(local->versionID() + 1, 3000);
        if (c.sent)
            newer->setQuadrant(*c.sent);
        EXPECT_TRUE(update(local, newer, nullptr)) << c.name << ", under an unsent edit";
        EXPECT_EQ(local->name(), QStringLiteral("renamed here")) << c.name << ", under an unsent edit";
        EXPECT_EQ(local->quadrant(), c.updated) << c.name << ", under an unsent edit";
        EXPECT_TRUE(local->hasValueAt(TODOItem::quadrantAttribute)) << c.name << ", under an unsent edit";
        // Drops the edit mark so that the next case begins with a plain update again.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { local->setEdited_since(0); });
    }
}

TEST_F(MergeRulesTest, AnUnsentEditGoesOnTopOfANewerServerVersion)
{
    struct Case
    {
        const char* name;
        qint64 serverVersion;
        bool rebased; // else refused for the unsent edit
    };
    // The edit began on version 8. Version 9 is therefore news from elsewhere: its quadrant 3 is
    // taken and the name "mine" stays on top. Version 8 is what the edit already builds on, so the
    // copy is refused and the quadrant stays 0.
    const Case cases[] = {
        {"another device's newer version", 9, true},
        {"the version the edit began on", 8, false},
    };
    for (const Case& c : cases) {
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            local->setName(QStringLiteral("local"));
            local->setQuadrant(0);
            local->setVersionID(8);
            local->setEdited_since(0);
        });
        // The user renames the item; the edit marking records the field.
        local->setName(QStringLiteral("mine"));
        context->processPendingChanges();
        ASSERT_EQ(local->edited_since(), 1) << c.name;

        TODOItem* server = serverCopy(c.serverVersion, 5000, QStringLiteral("theirs"));
        server->setQuadrant(3);
        std::optional<SyncError> error;
        EXPECT_EQ(update(local, server, &error), c.rebased) << c.name;
        EXPECT_EQ(local->name(), QStringLiteral("mine")) << c.name;
        EXPECT_EQ(local->quadrant(), c.rebased ? 3 : 0) << c.name;
        // Holds in both cases: the rebased item moves up to 9, and the refused one stays at 8,
        // which is also the server's version there.
        EXPECT_EQ(local->versionID(), c.serverVersion) << c.name;
        // The edit is still unsent after the rebase, so the mark must survive or the rename would
        // not be sent.
        EXPECT_EQ(local->edited_since(), 1) << c.name;
        if (!c.rebased) {
            ASSERT_TRUE(error) << c.name;
            EXPECT_EQ(error->code, SyncError::ItemHasUnsentEdit) << c.name;
        }
    }
}

// A store may hold a set-aside copy (state 3) of an item beside its live copy, both with the same
// server id. A change from the server goes to the live copy, whichever comes first in the store,
// and never brings the set-aside copy back as a second live item.
class ServerIDLookUpTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        goOnline();
        project = addProject();
    }

    TODOList* project = nullptr;
};

TEST_F(ServerIDLookUpTest, AServerChangeGoesToTheLiveCopyOfItsItem)
{
    struct Case
    {
        const char* name;
        std::vector<int> copyStates; // in the store's order
        // Index into copyStates of the copy that must receive the change.
        size_t changedCopy;
    };
    // With no live copy beside it, a lone set-aside copy does take the change and goes back to
    // state 0. With a live copy present, the one in state 3 keeps its name, version and state in
    // either order.
    const Case cases[] = {
        {"live only", {0}, 0},
        {"set aside only", {3}, 0},
        {"set aside, then live", {3, 0}, 1},
        {"live, then set aside", {0, 3}, 0},
    };
    struct Path
    {
        const char* name;
        std::function<void(const QJsonObject& item)> merge;
    };
    const Path paths[] = {
        {"polled page",
         [&](const QJsonObject& item) {
             const PollingStream::Page page =
                 ItemPageMerge(*rest, loop->mergeRules()).merge({{"objects", QJsonArray{item}}}, false);
             EXPECT_EQ(page.takenCount, 1);
         }},
        {"change channel", [&](const QJsonObject& item) { loop->processItemDictionaryFromWebSocket(item); }},
    };
    for (const Path& path : paths) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(path.name) + ", " + c.name);
            // Every round seeds a new server item, so copies left in the store by earlier rounds
            // have other server ids and do not disturb the look-up or the count.
            const qint64 id = server.items().seed(serverItem(kProjectID, QStringLiteral("Call Bob"))).value("id").toInteger();
            std::vector<TODOItem*> copies;
            // The copies are left at version 1 without an edit mark, so the server's version 2 is
            // newer and no unsent edit stands in its way.
            rest->processPendingChangesDisablingRegistrationWithBlock([&] {
                for (const int state : c.copyStates) {
                    TODOItem* copy = document->newItemForProject(project, QStringLiteral("copy"));
                    copy->setServerID(id);
                    copy->setVersionID(1);
                    copy->setState(state);
                    copy->setEdited_since(0);
                    copies.push_back(copy);
                }
            });
            server.clock().advance(1);
            server.items().edit(id, {{"name", "Call Bob back"}});

            path.merge(*server.items().find(id));

            for (size_t i = 0; i < copies.size(); ++i) {
                const bool changed = i == c.changedCopy;
                EXPECT_EQ(copies[i]->name().toStdString(), changed ? "Call Bob back" : "copy") << i;
                EXPECT_EQ(copies[i]->versionID(), changed ? 2 : 1) << i;
                EXPECT_EQ(copies[i]->state(), changed ? 0 : c.copyStates[i]) << i;
            }
            const QList<TODOItem*> items = localItems();
            // The count is unchanged, so the merge updated a copy in place and did not create a
            // further item for the same server id.
            EXPECT_EQ(std::count_if(items.cbegin(), items.cend(), [id](TODOItem* item) { return item->serverID() == id; }),
                      qsizetype(copies.size()));
        }
    }
}
