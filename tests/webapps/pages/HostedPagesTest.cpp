// The reports, project analytics and Gantt pages against the stand-in page: the sign-in notice,
// the hand-over of the user, what each page is sent and when, their links, and the Gantt chart's
// edits, merges and PDF.
#include "PageTestSupport.h"

#include "model/CurrentUser.h"
#include "platform/NotificationCenter.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/ProjectUpdaterLoop.h"
#include "webapps/GanttViewController.h"
#include "webapps/ProjectAnalyticsViewController.h"
#include "webapps/ReportsViewController.h"

#include <QFile>
#include <QHttpServer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>

using namespace pagetest;

namespace {

// Pulls the "name" out of every form and sorts the result, so a check compares sets of names and
// does not depend on the order the page was sent them in. Expected lists must therefore be written
// in sorted order: "Done", "Open", "Work item".
QStringList names(const QJsonArray& forms)
{
    QStringList result;
    for (const QJsonValue& form : forms)
        result.append(form[QStringLiteral("name")].toString());
    result.sort();
    return result;
}

// Two listed projects, Home with the id 12 and Work with the id 14, cover the item states between
// them: Home has an open, a completed (1) and a trashed (2) item, Work a deleted (3) and an open
// one. Tests rely on these names and ids, so a change here reaches far into the expectations
// below.
class HostedPagesTest : public PageFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: the context, the account and the window used from here on are the
        // base fixture's.
        PageFixture::SetUp();
        home = newProject(QStringLiteral("Home"), 12);
        work = newProject(QStringLiteral("Work"), 14);
        TODOItem* done = newItem(home, QStringLiteral("Done"));
        done->setState(1);
        newItem(home, QStringLiteral("Open"));
        newItem(home, QStringLiteral("Trashed"))->setState(2);
        newItem(work, QStringLiteral("Deleted"))->setState(3);
        newItem(work, QStringLiteral("Work item"));
        ASSERT_TRUE(context->save());
        // What the window lists is separate from what the store holds. Tests change this list to
        // make a page see another set of projects.
        window.listed = {home, work};
    }

    // Signs in with a full user record (user name included).
    void signInWithUserName()
    {
        // Called before a page is shown, so that the page's load already finds the user name;
        // without one the user is not handed over at all.
        User me;
        me.email = me.username = kMe;
        me.fullName = QStringLiteral("Ann Smith");
        account->currentUser()->setMe(me);
    }

    TODOList* home = nullptr;
    TODOList* work = nullptr;
};

TEST_F(HostedPagesTest, ReportsGetTheUserThenDataOnlyWhenTheListedProjectsChanged)
{
    signInWithUserName();
    auto* reports = show(new ReportsViewController(services));
    EmbeddedPageView* view = reports->webView();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("document.loadProjects")));

    const QList<PageCall> calls = pageCalls(view);
    // Stops the test here if the log is too short, since the lines below index into it. The log
    // keeps the order of the calls: the script first, then the user, then the data.
    ASSERT_GE(calls.size(), 3);
    EXPECT_EQ(calls[0].name, QStringLiteral("script"));
    EXPECT_EQ(calls[1].name, QStringLiteral("document.loadMe"));
    EXPECT_EQ(calls[1].args[0]["username"].toString(), kMe);
    const PageCall data = pageCalls(view, QStringLiteral("document.loadProjects")).first();
    EXPECT_EQ(names(data.args[0].toArray()), (QStringList{QStringLiteral("Home"), QStringLiteral("Work")}));
    // Open and completed items; trashed and deleted ones never.
    EXPECT_EQ(names(data.args[1].toArray()),
              (QStringList{QStringLiteral("Done"), QStringLiteral("Open"), QStringLiteral("Work item")}));
    EXPECT_EQ(data.args[2].toArray(), QJsonArray{});
    EXPECT_EQ(reports->loadedProjects().size(), 2);

    // The same projects: nothing; another set: sent again.
    reports->refreshReports();
    // A new item leaves the set of projects as it was, so the refresh after it sends nothing
    // either: reports compare projects, not their items.
    newItem(home, QStringLiteral("Added later"));
    reports->refreshReports();
    // That nothing is sent cannot be waited for. The event loop runs long enough for a stray
    // delivery to arrive, and then the calls are counted.
    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_EQ(pageCalls(view, QStringLiteral("document.loadProjects")).size(), 1);
    window.listed = {work};
    reports->refreshReports();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("document.loadProjects"), 2));
    EXPECT_EQ(names(pageCalls(view, QStringLiteral("document.loadProjects")).last().args[0].toArray()),
              QStringList{QStringLiteral("Work")});

    // No project listed at a load: the empty set is what the page holds, so nothing is sent.
    window.listed = {};
    // True loads the page anew even though it is already there. The log lives in the page and
    // starts empty with it, which is why the check below expects no calls at all and not the two
    // made earlier.
    reports->refreshReports(true);
    ASSERT_TRUE(waitForPage(view));
    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_TRUE(pageCalls(view, QStringLiteral("document.loadProjects")).isEmpty());
}

