// An item edited here while it is deleted elsewhere: whichever way the deletion arrives (the change
// channel or a poll, while the edit is held or after it while it is unsent, or the 409 answer to
// its send, before or after a restart), and when its project is discarded here or on another
// device, the deletion wins. The item ends deleted, no longer marked edited and with no record of
// its edited fields; nothing of it goes out, not in this round nor in the next; and as the
// deletion is merged, what the user typed is still on the local copy.
#include "ProjectSyncFixture.h"

#include "support/TestNames.h"

#include <ostream>
#include <vector>

namespace {

// What the user types, under the field's store key (the item's JSON key too), and the component
// that holds the item while it is typed.
struct FieldEdit
{
    const char* name;
    const char* key;
    const char* value;
    const char* component;
};

const FieldEdit kEdits[] = {
    {"notes", "descriptionText", "bring the receipt", "textViewNotesViewController"},
    {"title", "name", "Call Bob back", "nameTextViewItemViewController"},
};

const QString kNotesBefore = QStringLiteral("about the car");

class ItemDeletedElsewhere : public ProjectSyncFixture
{
protected:
    void SetUp() override
    {
        ProjectSyncFixture::SetUp();
        goOnline();
        project = addProject();
        QJsonObject object = serverItem(kProjectID, QStringLiteral("Call Bob"));
        object.insert(QStringLiteral("descriptionText"), kNotesBefore);
        object.insert(QStringLiteral("editedByDevice"), QStringLiteral("another-device"));
        id = server.items().seed(object).value(QStringLiteral("id")).toInteger();
        item = pullItem(id);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->edited_since(), 0);
        ASSERT_EQ(item->descriptionText(), kNotesBefore);
    }

    // The user's edit, marked as the program marks it.
    void type(const FieldEdit& edit)
    {
        item->setValue(QLatin1String(edit.key), QLatin1String(edit.value));
        context->processPendingChanges();
        ASSERT_EQ(item->edited_since(), 1) << edit.name;
    }

    void sendItems()
    {
        loop->sendModifiedItems();
        settle();
    }

    int uploads() const
    {
        return server.requestLog().count("PUT", QStringLiteral("item/*"))
            + server.requestLog().count("POST", QStringLiteral("item/*"));
    }

    // The next rounds of the loop, a send, a poll that brings the deletion again and a send, take
    // nothing of the item out and leave it deleted with nothing waiting.
    void expectLeftAlone(const std::string& name)
    {
        const int before = uploads();
        sendItems();
        loop->GETModifiedItems(true);
        settle();
        sendItems();
        EXPECT_EQ(uploads(), before) << name << ": sent after the deletion";
        EXPECT_EQ(item->state(), 3) << name;
        EXPECT_EQ(item->edited_since(), 0) << name;
        EXPECT_FALSE(loop->localEdits().has(item)) << name;
    }

    // As the deletion is merged: the item is deleted here, with no edit waiting, but it still holds
    // what the user typed (an open editor may show it); the server's copy never got the edit.
    void expectDeletedWithTheTypedText(const FieldEdit& edit, const std::string& name)
    {
        EXPECT_EQ(item->state(), 3) << name;
        EXPECT_EQ(item->edited_since(), 0) << name;
        EXPECT_FALSE(loop->localEdits().has(item)) << name;
        EXPECT_EQ(item->value(QLatin1String(edit.key)).toString(), QLatin1String(edit.value)) << name;
        const QJsonObject stored = *server.items().find(id);
        EXPECT_EQ(stored.value(QLatin1String(edit.key)).toString(),
                  QLatin1String(edit.key) == QLatin1String("name") ? QStringLiteral("Call Bob") : kNotesBefore)
            << name << ": the edit reached the server";
    }

    TODOList* project = nullptr;
    TODOItem* item = nullptr;
    qint64 id = 0;
};

// ---- The item deleted on another device ------------------------------------------------------------

enum class Arrival {
    ChannelWhileHeld,   // pushed while the item is being typed
    PollWhileHeld,      // polled while the item is being typed
    ChannelWhileUnsent, // pushed after the typing ended, before its send
    PollWhileUnsent,    // polled after the typing ended, before its send
    ConflictOnSend,     // not heard of until the server refuses the send of the edit
    // The same, for an edit typed after the deletion that outlived a restart: its record of edited
    // fields, kept in memory, did not.
    ConflictAfterRestart,
};

struct DeletionCase
{
    FieldEdit edit;
    Arrival arrival;

    bool held() const { return arrival == Arrival::ChannelWhileHeld || arrival == Arrival::PollWhileHeld; }
};

std::string caseName(const DeletionCase& c)
{
    static const char* const arrivals[] = {"channel while typed", "poll while typed", "channel before the send",
                                           "poll before the send", "conflict on the send",
                                           "conflict on the send after a restart"};
    return QStringLiteral("%1 typed, deleted by %2")
        .arg(QLatin1String(c.edit.name), QLatin1String(arrivals[int(c.arrival)]))
        .toStdString();
}

void PrintTo(const DeletionCase& c, std::ostream* out)
{
    *out << caseName(c);
}

std::vector<DeletionCase> deletionCases()
{
    std::vector<DeletionCase> cases;
    for (const FieldEdit& edit : kEdits)
        for (Arrival arrival : {Arrival::ChannelWhileHeld, Arrival::PollWhileHeld, Arrival::ChannelWhileUnsent,
                                Arrival::PollWhileUnsent, Arrival::ConflictOnSend, Arrival::ConflictAfterRestart})
            cases.push_back(DeletionCase{edit, arrival});
    return cases;
}

