// The calendar page as the program drives it: drawing, incremental pushes, drags and clicks with
// the mouse, the view commands, new items and printing.
#include "PageFixtures.h"
#include "PageHarness.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace webpagestest;

namespace {

// Runs the calendar page alone in a harness that stands in for the program: tests call the page's
// script functions and read the messages and link navigations it gives back. SetUp draws three
// items from two projects, so each test starts from the same picture. Edits made by mouse or
// keyboard are read from the newest getModifiedItems message, once a test has waited for it.
// TearDown fails a test whose page has collected errors, even if its own checks passed.
const QUrl kBase(QStringLiteral("https://sync.quexel.test/qxcalendar/?embedded=1&platform=mac&print=1&standalone"));

// Keeps the items in the month the page opens on. The tests use days from 10 to 22, which exist in
// each month; day 31 would give an invalid date in a shorter one.
QDate dayOfThisMonth(int day)
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), day);
}

// The time is local, Qt's default, so at(13, 9, 30) as epoch seconds is the value a page in the
// same time zone sends.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(dayOfThisMonth(day), QTime(hour, minute));
}

class CalendarPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.load(WebPage::Calendar, kBase));
        // A loaded document need not have its calendar laid out yet, so drawing waits for the
        // first day cell.
        ASSERT_TRUE(harness.waitForScript(QStringLiteral("document.querySelector('.fc-daygrid-day')")));

        QJsonObject review = item(1001, 12, QStringLiteral("Review budget"), 0);
        review.insert("dueDate", storeDate(at(10, 9, 30)));
        QJsonObject call = item(1002, 12, QStringLiteral("Call <b>Bob</b> & co"), 1);
        call.insert("dueDate", storeDate(at(10, 14)));
        QJsonObject plan = item(1003, 14, QStringLiteral("Plan trip"), 2);
        plan.insert("dueDate", storeDate(at(20, 0)));
        plan.insert("allDay", 1);
        homeItems = QJsonArray{review, call};
        // The first argument groups the items by project id, the second describes the projects.
        // JSON keys are text, so project 12 appears as "12" there.
        harness.call(QStringLiteral("drawItems"),
                     {QJsonObject{{"12", homeItems}, {"14", QJsonArray{plan}}},
                      QJsonArray{project(12, QStringLiteral("Home"), QStringLiteral("{0.800, 0.100, 0.100, 1.000}")),
                                 project(14, QStringLiteral("Work"))}});
        ASSERT_TRUE(harness.waitForScript(QStringLiteral("document.querySelectorAll('.fc-event').length === 3")));
    }

    void TearDown() override { EXPECT_TRUE(harness.page().errors.isEmpty()) << harness.page().errors.join('\n').toStdString(); }

    QStringList eventTitles() { return harness.texts(QStringLiteral(".fc-event .fc-event-title")); }

    static QString eventSelector(qint64 id) { return QStringLiteral("a.fc-event[href=\"/native/api/v1/item/%1/\"]").arg(id); }

    static QString daySelector(int day)
    {
        return QStringLiteral("td.fc-daygrid-day[data-date=\"%1\"]").arg(dayOfThisMonth(day).toString(Qt::ISODate));
    }

    // Parses the body of the newest message as a JSON array of edited records. It is empty if none
    // has come, so a test waits for the message before it reads an element.
    QJsonArray lastEdits()
    {
        const auto messages = harness.host().named(QStringLiteral("getModifiedItems"));
        return messages.isEmpty() ? QJsonArray{} : QJsonDocument::fromJson(messages.last().body.toUtf8()).array();
    }

    PageHarness harness;
    // Kept so that tests can send these records back changed or as deletions: index 0 is the
    // review, index 1 the call.
    QJsonArray homeItems;
};