TEST_F(HostedPagesTest, AFailedDeliveryIsNotTakenForDeliveredAndAUserWithoutUserNameStillGetsData)
{
    // The fixture's user has an e-mail but no user name: no hand-over, the data all the same.
    auto* reports = show(new ReportsViewController(services));
    EmbeddedPageView* view = reports->webView();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("document.loadProjects")));
    EXPECT_TRUE(pageCalls(view, QStringLiteral("document.loadMe")).isEmpty());

    // The page's loadProjects throws: the delivery does not count, and the next refresh sends again.
    evaluate(view, QStringLiteral("window.stub.failing['document.loadProjects'] = true"));
    // One project instead of two, so the size of the loaded set tells which delivery counted: 2
    // for the earlier one, 1 for this one.
    window.listed = {home};
    reports->refreshReports();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("document.loadProjects"), 2));
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(reports->loadedProjects().size(), 2) << "still the earlier set";
    evaluate(view, QStringLiteral("window.stub.failing = {}"));
    // The listed projects are the same as at the failed refresh. This one sends again because the
    // set held as loaded is still the earlier one.
    reports->refreshReports();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("document.loadProjects"), 3));
    // Polled, because the call shows up in the page's log before the controller has heard that it
    // succeeded.
    ASSERT_TRUE(testsupport::waitUntil([&] { return reports->loadedProjects().size() == 1; }));
}

// The button above the reports hands the server's reports page to the browser, and says so when the
// browser cannot be opened.
TEST_F(HostedPagesTest, TheReportsButtonOpensTheServersReportsPageAndSaysWhenTheBrowserCannot)
{
    auto* reports = show(new ReportsViewController(services));
    auto* button = reports->findChild<QToolButton*>(QStringLiteral("reportsOpenInBrowserButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window.browserLinks, QStringList{kServer + QStringLiteral("/reports")});
    EXPECT_TRUE(alerts.shown.isEmpty());

    // The window still records the link it is asked to open, so the count rises to 2 although the
    // browser fails; the warning is what differs from the first click.
    window.browserWorks = false;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window.browserLinks.size(), 2);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().style, Alert::Style::Warning);
    EXPECT_EQ(alerts.shown.first().informativeText,
              QStringLiteral("We couldn't open the URL. Please make sure you're signed in, and with internet connectivity."));
}

TEST_F(HostedPagesTest, SignedOutThePagesShowTheSignInNoticeUntilSomeoneSignsIn)
{
    // An empty e-mail signs the user out. It is done before the page is shown, so the first thing
    // loaded is the notice.
    account->setUserWithEmail(QString());
    auto* analytics = show(new ProjectAnalyticsViewController(services));
    analytics->setRepresentedObject(home);
    EmbeddedPageView* view = analytics->webView();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return evaluate(view, QStringLiteral("document.body.innerText")).toString().contains(QLatin1String("Login Required"));
    }));
    EXPECT_TRUE(evaluate(view, QStringLiteral("document.body.innerText"))
                    .toString()
                    .contains(QLatin1String("You need to sign in with Quexel account")));
    // The notice takes the place of the page, so neither the user nor the project has been sent,
    // although a project is already set.
    EXPECT_TRUE(pageCalls(view).isEmpty());

    // Signing in is all it takes: the test does not refresh or set the project again, so the
    // controller must have kept Home from the time it was signed out.
    account->setUserWithEmail(kMe);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("document.loadProject")));
    EXPECT_EQ(names(pageCalls(view, QStringLiteral("document.loadProject")).first().args[0].toArray()),
              QStringList{QStringLiteral("Home")});
}

