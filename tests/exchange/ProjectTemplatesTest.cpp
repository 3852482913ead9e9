/*
 * Runs TemplateManager, and the sheet controller built on it, against a fake server that logs the
 * requests it gets. A test seeds templates in the server's state or uploads them, starts a call,
 * and uses waitUntil until a callback has set a local variable. It then compares what the callback
 * delivered with the request log, the server's state and the manager's cached list. The online
 * flag of rest and the failures queued on the server steer calls into their error paths. Callbacks
 * capture locals by reference, so a test has to see the outcome before those locals go out of
 * scope.
 */
#include "TemplateServerFixture.h"

#include "exchange/InstantiateTemplateWindowController.h"
#include "exchange/TemplateManager.h"
#include "model/OnboardingAnnouncement.h"
#include "platform/NotificationCenter.h"
#include "platform/PrivateFolder.h"
#include "tests/fakeserver/TemplateHandler.h"

#include <QDir>
#include <QFile>

namespace {

class ProjectTemplatesTest : public TemplateServerFixture
{
protected:
    // Writes straight into the server's state and so bypasses the manager, whose cache stays unset
    // until a list is fetched. The returned object carries the "id" that callers use to build
    // expected paths.
    QJsonObject seedTemplate(const QString& name, qint64 timestamp)
    {
        return server.state().templates.seed(
            {{"name", name}, {"notes", "n"}, {"content", "0a00"}, {"timestamp", timestamp}});
    }

    void SetUp() override
    {
        // rest is inherited and the manager takes its raw pointer, so the base fixture has to be
        // set up first.
        TemplateServerFixture::SetUp();
        templates = std::make_unique<TemplateManager>(rest.get());
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the manager was built on rest's raw pointer and must not outlive
        // it.
        templates.reset();
        TemplateServerFixture::TearDown();
    }

    // The files of the program's temporary folder that this process holds open (an upload's
    // file may have no name in the folder, so the open descriptors tell).
    static QFileInfoList uploadFiles()
    {
        // The trailing slash keeps a sibling folder whose name merely begins with the same text
        // from matching.
        const QString folder = PrivateFolder::temporaryFolder() + QLatin1Char('/');
        QFileInfoList open;
        // Linux shows each open descriptor here as a symbolic link. For a file without a name the
        // link's target does not exist, and QDir lists such broken links only with the System
        // filter. The target text still begins with the folder, which is why a prefix comparison
        // is enough.
        for (const QFileInfo& descriptor : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
            if (descriptor.symLinkTarget().startsWith(folder))
                open.append(descriptor);
        }
        return open;
    }

