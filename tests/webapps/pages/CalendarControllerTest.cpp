// The calendar view and its page controller against the stand-in page: the drawing, the items
// pushed one by one as the store changes, the page's edits, links, the release timer and printing.
#include "PageTestSupport.h"

#include "model/Utils.h"
#include "webapps/CalendarViewController.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProgressBar>
#include <QSignalSpy>

using namespace pagetest;

namespace {

QDateTime day(int dayOfMonth, int hour = 9)
{
    return QDateTime(QDate(2024, 3, dayOfMonth), QTime(hour, 0), Qt::UTC);
}

QStringList names(const QJsonArray& forms)
{
    QStringList result;
    for (const QJsonValue& form : forms)
        result.append(form[QStringLiteral("name")].toString());
    return result;
}

QStringList objectIDs(const QJsonArray& forms)
{
    QStringList result;
    for (const QJsonValue& form : forms)
        result.append(form[QStringLiteral("objectID")].toString());
    return result;
}

// The user's item filter always leaves out trashed and deleted items.
Predicate openItems()
{
    return Predicate::key(QStringLiteral("state")) != 2 && Predicate::key(QStringLiteral("state")) != 3;
}

class CalendarControllerTest : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        // Saves come only where a test makes them: an autosave in the middle of a slow run would give
        // the items made since their permanent URIs at a moment the test cannot know.
        document->setAutosaveDelay(60 * 60 * 1000);
        home = newProject(QStringLiteral("Home"), 12);
        work = newProject(QStringLiteral("Work"), 14);
        other = newProject(QStringLiteral("Other"), 16);
        review = newItem(home, QStringLiteral("Review budget"), day(5));
        plan = newItem(work, QStringLiteral("Plan trip"), day(20));
        undated = newItem(home, QStringLiteral("Someday"));
        elsewhere = newItem(other, QStringLiteral("Elsewhere"), day(7));
        ASSERT_TRUE(context->save());
        announceChanges();

        window.filter = openItems();
        calendar = show(new CalendarViewController(services));
        view = calendar->calendar().webView();
        // Set while the page loads: the load's own refresh draws it, once.
        calendar->setRepresentedObject({home, work});
        ASSERT_TRUE(waitForPage(view));
        ASSERT_TRUE(waitForCalls(view, QStringLiteral("drawItems")));
    }

    QList<PageCall> calls(const QString& name) { return pageCalls(view, name); }
    // The names of every item the page got in calls of that name.
    QSet<QString> pushedNames(const QString& name)
    {
        QSet<QString> pushed;
        for (const PageCall& call : calls(name))
            for (const QString& item : names(call.args[0].toArray()))
                pushed.insert(item);
        return pushed;
    }

    // Waits a moment for pushes that should not come.
    void settle() { testsupport::spinEventLoop(std::chrono::milliseconds(200)); }

    TODOList* home = nullptr;
    TODOList* work = nullptr;
    TODOList* other = nullptr;
    TODOItem* review = nullptr;
    TODOItem* plan = nullptr;
    TODOItem* undated = nullptr;
    TODOItem* elsewhere = nullptr;
    CalendarViewController* calendar = nullptr;
    EmbeddedPageView* view = nullptr;
};

TEST_F(CalendarControllerTest, DrawsTheShownProjectsDatedItemsAfterThePageScript)
{
    const QList<PageCall> all = pageCalls(view);
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.first().name, QStringLiteral("script")) << "the page's script runs before the drawing";

    const PageCall draw = calls(QStringLiteral("drawItems")).last();
    ASSERT_EQ(draw.args.size(), 2);
    const QJsonObject byProject = draw.args[0].toObject();
    EXPECT_EQ(byProject.keys(), (QStringList{QStringLiteral("12"), QStringLiteral("14")}));
    EXPECT_EQ(names(byProject["12"].toArray()), QStringList{QStringLiteral("Review budget")});
    EXPECT_EQ(names(byProject["14"].toArray()), QStringList{QStringLiteral("Plan trip")});
    EXPECT_EQ(names(draw.args[1].toArray()), (QStringList{QStringLiteral("Home"), QStringLiteral("Work")}));

    // The page knows each drawn item by its object URI, which its edits name.
    EXPECT_EQ(objectIDs(byProject["12"].toArray()), QStringList{review->objectID().toString()});
    EXPECT_EQ(objectIDs(byProject["14"].toArray()), QStringList{plan->objectID().toString()});
    EXPECT_FALSE(calendar->findChild<QProgressBar*>(QStringLiteral("webViewProgressIndicator"))->isVisible());

    // The same projects again draw nothing new; the item filter narrows the next drawing.
    calendar->setRepresentedObject({home, work});
    window.filter = openItems() && Predicate::key(QStringLiteral("dueDate")) < day(10);
    calendar->refresh();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("drawItems"), 2));
    settle();
    ASSERT_EQ(calls(QStringLiteral("drawItems")).size(), 2);
    const QJsonObject filtered = calls(QStringLiteral("drawItems")).last().args[0].toObject();
    EXPECT_EQ(names(filtered["12"].toArray()), QStringList{QStringLiteral("Review budget")});
    EXPECT_EQ(filtered["14"].toArray(), QJsonArray{}) << "a shown project keeps its key";
}