TEST_F(HostedPagesTest, AnalyticsSendsEachProjectOnceAndOpensItemsInTheProgram)
{
    signInWithUserName();
    auto* analytics = show(new ProjectAnalyticsViewController(services));
    EmbeddedPageView* view = analytics->webView();
    analytics->setRepresentedObject(home);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("document.loadProject")));
    // The user travels as a list of one.
    const PageCall me = pageCalls(view, QStringLiteral("document.loadMe")).first();
    EXPECT_EQ(me.args[0].toArray().size(), 1);
    EXPECT_EQ(me.args[0][0]["email"].toString(), kMe);
    EXPECT_EQ(names(pageCalls(view, QStringLiteral("document.loadProject")).first().args[1].toArray()),
              (QStringList{QStringLiteral("Done"), QStringLiteral("Open")}));

    // Home has been sent already, so this call adds nothing. The total of 2 below is Home once and
    // Work once.
    analytics->setRepresentedObject(home);
    analytics->setRepresentedObject(work);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("document.loadProject"), 2));
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(pageCalls(view, QStringLiteral("document.loadProject")).size(), 2);
    EXPECT_EQ(names(pageCalls(view, QStringLiteral("document.loadProject")).last().args[0].toArray()),
              QStringList{QStringLiteral("Work")});

    evaluate(view, QStringLiteral("window.open('/native/api/v1/item/5150/')"));
    // A link that names no item is dropped: it neither selects anything nor goes to the browser,
    // as the exact log and the empty list of browser links show.
    evaluate(view, QStringLiteral("window.open('https://example.com/no-item')"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.log.contains(QStringLiteral("select item 5150")); }));
    EXPECT_EQ(window.log, (QStringList{QStringLiteral("front"), QStringLiteral("select item 5150")}));
    EXPECT_TRUE(window.browserLinks.isEmpty());
}

TEST_F(HostedPagesTest, TheOnlineStateReloadsAVisiblePageAndAReloadInThePageDeliversAnew)
{
    auto* reports = show(new ReportsViewController(services));
    EmbeddedPageView* view = reports->webView();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("document.loadProjects")));

    // The marker is a property of the page's window object and goes away when the page is loaded
    // again, so its absence proves a reload.
    evaluate(view, QStringLiteral("window.marker = 1"));
    reports->hide();
    rest->setIsOnline(true);
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_TRUE(evaluate(view, QStringLiteral("window.marker === 1")).toBool()) << "hidden: nothing happens";
    reports->show();
    // The state went to online while the page was hidden, so going back to offline is a change,
    // and now the page is visible to react to it.
    rest->setIsOnline(false);
    // The reload has to be seen before the calls are awaited. Otherwise the old page's log, which
    // already has a loadProjects, would satisfy the wait at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !evaluate(view, QStringLiteral("window.marker === 1")).toBool(); }));
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("document.loadProjects")));

    evaluate(view, QStringLiteral("window.marker = 2; location.reload()"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !evaluate(view, QStringLiteral("window.marker === 2")).toBool(); }));
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("document.loadProjects")));
    EXPECT_EQ(pageCalls(view).first().name, QStringLiteral("script"));
}

TEST_F(HostedPagesTest, HiddenForTenMinutesAPageGetsANewWebView)
{
    auto* gantt = show(new GanttViewController(services));
    EmbeddedPageView* first = gantt->webView();
    ASSERT_TRUE(waitForPage(first));
    gantt->hide();
    // The scheduler's clock is moved by hand, so no real time passes. 599 seconds is one short of
    // the ten minutes and must change nothing; the next second reaches 600 and replaces the view.
    scheduler.advance(std::chrono::seconds(599));
    EXPECT_EQ(gantt->webView(), first);
    scheduler.advance(std::chrono::seconds(1));
    ASSERT_NE(gantt->webView(), nullptr);
    EXPECT_NE(gantt->webView(), first);
    ASSERT_TRUE(waitForPage(gantt->webView()));
}