    // Made anew for each test, so no test sees a list cached by another.
    std::unique_ptr<TemplateManager> templates;
};

// Each case is looked at twice: first the open file while the request is under way, then the form
// that the server received. The cleaned name appears only in the file name parameter; the "name"
// part carries the name as it was given.
TEST_F(ProjectTemplatesTest, UploadSendsAPlainFormWithACleanedFileNameFromAPrivateFile)
{
    struct Case
    {
        QString name;
        QString notes; // null: none given
        QString fileName;
    };
    // In the second case the slash, the asterisk and the quotes are dropped while the colon and
    // the space stay. In the third the line break, the semicolon and the quotes are dropped, which
    // leaves a single harmless-looking word run. The extension is added after the cleaned name.
    const Case cases[] = {
        {QStringLiteral("Weekly review"), QString(), QStringLiteral("Weekly review.qxgrid")},
        {QStringLiteral("a/b:c*d \"x\""), QStringLiteral("Für alle"), QStringLiteral("ab:cd x.qxgrid")},
        // Nothing of the name can end the file name parameter or start a header line of its own.
        {QStringLiteral("Plan\r\nX-Injected: 1; filename=\"evil.sh\""), QString(),
         QStringLiteral("PlanX-Injected: 1 filename=evil.sh.qxgrid")},
    };
    const QByteArray envelope = QByteArray::fromHex("c23e020801");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Emptied for each case, so that exactly one POST can be expected below.
        server.requestLog().clear();
        std::optional<ProjectTemplate> added;
        // True only means that the upload was started; its result comes through a callback. FAIL()
        // leaves just the lambda, so after an error the test still runs on to the wait below,
        // where added stays empty.
        ASSERT_TRUE(templates->uploadTemplate(envelope, c.name, c.notes, [&](const ProjectTemplate& t) { added = t; },
                                           [](const std::optional<SyncError>& e) { FAIL() << e->description.toStdString(); }));
        // While it is sent, the envelope is in a file of the program's own temporary folder that
        // only the user can read.
        const QFileInfoList sending = uploadFiles();
        // This has to be checked before waitUntil, because the file is closed once the upload is
        // over and the list would be empty.
        ASSERT_EQ(sending.size(), 1);
        // QFileInfo follows the link, so permissions and size are those of the open file itself,
        // even when it has no name.
        EXPECT_EQ(sending.first().permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
        EXPECT_EQ(sending.first().size(), envelope.size());
        ASSERT_TRUE(testsupport::waitUntil([&] { return added.has_value(); }));
        EXPECT_EQ(added->name, c.name);
        EXPECT_GE(added->id_, 3001);
        EXPECT_EQ(added->creatorUsername, kEmail);
        EXPECT_TRUE(added->timestamp.isValid());

        const QList<fakeserver::RecordedRequest> posts = server.requestLog().matching("POST", "/api/v1/template/");
        ASSERT_EQ(posts.size(), 1);
        const fakeserver::FakeRequest& post = posts.first().request;
        EXPECT_EQ(post.queryValue(QStringLiteral("format")), QStringLiteral("json"));
        // As many headers are missing as there are client headers, so the upload carries none of
        // them. The list request in the next test carries them all.
        EXPECT_EQ(posts.first().missingClientHeaders.size(), fakeserver::FakeSyncServer::clientHeaderNames().size());
        const auto parts = fakeserver::TemplateHandler::formParts(post);
        // Without notes the part is left out altogether rather than sent empty.
        EXPECT_EQ(parts.keys(), c.notes.isNull() ? QStringList({"content", "name"})
                                                 : QStringList({"content", "name", "notes"}));
        EXPECT_EQ(QString::fromUtf8(parts.value("name").body), c.name);
        // Holds for missing notes too: an absent key gives an empty body, and Qt treats a null and
        // an empty string as equal.
        EXPECT_EQ(QString::fromUtf8(parts.value("notes").body), c.notes);
        EXPECT_EQ(parts.value("content").disposition, "form-data; name=\"content\"; filename=\"" + c.fileName.toUtf8() + "\"");
        EXPECT_EQ(parts.value("content").contentType, "application/octet-stream");
        EXPECT_EQ(parts.value("content").body, envelope);
        // The file may be closed a little later than the success callback runs, so this waits
        // instead of checking once.
        EXPECT_TRUE(testsupport::waitUntil([&] { return uploadFiles().isEmpty(); }));
    }
    // The test never calls getProjectTemplates, yet the cache has a value: each of the three
    // successful uploads left its entry there.
    ASSERT_TRUE(templates->projectTemplates().has_value());
    EXPECT_EQ(templates->projectTemplates()->size(), 3);

    // A failed upload removes its file as well.
    server.failures().failNext("POST", "template/", 500);
    bool failed = false;
    // The call still returns true, since the request could be started. The server's 500 arrives
    // later through the failure callback.
    ASSERT_TRUE(templates->uploadTemplate(envelope, QStringLiteral("T"), QString(), [](const ProjectTemplate&) {},
                                       [&](const std::optional<SyncError>&) { failed = true; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return failed; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return uploadFiles().isEmpty(); }));
}

// Follows the cache through its states: unset, filled by a list, shortened by a deletion, and left
// alone by a failed list.
TEST_F(ProjectTemplatesTest, ListReplacesTheCacheAndDeleteShortensIt)
{
    seedTemplate(QStringLiteral("Old"), 1500000000);
    const qint64 newer = seedTemplate(QStringLiteral("New"), 1510000000).value("id").toInteger();

    // The cache is an optional, which keeps "not fetched yet" apart from an empty list.
    EXPECT_FALSE(templates->projectTemplates().has_value());
    QList<ProjectTemplate> listed;
    bool done = false;
    // The return value is the cache as it stands at the time of the call, here still unset; the
    // fresh list comes through the callback. Both callbacks set done, so an error ends the wait at
    // once and shows up as a wrong list size.
    const auto cached = templates->getProjectTemplates([&](const QList<ProjectTemplate>& t) { listed = t; done = true; },
                                                    [&](const std::optional<SyncError>&) { done = true; });
    EXPECT_FALSE(cached.has_value());
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(templates->projectTemplates()->size(), 2);
    const fakeserver::RecordedRequest list = server.requestLog().matching("GET", "/api/v1/template/").first();
    EXPECT_EQ(list.request.queryValue(QStringLiteral("limit")), QStringLiteral("10000"));
    EXPECT_TRUE(list.missingClientHeaders.isEmpty());
    // The manager keeps the order in which the templates were seeded, so the newer one is at index
    // 1. Sorting by age is left to the sheet.
    const ProjectTemplate& newest = listed.at(1);
    EXPECT_EQ(newest.name, QStringLiteral("New"));
    EXPECT_EQ(newest.timestamp, QDateTime::fromSecsSinceEpoch(1510000000));
    EXPECT_EQ(newest.resourceURI, QStringLiteral("/api/v1/template/%1/").arg(newer));

    done = false;
    // The failure callback does nothing, so an error here shows only as done never becoming true.
    ASSERT_TRUE(templates->deleteTemplate(newest, [&] { done = true; }, [&](const std::optional<SyncError>&) {}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    EXPECT_FALSE(server.state().templates.find(newer).has_value());
    ASSERT_EQ(templates->projectTemplates()->size(), 1);
    EXPECT_EQ(templates->projectTemplates()->first().name, QStringLiteral("Old"));

    // A failed list keeps the cache and reports the error.
    server.failures().failNext("GET", "template/", 500);
    std::optional<SyncError> error;
    // Must be reset, or the wait below would end before the reply has come.
    done = false;
    templates->getProjectTemplates([&](const QList<ProjectTemplate>&) { done = true; },
                                [&](const std::optional<SyncError>& e) { error = e; done = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->httpStatus, 500);
    EXPECT_EQ(templates->projectTemplates()->size(), 1);
}

// The calls that would change something refuse with false and run neither callback. The list runs
// its failure callback before it returns, with no error object because no request was made.
TEST_F(ProjectTemplatesTest, WithoutAWayToSyncNothingIsSentAndOnlyTheListReportsAtOnce)
{
    const ProjectTemplate someTemplate{3001, QStringLiteral("T"), {}, {}, {}, {}, {}};
    rest->setIsOnline(false);
    int callbacks = 0;
    // Accepts any arguments, so one counter can stand in for success and failure callbacks of
    // different signatures.
    const auto count = [&](auto&&...) { ++callbacks; };
    EXPECT_FALSE(templates->uploadTemplate("x", QStringLiteral("T"), QString(), count, count));
    EXPECT_FALSE(templates->deleteTemplate(someTemplate, count, count));
    EXPECT_FALSE(templates->instantiateTemplate(someTemplate, QDateTime::currentDateTime(), count, count));
    EXPECT_EQ(callbacks, 0);

    bool failedWithNothing = false;
    templates->getProjectTemplates(count, [&](const std::optional<SyncError>& e) { failedWithNothing = !e; });
    EXPECT_TRUE(failedWithNothing);
    // Gives a request that was merely queued the chance to reach the log before the log is
    // checked.
    testsupport::spinEventLoop();
    EXPECT_TRUE(server.requestLog().all().isEmpty());
}

TEST_F(ProjectTemplatesTest, InstantiationSendsTheStartingDayAndMergesTheNewProject)
{
    const qint64 templateID = seedTemplate(QStringLiteral("Launch"), 1500000000).value("id").toInteger();
    const ProjectTemplate chosen{templateID, QStringLiteral("Launch"), {}, {}, {}, {}, {}};

    struct Case
    {
        std::optional<QDateTime> startingDate;
        QString sent; // null: no parameter
    };
    // Read once and used both as input and as expected value, so a change of day during the test
    // cannot set them apart.
    const QDateTime midnight = InstantiateTemplateWindowController::today();
    // Milliseconds are cut off, not rounded: 1600000000999 ms is sent as 1600000000, not
    // 1600000001. Without a starting date the parameter is left out.
    const Case cases[] = {
        {midnight, QString::number(midnight.toSecsSinceEpoch())},
        {QDateTime::fromMSecsSinceEpoch(1600000000999), QStringLiteral("1600000000")},
        {std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        server.requestLog().clear();
        TODOList* made = nullptr;
        ASSERT_TRUE(templates->instantiateTemplate(chosen, c.startingDate, [&](TODOList* p) { made = p; },
                                                [](const std::optional<SyncError>&) { FAIL(); }));
        ASSERT_TRUE(testsupport::waitUntil([&] { return made != nullptr; }));
        const fakeserver::FakeRequest request =
            server.requestLog().matching("GET", QStringLiteral("/api/v1/template/%1/instantiate/").arg(templateID))
                .first().request;
        // Presence is checked apart from the value, because a comparison of strings cannot tell a
        // null one from an empty one.
        EXPECT_EQ(request.query.hasQueryItem(QStringLiteral("starting_date")), !c.sent.isNull());
        EXPECT_EQ(request.queryValue(QStringLiteral("starting_date")), c.sent.isNull() ? QString() : c.sent);
        // The new project of the server, now in the store.
        const QJsonObject created = server.projects().objects().last();
        EXPECT_EQ(made->id_(), created.value("idd").toInteger());
        EXPECT_EQ(made->name(), QStringLiteral("Launch"));
        // Compares pointers: the callback hands over the very object that the store finds by this
        // id, not a copy.
        EXPECT_EQ(TODOList::findWithID(made->id_(), context), made);
    }

    // An unknown template is an error.
    std::optional<SyncError> error;
    // The manager does not look for the template in its cache first. It sends the request and
    // returns true, and the server's 404 comes back through the failure callback.
    ASSERT_TRUE(templates->instantiateTemplate(ProjectTemplate{9999, {}, {}, {}, {}, {}, {}}, std::nullopt,
                                            [](TODOList*) { FAIL(); },
                                            [&](const std::optional<SyncError>& e) { error = e; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error->httpStatus, 404);
}

// The sheet's window as a test sees it.
class SheetHost : public InstantiateTemplateWindowController::Host
{
public:
    bool confirmDelete(const QString& text) override
    {
        // Notes the question and answers from answerYes, so no dialog has to be shown.
        asked.append(text);
        return answerYes;
    }
    void endSheet(int code) override { ended.append(code); }
    void selectProjectWithID(std::optional<qint64> id) override { selected.append(id); }

    // No is the default, so a test has to choose a deletion explicitly.
    bool answerYes = false;
    // These are lists rather than single values so that a call made twice, or not at all, can be
    // noticed.
    QStringList asked;
    QList<int> ended;
    QList<std::optional<qint64>> selected;
};

// Drives the sheet through a refused deletion, a confirmed one, and then each action offline.
TEST_F(ProjectTemplatesTest, SheetListsNewestFirstKeepsTheLastListOfflineAndAsksBeforeDeleting)
{
    seedTemplate(QStringLiteral("Older"), 1500000000);
    seedTemplate(QStringLiteral("Newest"), 1510000000);
    SheetHost host;
    // host is declared first and therefore destroyed last, after the controller that was given its
    // address.
    InstantiateTemplateWindowController sheet(&host);
    // Has to come before windowDidLoad, which starts the first listing.
    sheet.setTemplateManager(templates.get());
    sheet.windowDidLoad();
    EXPECT_EQ(sheet.startingDate(), InstantiateTemplateWindowController::today());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet.isBusy(); }));
    ASSERT_EQ(sheet.templates().size(), 2);
    // The older template was seeded first, so this order comes from the sheet's sorting by
    // timestamp: 1510000000 before 1500000000.
    EXPECT_EQ(sheet.templates().at(0).name, QStringLiteral("Newest"));

    // "No" sends nothing.
    server.requestLog().clear();
    sheet.setSelectedIndex(0);
    sheet.deleteSelectedTemplate();
    ASSERT_EQ(host.asked.size(), 1);
    EXPECT_EQ(host.asked.first(), QStringLiteral("Are you sure you want to delete template 'Newest'? Deleted "
                                                 "templates cannot be recovered."));
    // Lets a request that was wrongly queued reach the log, so that the count of 0 means
    // something.
    testsupport::spinEventLoop();
    EXPECT_EQ(server.requestLog().count("DELETE", "template/*"), 0);

    host.answerYes = true;
    // The selection has not changed since the refusal, so this concerns "Newest" again.
    sheet.deleteSelectedTemplate();
    EXPECT_FALSE(sheet.controlsEnabled());
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet.message() == QStringLiteral("Deleted"); }));
    // The message can appear while the sheet is still busy, so the controls and the list are
    // checked only after this second wait.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet.isBusy(); }));
    EXPECT_TRUE(sheet.controlsEnabled());
    ASSERT_EQ(sheet.templates().size(), 1);
    EXPECT_EQ(sheet.templates().at(0).name, QStringLiteral("Older"));

    // Offline: the last list stays and the sheet says what failed.
    rest->setIsOnline(false);
    // No wait is needed offline, because the manager reports the failed list before the call
    // returns.
    sheet.refresh();
    EXPECT_EQ(sheet.message(), QStringLiteral("Failed when reloading templates"));
    EXPECT_EQ(sheet.templates().size(), 1);
    // answerYes is still true here, so it is not the host's answer that stops the deletion.
    sheet.deleteSelectedTemplate();
    EXPECT_EQ(sheet.message(), QStringLiteral("We cannot delete the template at this time. Please check your "
                                              "connectivity and make sure you are signed in."));
    sheet.newFromSelected();
    EXPECT_EQ(sheet.message(), QStringLiteral("Cannot instantiate template at this time. Check that you are online"));
    // A refused action must not leave the sheet with its controls disabled.
    EXPECT_TRUE(sheet.controlsEnabled());
    EXPECT_TRUE(host.ended.isEmpty());
}

TEST_F(ProjectTemplatesTest, SheetMakesTheProjectThenClosesAndSelectsIt)
{
    seedTemplate(QStringLiteral("Launch"), 1500000000);
    SheetHost host;
    InstantiateTemplateWindowController sheet(&host);
    sheet.setTemplateManager(templates.get());
    // With no delays the wait for the closing sheet stays short.
    sheet.setDelays(0, 0);
    sheet.windowDidLoad();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet.isBusy(); }));

    QVariantMap onboarding;
    QObject observer;
    const int token = NotificationCenter::defaultCenter().addObserver(
        &observer, kOnboardingStepAccomplished,
        [&](const Notification& n) { onboarding = n.userInfo; });
    sheet.newFromSelected();
    // Removed as soon as the call returns, so only a notification posted during the call can have
    // been caught. It also ends the use of a lambda that refers to a local.
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(sheet.message(), QStringLiteral("Instantiating template"));
    EXPECT_FALSE(sheet.controlsEnabled());
    EXPECT_EQ(onboarding.value("uniquesID").toStringList(), QStringList{"100"});

    // Waits for both calls to the host, without relying on which of them comes first.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !host.selected.isEmpty() && !host.ended.isEmpty(); }));
    EXPECT_EQ(sheet.message(), QStringLiteral("Succeeded. Your project should sync soon"));
    EXPECT_EQ(host.ended, QList<int>{1});
    EXPECT_TRUE(sheet.controlsEnabled());
    ASSERT_TRUE(host.selected.first().has_value());
    EXPECT_EQ(*host.selected.first(), server.projects().objects().last().value("idd").toInteger());

    // A failing server enables the controls again.
    server.failures().failNext("GET", "template/*", 500);
    // The same controller is used again after endSheet, which only told the host to close.
    sheet.newFromSelected();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return sheet.message() == QStringLiteral("Error when instantiating template."); }));
    EXPECT_TRUE(sheet.controlsEnabled());
    EXPECT_FALSE(sheet.isBusy());
}

} // namespace