class ItemDeletedOnAnotherDeviceTest : public ItemDeletedElsewhere, public ::testing::WithParamInterface<DeletionCase>
{
};

TEST_P(ItemDeletedOnAnotherDeviceTest, TheDeletionWinsAndTheEditStaysHereUnsent)
{
    const DeletionCase& c = GetParam();
    const std::string name = caseName(c);
    const QString component = QLatin1String(c.edit.component);

    if (c.held()) {
        rest->setEditingObjects({item}, component);
    } else if (c.arrival != Arrival::ConflictAfterRestart) {
        ASSERT_NO_FATAL_FAILURE(type(c.edit));
    }

    // The other device deletes the item.
    server.clock().advance(5);
    ASSERT_TRUE(server.items().edit(id, {{"state", 3}}));
    switch (c.arrival) {
    case Arrival::ChannelWhileHeld:
    case Arrival::ChannelWhileUnsent:
        loop->processItemDictionaryFromWebSocket(*server.items().find(id));
        break;
    case Arrival::PollWhileHeld:
    case Arrival::PollWhileUnsent:
        loop->GETModifiedItems(true);
        settle();
        break;
    case Arrival::ConflictOnSend:
        sendItems();
        ASSERT_EQ(uploads(), 1) << name;
        EXPECT_EQ(server.requestLog().last("PUT", QStringLiteral("item/*"))->status, 409) << name;
        break;
    case Arrival::ConflictAfterRestart:
        clock.advanceSeconds(10);
        ASSERT_NO_FATAL_FAILURE(type(c.edit));
        ASSERT_NO_FATAL_FAILURE(restart());
        item = TODOItem::findWithID(id, context);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_EQ(item->edited_since(), 1) << name;
        sendItems();
        ASSERT_EQ(uploads(), 1) << name;
        EXPECT_EQ(server.requestLog().last("PUT", QStringLiteral("item/*"))->status, 409) << name;
        break;
    }

    if (c.held()) {
        EXPECT_TRUE(loop->localEdits().isStaleWhileEditing(item)) << name << ": the newer version is not noted";
        EXPECT_EQ(item->state(), 0) << name << ": the item changed under the user's hands";
        // The typing ends: the deletion is fetched again and merged.
        ASSERT_NO_FATAL_FAILURE(type(c.edit));
        rest->setEditingObjects({}, component);
        settle();
    }

    expectDeletedWithTheTypedText(c.edit, name);
    EXPECT_EQ(item->versionID(), server.items().find(id)->value(QStringLiteral("version_id")).toInteger()) << name;
    expectLeftAlone(name);
    const bool refusedSend = c.arrival == Arrival::ConflictOnSend || c.arrival == Arrival::ConflictAfterRestart;
    EXPECT_EQ(uploads(), refusedSend ? 1 : 0) << name;
}

INSTANTIATE_TEST_SUITE_P(FieldsAndArrivals, ItemDeletedOnAnotherDeviceTest, ::testing::ValuesIn(deletionCases()),
                         [](const ::testing::TestParamInfo<DeletionCase>& info) {
                             return testsupport::testNameOf(caseName(info.param));
                         });

// ---- The item's project discarded ------------------------------------------------------------------

struct DiscardCase
{
    FieldEdit edit;
    bool here; // else on another device, through the change channel
};

std::string caseName(const DiscardCase& c)
{
    return QStringLiteral("%1 typed, project discarded %2")
        .arg(QLatin1String(c.edit.name), c.here ? QStringLiteral("here") : QStringLiteral("on another device"))
        .toStdString();
}

void PrintTo(const DiscardCase& c, std::ostream* out)
{
    *out << caseName(c);
}

std::vector<DiscardCase> discardCases()
{
    std::vector<DiscardCase> cases;
    for (const FieldEdit& edit : kEdits)
        for (bool here : {true, false})
            cases.push_back(DiscardCase{edit, here});
    return cases;
}

class ItemOfADiscardedProjectTest : public ItemDeletedElsewhere, public ::testing::WithParamInterface<DiscardCase>
{
};

TEST_P(ItemOfADiscardedProjectTest, GoesWithItsProjectAndItsEditStaysHereUnsent)
{
    const DiscardCase& c = GetParam();
    const std::string name = caseName(c);
    ASSERT_NO_FATAL_FAILURE(type(c.edit));

    // The server takes a discarded project's items with it.
    server.clock().advance(5);
    if (c.here) {
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { project->setState(3); });
        sendItems();
        expectDeletedWithTheTypedText(c.edit, name);
        // The project's discard reaches the server by its own request.
        ASSERT_TRUE(server.projects().edit(kProjectID, {{"state", 3}}));
        ASSERT_TRUE(server.items().edit(id, {{"state", 3}}));
    } else {
        ASSERT_TRUE(server.projects().edit(kProjectID, {{"state", 3}}));
        ASSERT_TRUE(server.items().edit(id, {{"state", 3}}));
        projects->processProjectDictionaryFromWebSocket(*server.projects().find(kProjectID));
        settle();
        ASSERT_EQ(project->state(), 3) << name;
        expectDeletedWithTheTypedText(c.edit, name);
    }
    expectLeftAlone(name);
    EXPECT_EQ(uploads(), 0) << name;
}

INSTANTIATE_TEST_SUITE_P(FieldsAndDiscards, ItemOfADiscardedProjectTest, ::testing::ValuesIn(discardCases()),
                         [](const ::testing::TestParamInfo<DiscardCase>& info) {
                             return testsupport::testNameOf(caseName(info.param));
                         });

} // namespace