TEST_F(HostedPagesTest, AnalyticsOfAProjectDeletedForGoodSendsNothingMore)
{
    signInWithUserName();
    auto* analytics = show(new ProjectAnalyticsViewController(services));
    EmbeddedPageView* view = analytics->webView();
    analytics->setRepresentedObject(work);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("document.loadProject")));

    deleteForGood(work);
    analytics->refresh();
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(pageCalls(view, QStringLiteral("document.loadProject")).size(), 1);
    // The controller goes on holding the deleted project, so it has to check for deletion itself
    // before it reads anything from it.
    EXPECT_TRUE(analytics->representedObject()->isDeleted());
}

// Shows the chart and waits for its first drawing before the test body runs, then empties the
// page's log. Counts of embeddedStart in the tests below thus begin at zero.
class GanttTest : public HostedPagesTest
{
protected:
    void SetUp() override
    {
        HostedPagesTest::SetUp();
        gantt = show(new GanttViewController(services));
        view = gantt->webView();
        ASSERT_TRUE(waitForPage(view));
        // The load delivers its own start: once it is there, the starts a test counts are its own.
        ASSERT_TRUE(waitForCalls(view, QStringLiteral("embeddedStart")));
        evaluate(view, QStringLiteral("window.calls = []"));
    }

    QList<PageCall> starts() { return pageCalls(view, QStringLiteral("embeddedStart")); }

    // Posts what a sync loop posts after a merge: the changed objects' IDs as strings under the
    // loop's key. It changes no object itself, so a test has to make its change first.
    void postMerged(const QString& name, const QString& key, const QList<ManagedObject*>& objects)
    {
        QStringList uris;
        for (const ManagedObject* object : objects)
            uris.append(object->objectID().toString());
        NotificationCenter::defaultCenter().post(name, nullptr, {{key, uris}});
    }

    GanttViewController* gantt = nullptr;
    EmbeddedPageView* view = nullptr;
};

TEST_F(GanttTest, TheChartGetsOneProjectWithItsIdOrAllListedProjects)
{
    // A negative id must reach the page unchanged, both as the key of the items, "-5", and as the
    // third argument.
    TODOList* local = newProject(QStringLiteral("Local"), -5);
    newItem(local, QStringLiteral("Local item"));
    gantt->setMode(GanttViewController::ProjectMode);
    gantt->setRepresentedObject(local);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("embeddedStart")));
    PageCall start = starts().last();
    ASSERT_EQ(start.args.size(), 3);
    EXPECT_EQ(names(start.args[0].toArray()), QStringList{QStringLiteral("Local")});
    EXPECT_EQ(names(start.args[1].toObject()["-5"].toArray()), QStringList{QStringLiteral("Local item")});
    EXPECT_EQ(start.args[2].toInteger(), -5);

    // Global: the listed projects, filtered by the user's item filter, and no project id.
    window.filter = Predicate::key(QStringLiteral("state")) != 2 && Predicate::key(QStringLiteral("state")) != 3;
    gantt->setMode(GanttViewController::GlobalMode);
    gantt->setRepresentedObject(nullptr);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("embeddedStart"), 2));
    start = starts().last();
    // Two arguments instead of three: the missing third one is how the page can tell the global
    // chart from a single project's.
    ASSERT_EQ(start.args.size(), 2);
    EXPECT_EQ(names(start.args[0].toArray()), (QStringList{QStringLiteral("Home"), QStringLiteral("Work")}));
    EXPECT_EQ(names(start.args[1].toObject()["12"].toArray()), (QStringList{QStringLiteral("Done"), QStringLiteral("Open")}));
    EXPECT_EQ(names(start.args[1].toObject()["14"].toArray()), QStringList{QStringLiteral("Work item")});

    // Unlike the reports, an empty list is still sent, as an empty array and an empty object, so
    // that the projects drawn before disappear.
    window.listed = {};
    gantt->refresh();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("embeddedStart"), 3));
    EXPECT_EQ(starts().last().args, (QJsonArray{QJsonArray{}, QJsonObject{}}));
}

TEST_F(GanttTest, AChartedProjectDeletedForGoodIsDrawnNoMore)
{
    gantt->setMode(GanttViewController::ProjectMode);
    gantt->setRepresentedObject(work);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("embeddedStart")));
    EXPECT_EQ(names(starts().last().args[0].toArray()), QStringList{QStringLiteral("Work")});

    deleteForGood(work);
    // Home stays listed on purpose: a chart that fell back to the listed projects once its own was
    // gone would draw Home, and the check for an empty start would catch it.
    window.listed = {home};
    gantt->refresh();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("embeddedStart"), 2));
    EXPECT_EQ(starts().last().args, (QJsonArray{QJsonArray{}, QJsonObject{}}));
}

