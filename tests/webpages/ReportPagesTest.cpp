// The reports dashboard and the project analytics page: what they show from the program's data
// calls, that their charts are SVG (which survives the copy of the page's markup that printing
// uses), and how their item links reach the program.
#include "PageFixtures.h"
#include "PageHarness.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace webpagestest;

namespace {

// Counts back from the day of the run, so the fixture's dates stay overdue or upcoming whenever
// the tests run. A negative count goes forward: daysAgo(-3) is three days ahead, at ten in the
// morning local time.
QDateTime daysAgo(int days)
{
    return QDateTime(QDate::currentDate().addDays(-days), QTime(10, 0));
}

// Two projects: "Home" with an overdue item, an item due next week and a completed one; "Work"
// with one open item of Bob's.
struct ReportData
{
    QJsonArray projects{project(12, QStringLiteral("Home")), project(14, QStringLiteral("Work"))};
    // Kept in a fixed order, because the tests pick items by index: 0 to 2 belong to Home, 3 to
    // Work. The projects are picked the same way, Home at 0 and Work at 1.
    QJsonArray items;
    QJsonArray users{user(QStringLiteral("ann@example.com"), QStringLiteral("Ann Smith")),
                     user(QStringLiteral("bob@example.com"), QStringLiteral("Bob Jones"))};

    ReportData()
    {
        // The title holds markup, which the dashboard must show as plain characters: its test
        // looks for the literal text, on the page and in print, and for the absence of a script
        // element in the overdue list.
        QJsonObject late = item(1001, 12, QStringLiteral("Fix <script>roof</script>"), 0);
        late.insert("dueDate", storeDate(daysAgo(3)));
        late.insert("creationDate", storeDate(daysAgo(10)));
        late.insert("estimatedEffort", 3);
        QJsonObject soon = item(1002, 12, QStringLiteral("Paint fence"), 1);
        soon.insert("dueDate", storeDate(daysAgo(-3)));
        QJsonObject done = item(1003, 12, QStringLiteral("Buy paint"), 1);
        // State 1 is what makes the pages count the item as completed; the other three keep the
        // state that item() gives them.
        done.insert("state", 1);
        done.insert("completionDate", storeDate(daysAgo(1)));
        QJsonObject work = item(1004, 14, QStringLiteral("Send invoice"), 2);
        work.insert("owner_username", QStringLiteral("bob@example.com"));
        items = {late, soon, done, work};
    }
};

class ReportPagesTest : public ::testing::Test
{
protected:
    // Runs after each test of the fixture, so a script error the page recorded at any point fails
    // the test even where its own checks passed. The message lists the errors one to a line.
    void TearDown() override { EXPECT_TRUE(harness.page().errors.isEmpty()) << harness.page().errors.join('\n').toStdString(); }

    void expectShownAndPrinted(const QString& artifact, const QStringList& printedTexts)
    {
        // The condition counts pixels that are not white: 5000 is under half a percent of the
        // 1,080,000 in a 1200 by 900 picture. The picture is saved before the count is checked, so
        // a failing run leaves it behind to look at.
        const QImage shot = harness.screenshot([](const QImage& image) { return nonWhitePixels(image) > 5000; });
        // QImage::save does not create folders, so the artifacts folder has to exist first; mkpath
        // also succeeds when it is already there.
        QDir().mkpath(testsupport::artifactsDirectory());
        shot.save(testsupport::artifactsDirectory() + QStringLiteral("/") + artifact);
        EXPECT_GT(nonWhitePixels(shot), 5000);
        // Charts are SVG, so a copy of the markup carries them; none is drawn on a canvas.
        EXPECT_GE(harness.run(QStringLiteral("document.querySelectorAll('.chart svg').length")).toInt(), 4);
        EXPECT_EQ(harness.run(QStringLiteral("document.querySelectorAll('canvas').length")).toInt(), 0);
        EXPECT_TRUE(harness.run(QStringLiteral("document.documentElement.outerHTML.toString()")).toString().contains(
            QStringLiteral("<svg")));
        const QString printed = harness.printedText();
        for (const QString& text : printedTexts)
            EXPECT_TRUE(printed.contains(text)) << text.toStdString() << " in\n" << printed.toStdString();
    }

