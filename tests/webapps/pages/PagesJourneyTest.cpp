// A day with the embedded pages, on a store synced with the fake sync server, as far as it goes
// without the main window: an item moved in the calendar, a bar stretched in the Gantt chart, the
// reports, and a comment written in an item's conversation that then shows in the activity feed.
// The store and the server end up with both edits and the comment.
#include "ServedPageFixture.h"
#include "tests/support/TestSupport.h"

#include "model/CurrentUser.h"
#include "platform/NotificationCenter.h"
#include "sync/ItemUpdaterLoop.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "webapps/CalendarViewController.h"
#include "webapps/FeedViewController.h"
#include "webapps/GanttViewController.h"
#include "webapps/ItemChatViewController.h"
#include "webapps/ReportsViewController.h"

#include <QDir>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>

using namespace pagetest;

namespace {

class PagesJourneyTest : public ServedPageFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ServedPageFixture::SetUp());
        rest->saveCurrentCookie();
        rest->serverClock().replyReceived(server.clock().now());

        // The same project and items on both sides, as a sync leaves them.
        const QJsonObject project = server.projects().seed({{"name", "Home"}});
        projectID = project.value(QStringLiteral("idd")).toInteger();
        const QString projectURI = fakeserver::FakeSyncServer::projectUri(projectID);
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            home = document->newProjectToCopy();
            home->setId_(projectID);
            home->setName(QStringLiteral("Home"));
            home->setState(0);
            review = storedItem(QStringLiteral("Review budget"), projectURI, thisMonth(10, 9, 30), {});
            // Away from today, whose line the chart draws across the bars.
            trip = storedItem(QStringLiteral("Plan trip"), projectURI, fromToday(3, 18), fromToday(2, 0));
        });
        ASSERT_TRUE(context->save());
        window.listed = {home};
        window.filter = Predicate::key(QStringLiteral("state")) != 2 && Predicate::key(QStringLiteral("state")) != 3;
    }

    TODOItem* storedItem(const QString& name, const QString& projectURI, const QDateTime& due, const QDateTime& start)
    {
        const qint64 idd = ++lastIdd;
        QJsonObject seeded{{"name", name}, {"idd", idd}, {"state", 0}, {"quadrant", 0},
                           {"projects", QJsonArray{projectURI}}, {"dueDate", due.toSecsSinceEpoch()}};
        if (start.isValid())
            seeded.insert("startDate", start.toSecsSinceEpoch());
        const QJsonObject onServer = server.items().seed(seeded);
        TODOItem* item = document->newItemToCopy();
        item->setName(name);
        item->setId_(idd);
        item->setServerID(onServer.value(QStringLiteral("id")).toInteger());
        item->setVersionID(onServer.value(QStringLiteral("version_id")).toInteger());
        item->setTimestamp(onServer.value(QStringLiteral("timestamp")).toInteger());
        item->setState(0);
        item->setQuadrant(0);
        item->setList(home);
        item->setDueDate(due);
        item->setStartDate(start);
        return item;
    }

    // The item loop's send of what the pages changed, as the REST client makes it a moment after an
    // edit while sync runs (the loops run once the main window has started sync).
    void sendEdits(TODOItem* item)
    {
        EXPECT_EQ(item->edited_since(), 1);
        rest->itemLoop()->sendModifiedItems();
        EXPECT_TRUE(testsupport::waitUntil([&] { return serverDate(item, "dueDate") == item->dueDate(); },
                                           std::chrono::seconds(10)))
            << item->name().toStdString();
    }

    QDateTime serverDate(TODOItem* item, const char* key)
    {
        const std::optional<QJsonObject> object = server.items().find(item->serverID());
        return object ? QDateTime::fromSecsSinceEpoch(object->value(QLatin1String(key)).toInteger()) : QDateTime();
    }

    qint64 projectID = 0;
    qint64 lastIdd = 6;
    TODOList* home = nullptr;
    TODOItem* review = nullptr;
    TODOItem* trip = nullptr;
};