TEST_F(GanttTest, NewItemsAreAskedOfThePageWithTheProjectsWholeId)
{
    // The id is 1099511627783, too large for 32 bits. Cut down to an int it would arrive as 7.
    TODOList* big = newProject(QStringLiteral("Big"), (qint64(1) << 40) + 7);
    gantt->setRepresentedObject(big);
    gantt->createNewItemInQuadrant(2);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("addNew")));
    EXPECT_EQ(pageCalls(view, QStringLiteral("addNew")).first().args, (QJsonArray{2, (qint64(1) << 40) + 7}));

    gantt->setMode(GanttViewController::GlobalMode);
    gantt->setRepresentedObject(nullptr);
    // The global chart has no single project to put the item in, so the page is not asked and the
    // count stays at 1.
    gantt->createNewItemInQuadrant(1);
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(pageCalls(view, QStringLiteral("addNew")).size(), 1);
}

TEST_F(GanttTest, EditsFromTheChartReachTheStoreAndTheChartIsDrawnAgain)
{
    gantt->setRepresentedObject(home);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("embeddedStart")));
    TODOItem* open = nullptr;
    for (TODOItem* item : home->contains())
        if (item->name() == QLatin1String("Open"))
            open = item;
    // The chart sends times as whole seconds since the epoch. Midnight UTC on this day is
    // 1714521600, and the due date three days later adds 259200. A start in local time would shift
    // both.
    const QDateTime start(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC);
    // The first edit names a stored item by its object ID and changes it. The second has no object
    // ID, so it makes a new item, placed in Home by the project's path.
    const QJsonArray edits{
        QJsonObject{{"objectID", open->objectID().toString()}, {"startDate", start.toSecsSinceEpoch()},
                    {"dueDate", start.addDays(3).toSecsSinceEpoch()}, {"completionPercentage", 30}},
        QJsonObject{{"projects", QJsonArray{"/api/v1/project/12/"}}, {"quadrant", 3}, {"name", "From the chart"}}};
    sendFromPage(view, QStringLiteral("getModifiedItems"), QString::fromUtf8(QJsonDocument(edits).toJson()));
    // The second drawing comes after the edits are stored, so waiting for it also makes the reads
    // of the item below valid.
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("embeddedStart"), 2));

    EXPECT_EQ(open->startDate(), start);
    EXPECT_EQ(open->dueDate(), start.addDays(3));
    EXPECT_EQ(open->completionPercentage(), 30);
    EXPECT_TRUE(names(starts().last().args[1].toObject()["12"].toArray()).contains(QStringLiteral("From the chart")));
}