    PageHarness harness{QSize(1200, 900)};
    ReportData data;
};

TEST_F(ReportPagesTest, TheDashboardShowsFiguresChartsAndOverdueItems)
{
    ASSERT_TRUE(harness.load(WebPage::Reports, QUrl(QStringLiteral("https://sync.quexel.test/reports/realtime/?realtime=1"))));
    harness.call(QStringLiteral("document.loadMe"), {user(QStringLiteral("ann@example.com"), QStringLiteral("Ann Smith"))});
    harness.call(QStringLiteral("document.loadProjects"), {data.projects, data.items, data.users});

    // Open counts 1001, 1002 and 1004, so the overdue item 1001 appears under Open as well as
    // under Overdue. Completed is 1003, and 1002 is the one due within seven days.
    EXPECT_EQ(harness.texts(QStringLiteral(".tile")),
              (QStringList{QStringLiteral("3\nOpen"), QStringLiteral("1\nCompleted"), QStringLiteral("1\nOverdue"),
                           QStringLiteral("1\nDue in 7 days")}));
    EXPECT_TRUE(harness.texts(QStringLiteral("#subtitle")).value(0).startsWith(QStringLiteral("2 projects · Ann Smith")));
    // The overdue item, as text, linked to the program.
    EXPECT_EQ(harness.texts(QStringLiteral("#overdue td a")), QStringList{QStringLiteral("Fix <script>roof</script>")});
    EXPECT_EQ(harness.run(QStringLiteral("document.querySelector('#overdue a').getAttribute('href')")).toString(),
              QStringLiteral("/native/api/v1/item/1001/"));
    EXPECT_EQ(harness.run(QStringLiteral("document.querySelectorAll('#overdue script').length")).toInt(), 0);
    // People are named from the users list.
    const QString people = harness.run(QStringLiteral("document.getElementById('byPerson').textContent")).toString();
    EXPECT_TRUE(people.contains(QStringLiteral("Ann Smith")) && people.contains(QStringLiteral("Bob Jones")))
        << people.toStdString();

    expectShownAndPrinted(QStringLiteral("reports-page.png"),
                          {QStringLiteral("Reports"), QStringLiteral("Overdue items"), QStringLiteral("Fix <script>roof</script>")});
}

TEST_F(ReportPagesTest, TheDashboardShowsEachDeliveryInPlaceOfTheLast)
{
    ASSERT_TRUE(harness.load(WebPage::Reports, QUrl(QStringLiteral("https://sync.quexel.test/reports/realtime/?realtime=1"))));
    harness.call(QStringLiteral("document.loadProjects"), {data.projects, data.items, data.users});
    // The second delivery holds just Work and its one item. If the page added it to the first
    // delivery instead of replacing that, Open would read 4, and the overdue item of Home would
    // still be listed.
    harness.call(QStringLiteral("document.loadProjects"),
                 {QJsonArray{data.projects[1]}, QJsonArray{data.items[3]}, data.users});

    EXPECT_EQ(harness.texts(QStringLiteral(".tile .value")),
              (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_EQ(harness.run(QStringLiteral("document.querySelectorAll('#byProject svg').length")).toInt(), 1);
    EXPECT_EQ(harness.texts(QStringLiteral("#overdue")), QStringList{QStringLiteral("Nothing is overdue.")});
}

TEST_F(ReportPagesTest, AnalyticsShowOneProjectInItsOwnQuadrantsAndOpenItemsInTheProgram)
{
    ASSERT_TRUE(harness.load(WebPage::ProjectAnalytics,
                             QUrl(QStringLiteral("https://sync.quexel.test/reports/projectanalytics/?embedded=1&platform=mac"))));
    harness.call(QStringLiteral("document.loadMe"), {QJsonArray{user(QStringLiteral("ann@example.com"), QStringLiteral("Ann Smith"))}});
    QJsonArray homeItems{data.items[0], data.items[1], data.items[2]};
    harness.call(QStringLiteral("document.loadProject"), {QJsonArray{data.projects[0]}, homeItems, data.users});

    EXPECT_EQ(harness.texts(QStringLiteral("#projectName")), QStringList{QStringLiteral("Home")});
    // Of Home's three items two are open, one is completed and one is overdue; the share done is 1
    // of 3, shown as 33%.
    EXPECT_EQ(harness.texts(QStringLiteral(".tile .value")),
              (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("33%")}));
    const QString quadrants = harness.run(QStringLiteral("document.getElementById('byQuadrant').textContent")).toString();
    EXPECT_TRUE(quadrants.contains(QStringLiteral("Urgent and important"))) << quadrants.toStdString();

    expectShownAndPrinted(QStringLiteral("analytics-page.png"), {QStringLiteral("Home"), QStringLiteral("Overdue items")});

    // An item link asks for a new window, which the program answers by selecting the item.
    harness.run(QStringLiteral("document.querySelector('#overdue a').scrollIntoView()"));
    // The click goes to a point in the view, so the rectangle is read after the link was scrolled
    // into view; one read earlier could lie outside it.
    harness.click(harness.elementRect(QStringLiteral("#overdue a")).center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return harness.page().newWindowRequests == 1; }));
}

} // namespace
