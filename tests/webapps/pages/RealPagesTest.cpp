// Each real page, as the program's controllers host it, on a fixture store and the fake sync
// server: what it shows on screen and in print, and the calendar moved with the mouse.
#include "ServedPageFixture.h"

#include "model/CurrentUser.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "webapps/CalendarViewController.h"
#include "webapps/FeedViewController.h"
#include "webapps/GanttViewController.h"
#include "webapps/ItemChatViewController.h"
#include "webapps/ProjectAnalyticsViewController.h"
#include "webapps/ReportsViewController.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

using namespace pagetest;

namespace {

// Hosts the program's page controllers over a small fixture project and checks what ends up on
// screen, in print, in the store and on the fake server. A test shows its controller, hands it an
// object where it needs one, and waits by script until the page has drawn the data; only then does
// it grab the view or print. Where the program's own print path is used, the target file name has
// to be set on window before the print is started.
class RealPagesTest : public ServedPageFixture
{
protected:
    void SetUp() override
    {
        // A failed ASSERT only leaves the function it stands in. Without this wrapper a base
        // set-up that broke off would be followed by the lines below, working on a half-built
        // fixture.
        ASSERT_NO_FATAL_FAILURE(ServedPageFixture::SetUp());

        home = newProject(QStringLiteral("Home"), 2001);
        home->setTextFirstQuadrant(QStringLiteral("Urgent and important"));
        home->setColorFirstQuadrant(QStringLiteral("{0.800, 0.100, 0.100, 1.000}"));
        // The ids are fixed because tests reach items through them: the calendar test finds this
        // one by a link ending in /item/1001/, and the conversation test puts the server's comment
        // on 1001.
        review = newItem(home, QStringLiteral("Review budget"), thisMonth(10, 9, 30), 1001);
        trip = newItem(home, QStringLiteral("Plan trip"), thisMonth(20, 18, 30), 1002);
        trip->setStartDate(thisMonth(17, 9, 30));
        trip->setQuadrant(1);
        // Counted from now instead of from the month, so this item is overdue on whatever day the
        // tests run. Run on the 2nd, it falls in the previous month.
        roof = newItem(home, QStringLiteral("Fix roof"), QDateTime::currentDateTime().addDays(-3), 1003);
        roof->setQuadrant(2);
        ASSERT_TRUE(context->save());
        window.listed = {home};
        window.filter = Predicate::key(QStringLiteral("state")) != 2 && Predicate::key(QStringLiteral("state")) != 3;
        host->resize(1200, 800);
    }