TEST_F(GanttTest, MergesRedrawTheChartThatShowsWhatChanged)
{
    // Every property a merge is compared by has a value (a missing one always counts as changed).
    home->setTextFirstQuadrant(QStringLiteral("Do"));
    home->setTextSecondQuadrant(QStringLiteral("Plan"));
    home->setTextThirdQuadrant(QStringLiteral("Delegate"));
    home->setTextFourthQuadrant(QStringLiteral("Drop"));
    for (const char* key : {"colorFirstQuadrant", "colorSecondQuadrant", "colorThirdQuadrant", "colorFourthQuadrant"})
        home->setValue(QLatin1String(key), QStringLiteral("{0.5, 0.5, 0.5, 1.0}"));
    gantt->setRepresentedObject(home);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !starts().isEmpty() && starts().last().args.size() == 3;
    }));
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    // Taken after the event loop has settled, so drawings still under way from setting the project
    // are not counted against the first step.
    const qsizetype before = starts().size();
    TODOItem* homeItem = home->contains().first();
    TODOItem* workItem = work->contains().first();
    // A known version and time for the item, against which the steps below either repeat or change
    // one value.
    homeItem->setVersionID(4);
    homeItem->setTimestamp(100);

    // The number of drawings is a running total since the start of the steps, not the step's own
    // share. Going from 1 to 1 means no redraw, from 1 to 2 means one.
    struct Step
    {
        const char* what;
        std::function<void()> merge;
        int drawings; // new drawings after the step
    };
    // The order matters: each step builds on what the earlier ones made the chart remember. "The
    // same version again" stays at 1 only because the step before it showed the chart that
    // version.
    const Step steps[] = {
        {"another project's items", [&] { postMerged(kNotificationItemUpdaterLooped, ItemUpdaterLoopObjectIDsKey, {workItem}); }, 0},
        {"the project's item", [&] { postMerged(kNotificationItemUpdaterLooped, ItemUpdaterLoopObjectIDsKey, {homeItem}); }, 1},
        {"the same version again", [&] { postMerged(kNotificationItemUpdaterLooped, ItemUpdaterLoopObjectIDsKey, {homeItem}); }, 1},
        {"a later time, same version",
         [&] {
             // The version stays at 4 and just the time moves from 100 to 200, which is enough to
             // count as a change.
             homeItem->setTimestamp(200);
             postMerged(kNotificationItemUpdaterLooped, ItemUpdaterLoopObjectIDsKey, {homeItem});
         },
         2},
        {"another project, first seen", [&] { postMerged(kNotificationProjectUpdaterLooped, ProjectUpdaterLoopObjectIDsKey, {work}); }, 2},
        {"the project, first seen", [&] { postMerged(kNotificationProjectUpdaterLooped, ProjectUpdaterLoopObjectIDsKey, {home}); }, 3},
        {"the project unchanged", [&] { postMerged(kNotificationProjectUpdaterLooped, ProjectUpdaterLoopObjectIDsKey, {home}); }, 3},
        {"the project renamed",
         [&] {
             home->setName(QStringLiteral("Home renamed"));
             postMerged(kNotificationProjectUpdaterLooped, ProjectUpdaterLoopObjectIDsKey, {home});
         },
         4},
        {"global chart: any item",
         [&] {
             // The same item of Work that drew nothing in the first step now counts, since the
             // global chart covers more than one project. Changing the mode and posting the merge
             // together add one drawing.
             gantt->setMode(GanttViewController::GlobalMode);
             postMerged(kNotificationItemUpdaterLooped, ItemUpdaterLoopObjectIDsKey, {workItem});
         },
         5},
    };
    for (const Step& step : steps) {
        step.merge();
        // Returns at once when the total is not meant to rise. The short spin after it gives a
        // surplus drawing time to appear, so the exact count catches too many as well as too few.
        testsupport::waitUntil([&] { return starts().size() >= before + step.drawings; }, std::chrono::seconds(3));
        testsupport::spinEventLoop(std::chrono::milliseconds(100));
        EXPECT_EQ(starts().size(), before + step.drawings) << step.what;
    }
}

TEST_F(GanttTest, ItemLinksSelectTheChartsItemAskingTwiceWhenTheWindowIsBusy)
{
    gantt->setRepresentedObject(home);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("embeddedStart")));
    TODOItem* item = home->contains().first();
    // Turns the ID into a quoted, escaped script string: it is written as a one-element array, and
    // then the opening and closing brackets are cut off, so ["x"] becomes "x".
    const QByteArray objectID = QJsonDocument(QJsonArray{item->objectID().toString()}).toJson(QJsonDocument::Compact);
    evaluate(view, QStringLiteral("window.stub.selectedItem = {objectID: %1}").arg(QString::fromUtf8(objectID.mid(1).chopped(1))));
    // Both requests are refused, as by a busy window. The chart asks a second time and then gives
    // up, which the spin before the final check confirms.
    window.selectAnswers = {false, false};
    // The 99 in the link does not decide what is selected: both requests are for the item the page
    // reports as its selected one.
    evaluate(view, QStringLiteral("location.href = '/native/api/v1/item/99/'"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.selectedItems.size() == 2; }));
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(window.selectedItems, (QList<TODOItem*>{item, item}));
    EXPECT_TRUE(window.programLinks.isEmpty());
}

// The sync server's chart PDF on loopback: "/gantt2/pdf/?kind=..." answers a PDF, a web page or
// an error.
class GanttPDFTest : public GanttTest
{
protected:
    static inline const QByteArray kPDF = "%PDF-1.4\n% a chart\n%%EOF\n";