TEST_F(CalendarPageTest, ShowsTheDrawnItemsOnScreenAndInPrint)
{
    const QStringList titles = eventTitles();
    EXPECT_TRUE(titles.contains(QStringLiteral("Review budget"))) << titles.join('|').toStdString();
    // A name is text, never markup.
    EXPECT_TRUE(titles.contains(QStringLiteral("Call <b>Bob</b> & co")));
    EXPECT_EQ(harness.run(QStringLiteral("document.querySelectorAll('.fc-event b').length")).toInt(), 0);
    // The all-day item sits on its own day.
    EXPECT_EQ(harness.texts(daySelector(20) + QStringLiteral(" .fc-event-title")), QStringList{QStringLiteral("Plan trip")});

    // The first quadrant of "Home" is drawn in the project's own colour (0.8, 0.1, 0.1).
    const QColor homeRed(204, 26, 26);
    // homeRed is the project's colour times 255: 0.8 gives 204 and 0.1 gives 25.5, rounded to 26.
    // The wait asks for red as well because the bare grid already has pixels that are not white.
    const QImage shot = harness.screenshot(
        [&](const QImage& image) { return nonWhitePixels(image) > 2000 && pixelsNear(image, homeRed) > 100; });
    QDir().mkpath(testsupport::artifactsDirectory());
    shot.save(testsupport::artifactsDirectory() + QStringLiteral("/calendar-page.png"));
    EXPECT_GT(nonWhitePixels(shot), 2000);
    EXPECT_GT(pixelsNear(shot, homeRed), 100);

    const QString printed = harness.printedText();
    EXPECT_TRUE(printed.contains(QStringLiteral("Review budget"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Plan trip")));
}

TEST_F(CalendarPageTest, UpdatesAndDeletionsChangeOnlyThoseItems)
{
    // The copy keeps id 1001, so the page replaces that event, while the new id 1004 below adds
    // one.
    QJsonObject renamed = homeItems[0].toObject();
    renamed.insert("name", QStringLiteral("Review budget with Ann"));
    QJsonObject added = item(1004, 12, QStringLiteral("Pay rent"), 3);
    added.insert("dueDate", storeDate(at(15, 8)));
    harness.call(QStringLiteral("window.updateItems"), {QJsonArray{renamed, added}});
    harness.call(QStringLiteral("window.deleteItems"), {QJsonArray{homeItems[1]}});

    // Read without waiting, so both calls must have changed the document by the time they return.
    // Three events, plus one added, less one deleted, leaves three.
    QStringList titles = eventTitles();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Pay rent"), QStringLiteral("Plan trip"),
                                   QStringLiteral("Review budget with Ann")}));
    EXPECT_EQ(harness.texts(daySelector(15) + QStringLiteral(" .fc-event-title")), QStringList{QStringLiteral("Pay rent")});

    // An item whose due date went away comes as a deletion; one without object id is ignored.
    harness.call(QStringLiteral("window.updateItems"), {QJsonArray{QJsonObject{{"name", "no id"}}}});
    harness.call(QStringLiteral("window.deleteItems"), {QJsonArray{added}});
    // Had the record without id been drawn, three events would be left after this deletion instead
    // of two.
    EXPECT_EQ(eventTitles().size(), 2);
}

TEST_F(CalendarPageTest, DraggingAnItemToAnotherDaySendsItsNewDueDate)
{
    const QRect event = harness.elementRect(eventSelector(1001));
    const QRect target = harness.elementRect(daySelector(13));
    ASSERT_FALSE(event.isEmpty());
    ASSERT_FALSE(target.isEmpty());

    harness.drag(event.center(), target.center());
    ASSERT_TRUE(harness.waitForMessages(QStringLiteral("getModifiedItems")));

    const QJsonArray edits = lastEdits();
    ASSERT_EQ(edits.size(), 1);
    const QJsonObject edit = edits[0].toObject();
    EXPECT_EQ(edit.value("objectID").toString(), itemObjectID(1001));
    // Same time of day, three days later.
    EXPECT_EQ(edit.value("dueDate").toInteger(), at(13, 9, 30).toSecsSinceEpoch());
    // Compared as a JSON value: a number 0 or a missing field would not pass.
    EXPECT_EQ(edit.value("allDay"), QJsonValue(false));
    EXPECT_FALSE(edit.contains("name"));
    // The drag is an edit, not a click on the item's link.
    EXPECT_TRUE(harness.page().navigations.isEmpty());
}

TEST_F(CalendarPageTest, ClickingAnItemFollowsItsLinkAndReportsTheSelection)
{
    EXPECT_TRUE(harness.call(QStringLiteral("window.getSelectedItem")).isNull());
    harness.click(harness.elementRect(eventSelector(1002)).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !harness.page().navigations.isEmpty(); }));

    const NavigationRequest navigation = harness.page().navigations.first();
    EXPECT_EQ(navigation.type, QWebEnginePage::NavigationTypeLinkClicked);
    EXPECT_TRUE(navigation.mainFrame);
    // The link itself is only a path; the page resolves it against the address it was loaded from.
    EXPECT_EQ(navigation.url, QUrl(QStringLiteral("https://sync.quexel.test/native/api/v1/item/1002/")));
    EXPECT_EQ(harness.call(QStringLiteral("window.getSelectedItem")).toMap().value("objectID").toString(),
              itemObjectID(1002));
}

