// The Gantt page as the program drives it: drawing bars, moving and stretching them with the mouse
// (one edit per drag, sent on release), new items, opening an item and asking for the PDF.
#include "PageFixtures.h"
#include "PageHarness.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace webpagestest;

namespace {

const QUrl kBase(QStringLiteral("https://sync.quexel.test/gantt2/?embedded=1&standalone=1&platform=mac"));

QDateTime fromToday(int days, int hour, int minute = 0)
{
    return QDateTime(QDate::currentDate().addDays(days), QTime(hour, minute));
}

class GanttPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.load(WebPage::Gantt, kBase));

        QJsonObject design = item(1001, 12, QStringLiteral("Design"), 0);
        design.insert("startDate", storeDate(fromToday(-1, 9)));
        design.insert("dueDate", storeDate(fromToday(1, 17)));
        // Its progress handle stands in the bar's last tenth, never under the line of the present
        // moment, which crosses the middle day: a press on that line moves the bar at any hour.
        design.insert("completionPercentage", 90);
        QJsonObject build = item(1002, 12, QStringLiteral("Build <i>it</i>"), 1);
        build.insert("dueDate", storeDate(fromToday(4, 12, 30)));
        const QJsonObject undated = item(1003, 12, QStringLiteral("Someday"), 3);
        harness.call(QStringLiteral("embeddedStart"),
                     {QJsonArray{project(12, QStringLiteral("Home"))},
                      QJsonObject{{"12", QJsonArray{design, build, undated}}}, 12});
        ASSERT_TRUE(harness.waitForScript(QStringLiteral("document.querySelectorAll('.bar-wrapper').length === 2")));
        // Bars grow in and the chart scrolls to today before anyone can point at them.
        ASSERT_TRUE(harness.waitForSettled(bar(0) + QStringLiteral(" .bar")));
        ASSERT_TRUE(harness.waitForSettled(bar(1) + QStringLiteral(" .bar")));
    }

    void TearDown() override { EXPECT_TRUE(harness.page().errors.isEmpty()) << harness.page().errors.join('\n').toStdString(); }

    static QString bar(int index) { return QStringLiteral(".bar-wrapper[data-id=\"bar%1\"]").arg(index); }

    // Bars are sorted by start: "Design" first.
    double dayWidth() { return harness.elementRect(bar(0) + QStringLiteral(" .bar")).width() / 3.0; }

    QJsonArray edits(int message)
    {
        return QJsonDocument::fromJson(harness.host().named(QStringLiteral("getModifiedItems")).at(message).body.toUtf8())
            .array();
    }

    PageHarness harness{QSize(1200, 500)};
};