TEST_F(CalendarControllerTest, AShownProjectDeletedForGoodIsLeftOutOfTheNextDrawing)
{
    // A full sync deletes a shown project; the save frees what nothing holds; then a change of the
    // item filter draws the calendar again.
    deleteForGood(work);
    window.filter = openItems() && Predicate::key(QStringLiteral("dueDate")) < day(25);
    calendar->refresh();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QList<PageCall> draws = calls(QStringLiteral("drawItems"));
        return draws.size() > 1 && draws.last().args[0].toObject().keys() == QStringList{QStringLiteral("12")};
    }));
    EXPECT_EQ(names(calls(QStringLiteral("drawItems")).last().args[1].toArray()), QStringList{QStringLiteral("Home")});
}

TEST_F(CalendarControllerTest, StoreChangesArePushedOnlyForWhatTheCalendarShows)
{
    // A shown property of a drawn item: pushed. Its notes alone: nothing.
    review->setName(QStringLiteral("Review budget with Bob"));
    announceChanges();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("updateItems")));
    EXPECT_EQ(names(calls(QStringLiteral("updateItems")).last().args[0].toArray()),
              QStringList{QStringLiteral("Review budget with Bob")});
    review->setDescriptionText(QStringLiteral("Bring the receipts"));
    elsewhere->setName(QStringLiteral("Not shown"));
    announceChanges();
    settle();
    EXPECT_EQ(calls(QStringLiteral("updateItems")).size(), 1);

    // A new dated item of a shown project is added; one without date or of another project is not.
    TODOItem* added = newItem(work, QStringLiteral("Book hotel"), day(21));
    newItem(work, QStringLiteral("No date"));
    newItem(other, QStringLiteral("Other project"), day(21));
    announceChanges();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("updateItems"), 2));
    EXPECT_EQ(names(calls(QStringLiteral("updateItems")).last().args[0].toArray()), QStringList{QStringLiteral("Book hotel")});
    EXPECT_EQ(objectIDs(calls(QStringLiteral("updateItems")).last().args[0].toArray()), QStringList{added->objectID().toString()});

    // Saved, the new item is named by another URI than the one the page has: its next change draws
    // the calendar again, so that the page's edits name it by the URI the store knows.
    const int drawingsBeforeSave = int(calls(QStringLiteral("drawItems")).size());
    ASSERT_TRUE(context->save());
    added->setName(QStringLiteral("Book hotel by the sea"));
    announceChanges();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("drawItems"), drawingsBeforeSave + 1));
    EXPECT_TRUE(objectIDs(calls(QStringLiteral("drawItems")).last().args[0].toObject()["14"].toArray())
                    .contains(added->objectID().toString()));

    // Losing the due date, being trashed or moving to a project not shown takes an item off.
    plan->setDueDate(QDateTime());
    added->setState(2);
    review->setList(other);
    undated->setName(QStringLiteral("Still undated"));
    announceChanges();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("deleteItems")));
    QStringList deleted = names(calls(QStringLiteral("deleteItems")).last().args[0].toArray());
    deleted.sort();
    EXPECT_EQ(deleted, (QStringList{QStringLiteral("Book hotel by the sea"), QStringLiteral("Plan trip"),
                                    QStringLiteral("Review budget with Bob")}));
    // Taken off, they are no longer the page's: their next edits push nothing.
    const qsizetype updates = calls(QStringLiteral("updateItems")).size();
    plan->setName(QStringLiteral("Plan trip later"));
    review->setName(QStringLiteral("Review budget elsewhere"));
    announceChanges();
    settle();
    EXPECT_EQ(calls(QStringLiteral("updateItems")).size(), updates);

    // A shown project's title redraws everything; another project's title redraws nothing.
    const int drawings = int(calls(QStringLiteral("drawItems")).size());
    other->setName(QStringLiteral("Other renamed"));
    announceChanges();
    settle();
    EXPECT_EQ(calls(QStringLiteral("drawItems")).size(), drawings);
    work->setTextFirstQuadrant(QStringLiteral("Now"));
    announceChanges();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("drawItems"), drawings + 1));
}

