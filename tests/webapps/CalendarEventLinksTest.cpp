/*
 * Checks how the links between items and events are kept in their JSON file: when a link is
 * written, that it survives a restart, and what happens to a file that cannot be parsed.
 */
#include "CalendarSyncFixture.h"

#include <QFile>

namespace {

using CalendarEventLinksTest = CalendarSyncFixture;

TEST_F(CalendarEventLinksTest, ALinkIsKeptOnDiskOnceItsItemIsSavedAndOutlivesARestart)
{
    TODOList* work = newProject(QStringLiteral("Work"), 7);
    TODOItem* item = newItem(work, QStringLiteral("Report"), day(3, 17));
    links->link(item, calendar.identifier, QStringLiteral("event-1"));
    ASSERT_TRUE(links->save());
    // A second object reads the file afresh, so this looks at the disk and not at the link held in
    // memory.
    EXPECT_FALSE(CalendarEventLinks(context, linksFile()).linkOfEvent(calendar.identifier, QStringLiteral("event-1")))
        << "an item that was never saved may never exist: its link is not written yet";

    ASSERT_TRUE(document->saveContext()); // the links follow the store's save
    restart();
    // The restart destroyed the old document, so the earlier item pointer must not be used; the
    // item is looked up by project ID and name.
    TODOItem* reopened = itemNamed(TODOList::findWithID(7, context), QStringLiteral("Report"));
    ASSERT_TRUE(reopened);
    const std::optional<CalendarEventLinks::Link> link = links->linkOfItem(reopened);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->calendarIdentifier, calendar.identifier);
    EXPECT_EQ(link->eventIdentifier, QStringLiteral("event-1"));
    EXPECT_FALSE(link->itemIsGone());
}

TEST_F(CalendarEventLinksTest, AnUnreadableFileIsSetAsideAndSyncStartsWithoutLinks)
{
    {
        // The block ends before makeEngine(), which closes the file and flushes the text.
        QFile file(linksFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"links\": [ broken");
    }
    makeEngine();
    EXPECT_TRUE(links->linksOfCalendar(calendar.identifier).isEmpty());
    EXPECT_FALSE(QFile::exists(linksFile()));
    QFile aside(linksFile() + QStringLiteral(".unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("{\"links\": [ broken"));
}

} // namespace