    void SetUp() override
    {
        // The route and the address are ready before the base SetUp runs, because that one already
        // shows the chart, which has to know this server as its own.
        server.route(QStringLiteral("/gantt2/pdf/"), [this](const QHttpServerRequest& request) {
            ++requests;
            const QString kind = request.query().queryItemValue(QStringLiteral("kind"));
            if (kind == QLatin1String("pdf"))
                return QHttpServerResponse("application/pdf", kPDF);
            if (kind == QLatin1String("html"))
                return QHttpServerResponse("text/html", "<p>Sign in</p>");
            // The body and the type are those of a good PDF, so the status alone can make the
            // chart refuse it.
            return QHttpServerResponse("application/pdf", kPDF, QHttpServerResponder::StatusCode::InternalServerError);
        });
        // No port is given, so the system picks a free one; 0 means that listening failed.
        const quint16 port = server.listen(QHostAddress::LocalHost);
        ASSERT_NE(port, 0);
        serverAddress = QStringLiteral("http://127.0.0.1:%1").arg(port);
        GanttTest::SetUp();
        // The manager tells of a reply's end within the reply's own: seen from here, the chart has
        // handled it too.
        QObject::connect(rest->manager().networkAccess(), &QNetworkAccessManager::finished, [this](QNetworkReply* reply) {
            if (reply->url().path() == QStringLiteral("/gantt2/pdf/"))
                ++downloadsEnded;
        });
    }

    void printGantt(const QString& pdfAddress)
    {
        // The PDF's address has a query of its own, so it is percent-encoded to travel as one
        // value: "?kind=html" becomes "%3Fkind%3Dhtml".
        const QString body = serverAddress + QStringLiteral("/gantt2/print/?url=") + QString::fromUtf8(QUrl::toPercentEncoding(pdfAddress));
        sendFromPage(view, QStringLiteral("printGantt"), body);
    }

    // A print of the chart lets go of the download before it: each refused download is checked to its end.
    void printGanttAndAwaitTheDownload(const QString& pdfAddress)
    {
        // Read before the print is sent, so that the wait looks for an end later than those
        // already counted.
        const int ended = downloadsEnded;
        printGantt(pdfAddress);
        EXPECT_TRUE(testsupport::waitUntil([&] { return downloadsEnded > ended; }, std::chrono::seconds(20)))
            << "the download of " << pdfAddress.toStdString() << " never ended";
    }

    QHttpServer server;
    int requests = 0;
    int downloadsEnded = 0;
};

TEST_F(GanttPDFTest, OnlyAPDFOfTheSyncServerIsSavedUnderAPlainName)
{
    // Slashes and leading dots would point outside the chosen folder if used as they are. The name
    // offered drops the slashes and puts a prefix in front: "../Home/plan" becomes
    // "Gantt_..Homeplan.pdf".
    home->setName(QStringLiteral("../Home/plan"));
    gantt->setRepresentedObject(home);
    const QString saved = folder.file(QStringLiteral("chart.pdf"));
    window.saveAnswer = saved;

    // Not awaited, unlike the next two: an address on another server is refused before any
    // download, so there is no end to wait for.
    printGantt(QStringLiteral("https://elsewhere.example/gantt2/pdf/?kind=pdf"));
    printGanttAndAwaitTheDownload(serverAddress + QStringLiteral("/gantt2/pdf/?kind=html"));
    printGanttAndAwaitTheDownload(serverAddress + QStringLiteral("/gantt2/pdf/?kind=error"));
    // A print address without the url parameter names no PDF, so it must not lead to a request.
    // The 2 requests counted next are the web page and the error.
    sendFromPage(view, QStringLiteral("printGantt"), serverAddress + QStringLiteral("/gantt2/print/"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return requests == 2; }));
    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_TRUE(window.savePanels.isEmpty());

    printGantt(serverAddress + QStringLiteral("/gantt2/pdf/?kind=pdf"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.savePanels.isEmpty(); }));
    EXPECT_EQ(window.savePanels, QStringList{QStringLiteral("Gantt_..Homeplan.pdf")});
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The panel's answer is the path written to, and the file must hold the served bytes exactly.
    EXPECT_EQ(file.readAll(), kPDF);
}

} // namespace