TEST_F(CalendarControllerTest, NothingIsPushedWhileHiddenAndTheNextRefreshDrawsIt)
{
    calendar->hide();
    review->setName(QStringLiteral("Changed while hidden"));
    announceChanges();
    calendar->refresh();
    settle();
    EXPECT_TRUE(calls(QStringLiteral("updateItems")).isEmpty());
    EXPECT_EQ(calls(QStringLiteral("drawItems")).size(), 1);

    calendar->show();
    calendar->refresh();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("drawItems"), 2));
    EXPECT_EQ(names(calls(QStringLiteral("drawItems")).last().args[0].toObject()["12"].toArray()),
              QStringList{QStringLiteral("Changed while hidden")});
}

TEST_F(CalendarControllerTest, PageEditsReachTheStoreAndComeBackAsStored)
{
    window.filter = openItems() && Predicate::key(QStringLiteral("dueDate")) < day(25);
    calendar->refresh();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("drawItems"), 2));

    const QJsonArray edits{
        QJsonObject{{"objectID", review->objectID().toString()}, {"dueDate", day(8, 14).toSecsSinceEpoch()},
                    {"allDay", false}},
        QJsonObject{{"objectID", plan->objectID().toString()}, {"dueDate", day(28).toSecsSinceEpoch()}},
        QJsonObject{{"projects", QJsonArray{"/api/v1/project/12/"}}, {"quadrant", 1}, {"name", "New from page"},
                    {"dueDate", day(9).toSecsSinceEpoch()}, {"allDay", true}}};
    sendFromPage(view, QStringLiteral("getModifiedItems"), QString::fromUtf8(QJsonDocument(edits).toJson()));
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("updateItems")));
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("deleteItems")));

    EXPECT_EQ(review->dueDate(), day(8, 14));
    EXPECT_EQ(review->edited_since(), 1);
    EXPECT_EQ(plan->dueDate(), day(28));
    TODOItem* created = nullptr;
    for (TODOItem* item : home->contains())
        if (item->name() == QLatin1String("New from page"))
            created = item;
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->quadrant(), 1);
    EXPECT_TRUE(created->allDay());

    // The page gets the stored values of what it edited (pushed as the edits are applied, and again
    // when the store announces them), and loses what left the filter.
    ASSERT_TRUE(testsupport::waitUntil([&] { return pushedNames(QStringLiteral("updateItems")).size() == 2; }));
    EXPECT_EQ(pushedNames(QStringLiteral("updateItems")),
              (QSet<QString>{QStringLiteral("New from page"), QStringLiteral("Review budget")}));
    EXPECT_EQ(pushedNames(QStringLiteral("deleteItems")), QSet<QString>{QStringLiteral("Plan trip")});
    const QJsonObject pushedReview = calls(QStringLiteral("updateItems")).first().args[0][0].toObject();
    EXPECT_EQ(pushedReview.value("dueDate").toString(), Utils::dateFormatter().stringFromDate(day(8, 14)));

    // A body that is not a list of records changes nothing.
    sendFromPage(view, QStringLiteral("getModifiedItems"), QStringLiteral("{\"objectID\": 1}"));
    sendFromPage(view, QStringLiteral("getModifiedItems"), QStringLiteral("not json"));
    EXPECT_EQ(review->dueDate(), day(8, 14));
}

TEST_F(CalendarControllerTest, ItemLinksSelectThePagesItemAndOtherLinksGoToTheBrowser)
{
    evaluate(view, QStringLiteral("window.stub.selectedItem = {objectID: %1}")
                       .arg(QString::fromUtf8(QJsonDocument(QJsonArray{review->objectID().toString()})
                                                  .toJson(QJsonDocument::Compact)
                                                  .mid(1)
                                                  .chopped(1))));
    evaluate(view, QStringLiteral("location.href = '/native/api/v1/item/1234/'"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.selectedItems.isEmpty(); }));
    EXPECT_EQ(window.selectedItems, QList<TODOItem*>{review});
    EXPECT_TRUE(window.programLinks.isEmpty());

    evaluate(view, QStringLiteral("location.href = 'https://example.com/about'"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.browserLinks.isEmpty(); }));
    EXPECT_EQ(window.browserLinks, QStringList{QStringLiteral("https://example.com/about")});
    EXPECT_TRUE(view->isShowingLoadedPage());

    // A new window on an item selects it by server id.
    evaluate(view, QStringLiteral("window.open('/native/api/v1/item/4321/')"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.log.contains(QStringLiteral("select item 4321")); }));
    EXPECT_EQ(window.log.first(), QStringLiteral("front"));
}

