// A project edited here while another device changes it: whichever way the other device's change
// arrives (the change channel or a poll during the edit, or the 409 answer to the send after it),
// both changes end in the store and on the server, and the field edited here keeps this edit.
#include "ProjectSyncFixture.h"

#include "support/TestNames.h"

#include <ostream>
#include <vector>

namespace {

// One change to one field of the project: a text field under its store key (which the project
// forms use as their JSON key too), or a tag added.
struct FieldChange
{
    const char* name;
    const char* key; // "tags" adds the value as a tag
    const char* value;

    bool isTag() const { return QLatin1String(key) == QLatin1String("tags"); }
};

const FieldChange kEditsHere[] = {
    {"first quadrant title", "textFirstQuadrant", "Do now"},
    {"name", "name", "Home, renamed here"},
    {"tags", "tags", "mine"},
};

const FieldChange kChangesThere[] = {
    {"second quadrant title", "textSecondQuadrant", "Plan later"},
    {"name", "name", "Home, renamed there"},
    {"tags", "tags", "theirs"},
};

enum class Arrival {
    ChangeChannel,  // pushed while the project is held
    Poll,           // polled while the project is held
    ConflictOnSend, // not heard of until the server refuses the send of the edit
};

struct Case
{
    FieldChange here;
    FieldChange there;
    Arrival arrival;
};

std::string caseName(const Case& c)
{
    static const char* const arrivals[] = {"channel", "poll", "conflict"};
    const QString name = QStringLiteral("%1 here, %2 there, by %3")
                             .arg(QLatin1String(c.here.name), QLatin1String(c.there.name),
                                  QLatin1String(arrivals[int(c.arrival)]));
    return name.toStdString();
}

void PrintTo(const Case& c, std::ostream* out)
{
    *out << caseName(c);
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const FieldChange& here : kEditsHere)
        for (const FieldChange& there : kChangesThere)
            for (Arrival arrival : {Arrival::ChangeChannel, Arrival::Poll, Arrival::ConflictOnSend})
                cases.push_back(Case{here, there, arrival});
    return cases;
}

class ProjectEditedOnTwoDevicesTest : public ProjectSyncFixture, public ::testing::WithParamInterface<Case>
{
protected:
    static inline const QString kComponent = QStringLiteral("textFieldQuadrantView");

    void SetUp() override
    {
        ProjectSyncFixture::SetUp();
        goOnline();
        const qint64 id = server.projects()
                              .seed({{"name", "Home"},
                                     {"state", 0},
                                     {"textFirstQuadrant", "Urgent"},
                                     {"textSecondQuadrant", "Important"},
                                     {"editedByDevice", "another-device"},
                                     {"tags", QJsonArray{QJsonObject{{"name", "family"}}}}})
                              .value("idd")
                              .toInteger();
        projects->getProjectWithID(id, true, [&](TODOList* fetched) { project = fetched; }, {});
        ASSERT_TRUE(testsupport::waitUntil([&] { return project != nullptr; }));
        settle();
        ASSERT_EQ(project->versionID(), 1);
    }

    void changeHere(const FieldChange& change)
    {
        if (change.isTag())
            tags().addTagName(QLatin1String(change.value), project);
        else
            project->setValue(QLatin1String(change.key), QLatin1String(change.value));
        context->processPendingChanges();
    }

    void changeThere(const FieldChange& change)
    {
        QJsonObject changes;
        if (change.isTag()) {
            QJsonArray tagList = server.projects().find(project->id_())->value(QStringLiteral("tags")).toArray();
            tagList.append(QJsonObject{{"name", QLatin1String(change.value)}});
            changes.insert(QStringLiteral("tags"), tagList);
        } else {
            changes.insert(QLatin1String(change.key), QLatin1String(change.value));
        }
        ASSERT_TRUE(server.projects().edit(project->id_(), changes));
    }

    // Sends until nothing of the project waits (a refused send is followed by one on top of the
    // server's version), a few rounds at most.
    void sendUntilSent()
    {
        for (int round = 0; round < 4 && project->edited_since() != 0; ++round)
            sendProjects();
    }

    TODOList* project = nullptr;
};

TEST_P(ProjectEditedOnTwoDevicesTest, BothChangesEndOnBothSides)
{
    const Case& c = GetParam();
    const qint64 id = project->id_();

    // The user starts typing; the other device's change reaches the server meanwhile.
    rest->setEditingObjects({project}, kComponent);
    server.clock().advance(5);
    changeThere(c.there);
    switch (c.arrival) {
    case Arrival::ChangeChannel:
        projects->processProjectDictionaryFromWebSocket(*server.projects().find(id));
        break;
    case Arrival::Poll:
        projects->GETModifiedProjects(true);
        settle();
        break;
    case Arrival::ConflictOnSend:
        break;
    }
    if (c.arrival != Arrival::ConflictOnSend) {
        EXPECT_TRUE(projects->localEdits().isStaleWhileEditing(project)) << "the newer version is not noted";
    }
    EXPECT_EQ(project->versionID(), 1) << "the project changed under the user's hands";

    // The edit ends a little later, and what it changed goes out.
    clock.advanceSeconds(10);
    changeHere(c.here);
    settle();
    rest->setEditingObjects({}, kComponent);
    settle();
    sendUntilSent();

    const QJsonObject stored = *server.projects().find(id);
    if (!c.here.isTag()) {
        EXPECT_EQ(stored.value(QLatin1String(c.here.key)).toString(), QLatin1String(c.here.value)) << "this edit is lost";
    }
    const bool sameField = QLatin1String(c.here.key) == QLatin1String(c.there.key);
    if (!c.there.isTag() && !sameField) {
        EXPECT_EQ(stored.value(QLatin1String(c.there.key)).toString(), QLatin1String(c.there.value))
            << "the other device's change is lost";
    }
    QStringList expectedTags{QStringLiteral("family")};
    for (const FieldChange* change : {&c.here, &c.there})
        if (change->isTag())
            expectedTags.append(QLatin1String(change->value));
    EXPECT_EQ(serverTagNames(stored), sorted(expectedTags));

    for (const FieldChange* change : {&c.here, &c.there}) {
        if (!change->isTag()) {
            EXPECT_EQ(project->value(QLatin1String(change->key)).toString(),
                      stored.value(QLatin1String(change->key)).toString())
                << change->key;
        }
    }
    EXPECT_EQ(project->textSecondQuadrant(), stored.value(QStringLiteral("textSecondQuadrant")).toString());
    EXPECT_EQ(project->versionID(), stored.value(QStringLiteral("version_id")).toInteger());
    EXPECT_FALSE(projects->isBlocked(project));
    expectProjectsEqualServer();
}

INSTANTIATE_TEST_SUITE_P(FieldsAndArrivals, ProjectEditedOnTwoDevicesTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return testsupport::testNameOf(caseName(info.param)); });

} // namespace