    static QImage screenshot(EmbeddedPageView* view)
    {
        // The compositor puts the page's frame on screen some time after the page has drawn it, and
        // a loaded machine takes longer: grab until the view shows more than its white background.
        QImage image;
        // The outcome of the wait is not used. After 20 seconds the last grab is returned as it
        // is, and a caller that counts its pixels fails on a blank one.
        testsupport::waitUntil(
            [&] {
                testsupport::spinEventLoop(std::chrono::milliseconds(100));
                image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
                for (int y = 0; y < image.height(); ++y) {
                    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                    for (int x = 0; x < image.width(); ++x) {
                        // The mask drops the top byte, which holds no colour: 0xffffffff becomes
                        // 0xffffff and counts as white. The first pixel of another colour ends the
                        // scan.
                        if ((row[x] & 0xffffff) != 0xffffff)
                            return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(20));
        return image;
    }

    // The page printed by the engine as the controllers' print paths do, read back as text.
    QString printedPage(EmbeddedPageView* view)
    {
        const QString path = folder.file(QStringLiteral("page-%1.pdf").arg(++prints));
        // The spy has to exist before the print starts, or a quick finish could go unrecorded. If
        // nothing is reported within 30 seconds the text is empty, and the callers' contains
        // checks fail.
        QSignalSpy done(view, &EmbeddedPageView::pdfPrintingFinished);
        view->printToPdf(path, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)));
        if (!done.wait(30000))
            return {};
        return pdfText(path);
    }

    // A print through the program's print path (the page's HTML laid out again), read back as text.
    QString printedThroughHost()
    {
        // The caller must have set this name before asking for the print. Each print needs a new
        // name, since a filled file from an earlier one would end the wait at once; the
        // conversation test therefore uses conversation.pdf and then feed.pdf.
        const QString path = window.printFile;
        if (!testsupport::waitUntil([&] { return QFile(path).size() > 0; }, std::chrono::seconds(30)))
            return {};
        return pdfText(path);
    }

    TODOList* home = nullptr;
    TODOItem* review = nullptr;
    TODOItem* trip = nullptr;
    TODOItem* roof = nullptr;
    int prints = 0;
};

TEST_F(RealPagesTest, TheCalendarShowsTheItemsAnItemDraggedToAnotherDayIsStoredAndItPrints)
{
    // A name short enough to fit its day in print.
    newItem(home, QStringLiteral("Tea"), thisMonth(24, 16, 30), 1004);
    auto* calendar = show(new CalendarViewController(services));
    calendar->setRepresentedObject({home});
    EmbeddedPageView* view = calendar->calendar().webView();
    const QString reviewEvent = QStringLiteral("a.fc-event[href=\"/native/api/v1/item/1001/\"]");
    ASSERT_TRUE(waitForScript(view, QStringLiteral("document.querySelector('%1')").arg(reviewEvent)));
    // The event being in the document is not enough for the drag: the rectangles read below are
    // good only once it has stopped moving.
    ASSERT_TRUE(waitForSettled(view, reviewEvent));
    EXPECT_GT(nonWhitePixels(screenshot(view), QStringLiteral("calendar-view.png")), 2000);

    // Three days later with the mouse, at the same time of day.
    const QString targetDay =
        QStringLiteral("td.fc-daygrid-day[data-date=\"%1\"]").arg(thisMonth(13, 9, 30).date().toString(Qt::ISODate));
    const QRect from = elementRect(view, reviewEvent);
    const QRect to = elementRect(view, targetDay);
    ASSERT_FALSE(from.isEmpty());
    ASSERT_FALSE(to.isEmpty());
    drag(view, from.center(), to.center());
    // The move travels from the page back to the store, so it is awaited. Day and time are
    // compared together: from the 10th at 9:30 the item must reach the 13th, still at 9:30.
    ASSERT_TRUE(testsupport::waitUntil([&] { return review->dueDate() == thisMonth(13, 9, 30); }))
        << review->dueDate().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(review->edited_since(), 1);
    EXPECT_TRUE(window.selectedItems.isEmpty()) << "a drag is no click on the item";

    // Printing goes through the page's print layout into the file the user picks.
    window.saveAnswer = folder.file(QStringLiteral("Calendar.pdf"));
    QSignalSpy printed(view, &EmbeddedPageView::pdfPrintingFinished);
    calendar->print();
    ASSERT_TRUE(printed.wait(30000));
    // The signal carries the file path and then whether printing worked. It is sent after a
    // failure too, so its arrival alone proves little.
    EXPECT_TRUE(printed.first().at(1).toBool());
    const QString text = pdfText(*window.saveAnswer);
    EXPECT_TRUE(text.contains(QDate::currentDate().toString(QStringLiteral("MMMM yyyy")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Tea"))) << text.toStdString();
}

TEST_F(RealPagesTest, TheReportsShowTheListedProjectsAndPrint)
{
    auto* reports = show(new ReportsViewController(services));
    EmbeddedPageView* view = reports->webView();
    ASSERT_TRUE(waitForScript(view, QStringLiteral("document.querySelector('#overdue td a')")));
    // The count matches the single entry put in window.listed, as this controller is given no
    // represented object, and the name is that of the user signed in by the base fixture.
    EXPECT_TRUE(evaluate(view, QStringLiteral("document.getElementById('subtitle').innerText"))
                    .toString()
                    .startsWith(QStringLiteral("1 project · Ann Smith")));
    // Other items of the month are overdue too once their day has passed: the roof is among them.
    EXPECT_TRUE(evaluate(view, QStringLiteral("[...document.querySelectorAll('#overdue td a')].map(a => a.innerText)"))
                    .toStringList()
                    .contains(QStringLiteral("Fix roof")));
    EXPECT_GT(nonWhitePixels(screenshot(view), QStringLiteral("reports-view.png")), 5000);

    window.printFile = folder.file(QStringLiteral("report.pdf"));
    reports->printReport();
    const QString printed = printedThroughHost();
    EXPECT_TRUE(printed.contains(QStringLiteral("Overdue items"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Fix roof")));
}

TEST_F(RealPagesTest, TheAnalyticsShowOneProject)
{
    auto* analytics = show(new ProjectAnalyticsViewController(services));
    analytics->setRepresentedObject(home);
    EmbeddedPageView* view = analytics->webView();
    // While the element is missing, ?. yields undefined, so the condition is just false instead of
    // a script error.
    ASSERT_TRUE(waitForScript(view, QStringLiteral("document.getElementById('projectName')?.innerText === 'Home'")));
    EXPECT_GT(nonWhitePixels(screenshot(view), QStringLiteral("analytics-view.png")), 5000);
    const QString printed = printedPage(view);
    EXPECT_TRUE(printed.contains(QStringLiteral("Home"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Urgent and important")));
}

TEST_F(RealPagesTest, TheGanttChartShowsTheDatedItemsAsBars)
{
    auto* gantt = show(new GanttViewController(services));
    gantt->setRepresentedObject(home);
    EmbeddedPageView* view = gantt->webView();
    // SetUp gives a start date to the trip only; the review and the roof are created with just a
    // due date and still get a bar, which makes three.
    ASSERT_TRUE(waitForScript(view, QStringLiteral("document.querySelectorAll('.bar-wrapper').length === 3")));
    QStringList labels = evaluate(view, QStringLiteral("[...document.querySelectorAll('.bar-label')].map(e => e.textContent)"))
                             .toStringList();
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Fix roof"), QStringLiteral("Plan trip"), QStringLiteral("Review budget")}));
    EXPECT_GT(nonWhitePixels(screenshot(view), QStringLiteral("gantt-view.png")), 5000);
    const QString printed = printedPage(view);
    EXPECT_TRUE(printed.contains(QStringLiteral("Plan trip"))) << printed.toStdString();
}

TEST_F(RealPagesTest, TheConversationShowsTheServersCommentsTakesANewOneAndTheFeedShowsIt)
{
    // The fake server keeps its own records apart from the local store, so the item is put there
    // as well. Bob's comment then names it by 1001, the id it has in the store.
    server.items().seed({{"name", "Review budget"}, {"state", 0}});
    server.addComment(QStringLiteral("bob@example.com"), 1001, QStringLiteral("Numbers look fine"));

    auto* chat = show(new ItemChatViewController(services));
    chat->setRepresentedObject(review);
    EmbeddedPageView* view = chat->webView();
    ASSERT_TRUE(waitForScript(view, QStringLiteral("document.querySelectorAll('.comment').length === 1")));
    EXPECT_TRUE(evaluate(view, QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("Bob Jones")));

    QTextEdit* input = chat->commentInput();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("Agreed,"));
    // Shift+Return breaks the line and plain Return sends. Were the first to send as well,
    // "Agreed," would arrive as a comment of its own and the text check below would fail.
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(input, QStringLiteral("ship it"));
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.comments().objects().size() == 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(server.comments().objects().last().value("text").toString(), QStringLiteral("Agreed,\nship it"));
    // A message still on its way is shown too, marked pending, so a plain count could reach two
    // before the server has answered.
    ASSERT_TRUE(waitForScript(view, QStringLiteral("document.querySelectorAll('.comment:not(.pending)').length === 2")));
    EXPECT_GT(nonWhitePixels(screenshot(view), QStringLiteral("conversation-view.png")), 2000);

    window.printFile = folder.file(QStringLiteral("conversation.pdf"));
    chat->printFeed();
    const QString printed = printedThroughHost();
    EXPECT_TRUE(printed.contains(QStringLiteral("Numbers look fine"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("ship it")));

    chat->hide();
    auto* feed = show(new FeedViewController(services));
    feed->refreshComments();
    ASSERT_TRUE(waitForScript(feed->webView(), QStringLiteral("document.querySelectorAll('.comment').length === 2")));
    EXPECT_TRUE(evaluate(feed->webView(), QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("ship it")));
    EXPECT_GT(nonWhitePixels(screenshot(feed->webView()), QStringLiteral("feed-view.png")), 2000);
    window.printFile = folder.file(QStringLiteral("feed.pdf"));
    feed->printFeed();
    EXPECT_TRUE(printedThroughHost().contains(QStringLiteral("Numbers look fine")));
}

} // namespace