TEST_F(CalendarControllerTest, HiddenForTenMinutesThePageIsLoadedAnewOnce)
{
    evaluate(view, QStringLiteral("window.marker = 1"));
    calendar->hide();
    scheduler.advance(std::chrono::seconds(599));
    calendar->show();
    scheduler.advance(std::chrono::seconds(10));
    EXPECT_TRUE(evaluate(view, QStringLiteral("window.marker === 1")).toBool()) << "shown again in time";

    calendar->hide();
    scheduler.advance(std::chrono::seconds(600));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !evaluate(view, QStringLiteral("window.marker === 1")).toBool(); }));
    EXPECT_FALSE(scheduler.hasPending()) << "one reload per hidden period";
}

TEST_F(CalendarControllerTest, TheCollaborationSwitchReloadsThePage)
{
    evaluate(view, QStringLiteral("window.marker = 1"));
    rest->setCollaborationEnabled(rest->collaborationEnabled());
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_TRUE(evaluate(view, QStringLiteral("window.marker === 1")).toBool());
    rest->setCollaborationEnabled(!rest->collaborationEnabled());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !evaluate(view, QStringLiteral("window.marker === 1")).toBool(); }));
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("drawItems")));
}

TEST_F(CalendarControllerTest, ViewCommandsAndNewItemsBecomePageCalls)
{
    calendar->goToWeekView();
    calendar->goToTodayView();
    calendar->createNewItem();
    calendar->createNewItemInQuadrant(3);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("createItem"), 2));
    const QList<PageCall> views = calls(QStringLiteral("topbuttons"));
    ASSERT_EQ(views.size(), 2);
    EXPECT_EQ(views[0].args, QJsonArray{"week"});
    EXPECT_EQ(views[1].args, QJsonArray{"today"});
    EXPECT_EQ(calls(QStringLiteral("createItem"))[0].args, QJsonArray{0});
    EXPECT_EQ(calls(QStringLiteral("createItem"))[1].args, QJsonArray{3});
}

TEST_F(CalendarControllerTest, PrintingSavesThePageAsPDFAndReportsAFileThatCannotBeWritten)
{
    calendar->print();
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("topbuttons")));
    EXPECT_EQ(calls(QStringLiteral("topbuttons")).last().args, QJsonArray{"print"});

    // The page answers when it is laid out for printing; the user picks the file.
    const QString pdf = folder.file(QStringLiteral("calendar-out"));
    window.saveAnswer = pdf;
    QSignalSpy printed(view, &EmbeddedPageView::pdfPrintingFinished);
    sendFromPage(view, QStringLiteral("print"));
    EXPECT_EQ(window.savePanels, QStringList{QStringLiteral("Calendar.pdf")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(pdf + QStringLiteral(".pdf")); }, std::chrono::seconds(20)));
    QFile file(pdf + QStringLiteral(".pdf"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return file.size() > 0; }, std::chrono::seconds(20)));
    file.open(QIODevice::ReadOnly);
    EXPECT_TRUE(file.read(4) == "%PDF");
    EXPECT_TRUE(alerts.shown.isEmpty());

    // A file that cannot be written is reported; a cancelled panel writes nothing.
    window.saveAnswer = folder.file(QStringLiteral("no/such/folder/calendar.pdf"));
    // The engine prints one page at a time.
    ASSERT_TRUE(testsupport::waitUntil([&] { return printed.size() == 1; }, std::chrono::seconds(20)))
        << "the first print never finished";
    sendFromPage(view, QStringLiteral("print"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !alerts.shown.isEmpty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("The calendar could not be saved")});
    window.saveAnswer.reset();
    sendFromPage(view, QStringLiteral("print"));
    EXPECT_EQ(window.savePanels.size(), 3);
    EXPECT_EQ(alerts.shown.size(), 1);
}

TEST_F(CalendarControllerTest, APageThatFailedToLoadIsLoadedAgainByTheNextRefresh)
{
    // The engine refuses page text above 2 MB: a broken page file.
    const WebPageFiles stub = services.pageFiles(WebPage::Calendar);
    QFile page(stub.html);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray good = page.readAll();
    page.close();
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(good + QByteArray(3 * 1024 * 1024, ' ') + "<p>end</p>");
    page.close();

    calendar->forceReload();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !calendar->calendar().isLoading(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(view->isShowingLoadedPage());
    EXPECT_FALSE(calendar->findChild<QProgressBar*>(QStringLiteral("webViewProgressIndicator"))->isVisible());

    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(good);
    page.close();
    calendar->refresh();
    ASSERT_TRUE(waitForPage(view));
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("drawItems")));
}

} // namespace