TEST_F(GanttPageTest, ShowsDatedItemsAsBarsOnScreenAndInPrint)
{
    EXPECT_EQ(harness.texts(QStringLiteral(".bar-label")),
              (QStringList{QStringLiteral("Design"), QStringLiteral("Build <i>it</i>")}));
    EXPECT_EQ(harness.run(QStringLiteral("document.querySelectorAll('.bar-label i').length")).toInt(), 0);
    // The program's item sizes: "Design" spans three days, "Build" its due day.
    EXPECT_NEAR(harness.elementRect(bar(1) + QStringLiteral(" .bar")).width(), dayWidth(), 2);

    // Bars in the first quadrant's default colour.
    const QColor firstQuadrant(0x5c, 0xa4, 0xbf);
    const QImage shot = harness.screenshot(
        [&](const QImage& image) { return nonWhitePixels(image) > 2000 && pixelsNear(image, firstQuadrant) > 100; });
    QDir().mkpath(testsupport::artifactsDirectory());
    shot.save(testsupport::artifactsDirectory() + QStringLiteral("/gantt-page.png"));
    EXPECT_GT(nonWhitePixels(shot), 2000);
    EXPECT_GT(pixelsNear(shot, firstQuadrant), 100);

    const QString printed = harness.printedText();
    EXPECT_TRUE(printed.contains(QStringLiteral("Design"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Build <i>it</i>")));
}

TEST_F(GanttPageTest, MovingABarSendsBothDatesOnceOnRelease)
{
    // Pressed where the line of the present moment crosses the bar (it spans yesterday to
    // tomorrow): the line must let the press through to the bar.
    const QRect design = harness.elementRect(bar(0) + QStringLiteral(" .bar"));
    const QRect now = harness.elementRect(QStringLiteral(".current-highlight"));
    ASSERT_TRUE(design.contains(QPoint(now.center().x(), design.center().y())));
    const QPoint from(now.center().x(), design.center().y());
    harness.drag(from, from + QPoint(qRound(2 * dayWidth()), 0), 16);
    ASSERT_TRUE(harness.waitForMessages(QStringLiteral("getModifiedItems")));
    testsupport::spinEventLoop(std::chrono::milliseconds(200));

    ASSERT_EQ(harness.host().named(QStringLiteral("getModifiedItems")).size(), 1) << "one message per drag";
    const QJsonArray records = edits(0);
    ASSERT_EQ(records.size(), 1);
    const QJsonObject record = records[0].toObject();
    EXPECT_EQ(record.value("objectID").toString(), itemObjectID(1001));
    // Two days later, each at its time of day.
    EXPECT_EQ(record.value("startDate").toInteger(), fromToday(1, 9).toSecsSinceEpoch());
    EXPECT_EQ(record.value("dueDate").toInteger(), fromToday(3, 17).toSecsSinceEpoch());
    EXPECT_FALSE(record.contains("completionPercentage"));
}

TEST_F(GanttPageTest, StretchingABarOfOneDayGivesTheItemAStart)
{
    const QRect handle = harness.elementRect(bar(1) + QStringLiteral(" .handle.right"));
    ASSERT_FALSE(handle.isEmpty());
    harness.drag(handle.center(), handle.center() + QPoint(qRound(2 * dayWidth()), 0));
    ASSERT_TRUE(harness.waitForMessages(QStringLiteral("getModifiedItems")));

    const QJsonObject record = edits(0).at(0).toObject();
    EXPECT_EQ(record.value("objectID").toString(), itemObjectID(1002));
    EXPECT_EQ(record.value("dueDate").toInteger(), fromToday(6, 12, 30).toSecsSinceEpoch());
    EXPECT_EQ(record.value("startDate").toInteger(), fromToday(4, 0).toSecsSinceEpoch());
}

TEST_F(GanttPageTest, DoubleClickingABarOpensTheItemInTheProgram)
{
    harness.doubleClick(harness.elementRect(bar(1) + QStringLiteral(" .bar")).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !harness.page().navigations.isEmpty(); }));
    EXPECT_EQ(harness.page().navigations.first().url, QUrl(QStringLiteral("https://sync.quexel.test/native/api/v1/item/1002/")));
    EXPECT_EQ(harness.page().navigations.first().type, QWebEnginePage::NavigationTypeLinkClicked);
    EXPECT_EQ(harness.call(QStringLiteral("window.getSelectedItem")).toMap().value("objectID").toString(),
              itemObjectID(1002));
    EXPECT_TRUE(harness.host().named(QStringLiteral("getModifiedItems")).isEmpty());
}

TEST_F(GanttPageTest, ANewItemIsSentForTheProjectAndQuadrantOfTheCall)
{
    // A project id beyond 32 bits arrives whole.
    harness.call(QStringLiteral("window.addNew"), {1, QJsonValue(qint64(5000000000))});
    ASSERT_TRUE(harness.waitForScript(QStringLiteral("document.activeElement.id === 'newItemName'")));
    harness.type(QStringLiteral("Order parts"));
    harness.key(Qt::Key_Return);
    ASSERT_TRUE(harness.waitForMessages(QStringLiteral("getModifiedItems")));

    const QJsonObject record = edits(0).at(0).toObject();
    EXPECT_FALSE(record.contains("objectID"));
    EXPECT_EQ(record.value("name").toString(), QStringLiteral("Order parts"));
    EXPECT_EQ(record.value("quadrant").toInt(), 1);
    EXPECT_EQ(record.value("projects").toArray(), QJsonArray{QStringLiteral("/api/v1/project/5000000000/")});
    EXPECT_EQ(record.value("startDate").toInteger(), fromToday(0, 0).toSecsSinceEpoch());
}

TEST_F(GanttPageTest, AccountDataAndTheChartPdfAreAskedOfTheProgram)
{
    EXPECT_TRUE(harness.waitForMessages(QStringLiteral("setAccountData")));

    harness.click(harness.elementRect(QStringLiteral("#printButton")).center());
    ASSERT_TRUE(harness.waitForMessages(QStringLiteral("printGantt")));
    const QUrl address(harness.host().named(QStringLiteral("printGantt")).first().body);
    const QUrl pdf(QUrlQuery(address).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded));
    EXPECT_EQ(address.host(), kBase.host());
    EXPECT_EQ(pdf.host(), kBase.host()) << pdf.toString().toStdString();
    EXPECT_TRUE(QUrlQuery(pdf).queryItemValue(QStringLiteral("projects")) == QStringLiteral("12"));
}

TEST_F(GanttPageTest, AChartWithoutDatedItemsSaysSo)
{
    harness.call(QStringLiteral("embeddedStart"), {QJsonArray{}, QJsonObject{}});
    EXPECT_FALSE(harness.run(QStringLiteral("document.getElementById('empty').hidden")).toBool());
    EXPECT_TRUE(harness.run(QStringLiteral("document.getElementById('chart').hidden")).toBool());
}

} // namespace