TEST_F(CalendarPageTest, ViewCommandsAndPrintingAnswerThePrograms)
{
    // The page asks for the signed-in user as soon as it runs.
    EXPECT_TRUE(harness.waitForMessages(QStringLiteral("setAccountData")));
    // The items belong to Ann, so signing in as Bob makes them someone else's and brings out their
    // owner.
    harness.call(QStringLiteral("window.setAccountData"), {user(QStringLiteral("bob@example.com"), QStringLiteral("Bob"))});
    // Items of other people show their owner.
    EXPECT_TRUE(harness.texts(QStringLiteral(".fc-event .owner")).contains(QStringLiteral("(ann@example.com)")));

    harness.call(QStringLiteral("window.topbuttons"), {QStringLiteral("week")});
    EXPECT_TRUE(harness.waitForScript(QStringLiteral("document.querySelector('.fc-timeGridWeek-view')")));
    harness.call(QStringLiteral("window.topbuttons"), {QStringLiteral("day")});
    EXPECT_TRUE(harness.waitForScript(QStringLiteral("document.querySelector('.fc-timeGridDay-view')")));
    harness.call(QStringLiteral("window.topbuttons"), {QStringLiteral("month")});
    // Taken after the return to the month, as the week and day views carry other titles; "next"
    // must change it and "today" bring it back.
    const QString title = harness.texts(QStringLiteral(".fc-toolbar-title")).value(0);
    harness.call(QStringLiteral("window.topbuttons"), {QStringLiteral("next")});
    EXPECT_NE(harness.texts(QStringLiteral(".fc-toolbar-title")).value(0), title);
    harness.call(QStringLiteral("window.topbuttons"), {QStringLiteral("today")});
    EXPECT_EQ(harness.texts(QStringLiteral(".fc-toolbar-title")).value(0), title);

    // The projects menu lists the shown projects; unticking one hides its items.
    harness.call(QStringLiteral("window.topbuttons"), {QStringLiteral("projectsMenu")});
    EXPECT_EQ(harness.texts(QStringLiteral("#projectList label")), (QStringList{QStringLiteral("Home"), QStringLiteral("Work")}));
    // The first entry is Home. Unticking it takes away its two items and leaves Work's one.
    harness.click(harness.elementRect(QStringLiteral("#projectList li:first-child input")).center());
    const QStringList titles = eventTitles();
    ASSERT_EQ(titles.size(), 1);
    EXPECT_TRUE(titles[0].startsWith(QStringLiteral("Plan trip"))) << titles[0].toStdString();

    harness.call(QStringLiteral("window.topbuttons"), {QStringLiteral("print")});
    EXPECT_TRUE(harness.waitForMessages(QStringLiteral("print")));
}

TEST_F(CalendarPageTest, ANewItemIsSentWithItsProjectQuadrantAndDay)
{
    // The clicked day is the one the new item must take: its due date is checked as midnight on
    // the 22nd, with allDay true.
    harness.click(harness.elementRect(daySelector(22)).center());
    harness.call(QStringLiteral("window.createItem"), {2});
    // Keystrokes go to whatever has the focus, so typing waits until the name field has it.
    ASSERT_TRUE(harness.waitForScript(QStringLiteral("document.activeElement.id === 'newItemName'")));
    harness.run(QStringLiteral("document.getElementById('newItemProject').value = '14'"));
    harness.type(QStringLiteral("Book hotel"));
    harness.key(Qt::Key_Return);
    ASSERT_TRUE(harness.waitForMessages(QStringLiteral("getModifiedItems")));

    const QJsonObject record = lastEdits().at(0).toObject();
    // A new item has no id yet; sending one would make it look like an edit of a stored item.
    EXPECT_FALSE(record.contains("objectID"));
    EXPECT_EQ(record.value("name").toString(), QStringLiteral("Book hotel"));
    EXPECT_EQ(record.value("quadrant").toInt(), 2);
    EXPECT_EQ(record.value("projects").toArray(), QJsonArray{QStringLiteral("/api/v1/project/14/")});
    EXPECT_EQ(record.value("dueDate").toInteger(), at(22, 0).toSecsSinceEpoch());
    EXPECT_EQ(record.value("allDay"), QJsonValue(true));
    EXPECT_TRUE(harness.run(QStringLiteral("document.getElementById('newItemForm').hidden")).toBool());
}

} // namespace