TEST_F(PagesJourneyTest, MoveStretchReportAndCommentEndUpInTheStoreAndOnTheServer)
{
    // The centre with its page views, the conversation beside it and the feed below it.
    auto* window = new QWidget;
    auto* layout = new QHBoxLayout(window);
    auto* centre = new QStackedWidget(window);
    auto* calendar = new CalendarViewController(services);
    auto* gantt = new GanttViewController(services);
    auto* reports = new ReportsViewController(services);
    centre->addWidget(calendar);
    centre->addWidget(gantt);
    centre->addWidget(reports);
    auto* side = new QWidget(window);
    auto* sideLayout = new QVBoxLayout(side);
    auto* chat = new ItemChatViewController(services, side);
    auto* feed = new FeedViewController(services, side);
    sideLayout->addWidget(chat, 1);
    sideLayout->addWidget(feed, 1);
    layout->addWidget(centre, 3);
    layout->addWidget(side, 1);
    show(window);

    // The calendar: the item moves three days on with the mouse.
    centre->setCurrentWidget(calendar);
    calendar->setRepresentedObject({home});
    calendar->refresh();
    EmbeddedPageView* calendarPage = calendar->calendar().webView();
    const QString reviewEvent = QStringLiteral("a.fc-event[href=\"/native/api/v1/item/%1/\"]").arg(review->serverID());
    ASSERT_TRUE(waitForScript(calendarPage, QStringLiteral("document.querySelector('%1')").arg(reviewEvent)));
    ASSERT_TRUE(waitForSettled(calendarPage, reviewEvent));
    drag(calendarPage, elementRect(calendarPage, reviewEvent).center(),
         elementRect(calendarPage, QStringLiteral("td.fc-daygrid-day[data-date=\"%1\"]")
                                       .arg(thisMonth(13, 0).date().toString(Qt::ISODate)))
             .center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return review->dueDate() == thisMonth(13, 9, 30); }));
    sendEdits(review);

    // The Gantt chart: the trip's bar is stretched by two days at its right end.
    centre->setCurrentWidget(gantt);
    gantt->setMode(GanttViewController::ProjectMode);
    gantt->setRepresentedObject(home);
    EmbeddedPageView* ganttPage = gantt->webView();
    ASSERT_TRUE(waitForScript(ganttPage, QStringLiteral("document.querySelectorAll('.bar-wrapper').length === 2")));
    const QString tripBar = ganttBarOf(ganttPage, QStringLiteral("Plan trip"));
    ASSERT_TRUE(waitForSettled(ganttPage, tripBar + QStringLiteral(" .bar")));
    const QRect handle = elementRect(ganttPage, tripBar + QStringLiteral(" .handle.right"));
    const double dayWidth = elementRect(ganttPage, tripBar + QStringLiteral(" .bar")).width() / 2.0;
    ASSERT_FALSE(handle.isEmpty());
    drag(ganttPage, handle.center(), handle.center() + QPoint(qRound(2 * dayWidth), 0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return trip->dueDate() == fromToday(5, 18); }))
        << trip->dueDate().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(trip->startDate(), fromToday(2, 0));
    sendEdits(trip);

    // The reports.
    centre->setCurrentWidget(reports);
    reports->refreshReports();
    ASSERT_TRUE(waitForScript(reports->webView(), QStringLiteral("document.getElementById('subtitle')?.innerText.startsWith('1 project')")));

    // A comment in the moved item's conversation: Shift+Return breaks the line, Return sends.
    chat->setRepresentedObject(review);
    EmbeddedPageView* chatPage = chat->webView();
    ASSERT_TRUE(waitForScript(chatPage, QStringLiteral("window.reloadComments && document.querySelector('.note')")));
    QTextEdit* input = chat->commentInput();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("Moved to the 13th,"));
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(input, QStringLiteral("see you there"));
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server.comments().objects().isEmpty(); }, std::chrono::seconds(10)));

    // The feed shows it after the next merge and tick.
    feed->refreshComments();
    NotificationCenter::defaultCenter().post(kNotificationItemUpdaterLooped, nullptr, {});
    scheduler.advance(std::chrono::seconds(FeedViewController::kRefreshSeconds));
    ASSERT_TRUE(waitForScript(feed->webView(), QStringLiteral("document.body.innerText.includes('see you there')")));

    // The store and the server hold both edits and the comment.
    EXPECT_EQ(review->dueDate(), thisMonth(13, 9, 30));
    EXPECT_EQ(trip->dueDate(), fromToday(5, 18));
    EXPECT_EQ(serverDate(review, "dueDate"), review->dueDate());
    EXPECT_EQ(serverDate(trip, "dueDate"), trip->dueDate());
    EXPECT_EQ(review->edited_since(), 0);
    EXPECT_EQ(trip->edited_since(), 0);
    const QJsonObject comment = server.comments().objects().first();
    EXPECT_EQ(comment.value("text").toString(), QStringLiteral("Moved to the 13th,\nsee you there"));
    EXPECT_EQ(comment.value("item").toString(), QStringLiteral("/api/v1/item/%1/").arg(review->serverID()));

    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    QDir().mkpath(testsupport::artifactsDirectory());
    window->grab().save(testsupport::artifactsDirectory() + QStringLiteral("/pages-journey.png"));
}

} // namespace
