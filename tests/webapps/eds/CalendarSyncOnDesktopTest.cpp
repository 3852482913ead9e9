/*
 * Drives the sync engine end to end through a running calendar service. The engine works through
 * one connection, while the test writes and reads events through the other, so what it sees there
 * has passed through the service. Delayed work waits in a manual scheduler until driveUntil runs
 * it, and dates count from a manual clock. Local changes are announced with postItemsChanged, as
 * the engine is not told of them otherwise in this test; changes in the calendar arrive by the
 * service's own notices.
 */
#include "webapps/CalendarSyncFixture.h"

#include "platform/CalendarStore.h"

namespace {

// Calendar sync against the desktop's calendar service, with a second connection to the service
// standing for the user's calendar program.
class CalendarSyncOnDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services are shared by the whole process, so they are put back to their defaults
        // here and again in TearDown, to keep tests from affecting each other.
        MyDocument::services() = MyDocument::Services();
        document = std::make_unique<MyDocument>(folder.file(QStringLiteral("store.sqlite")));
        ASSERT_TRUE(document->isOpen());
        context = document->managedObjectContext();
        defaults = std::make_unique<UserDefaults>(folder.file(QStringLiteral("defaults.ini")));
        QString error;
        store = CalendarStore::openSystemStore(&error);
        ASSERT_TRUE(store) << error.toStdString();
        calendarProgram = CalendarStore::openSystemStore(&error);
        ASSERT_TRUE(calendarProgram) << error.toStdString();
        const CalendarReply<CalendarInfo> created = store->createLocalCalendar(QStringLiteral("Team"));
        ASSERT_FALSE(created.failed()) << created.error.toStdString();
        calendar = created.value;
        links = std::make_unique<CalendarEventLinks>(context, folder.file(QStringLiteral("calendar_links.json")));
        events = std::make_unique<EventManager>(*store, *links, *document, clock);
        controller = std::make_unique<iCalController>(*document, *events, *defaults, host, scheduler);
        work = document->newProject();
        work->setName(QStringLiteral("Work"));
        work->setId_(7);
        work->setState(0);
    }

    void TearDown() override
    {
        // Taken down in the reverse order of making, since each object was built from ones
        // released after it. Resetting an empty pointer does nothing, so this also works when an
        // assertion ended SetUp early.
        controller.reset();
        events.reset();
        links.reset();
        document.reset();
        MyDocument::services() = MyDocument::Services();
    }

    QDateTime day(int days, int hour) const
    {
        // Local time on the manual clock's date: day(3, 17) is 17:00 three days after it.
        return QDateTime(clock.now().toLocalTime().date().addDays(days), QTime(hour, 0));
    }

    // The calendar program's view of the calendar.
    std::optional<CalendarEvent> eventTitled(const QString& title) const
    {
        // 400 days either way is wider than the sync's window of about a year, so no synced event
        // is missed.
        const CalendarReply<QList<CalendarEvent>> all =
            calendarProgram->events(calendar.identifier, day(-400, 0), day(400, 0));
        for (const CalendarEvent& event : all.value)
            if (event.title == title)
                return event;
        return std::nullopt;
    }

    CalendarEvent saveInCalendarProgram(CalendarEvent event)
    {
        event.calendarIdentifier = calendar.identifier;
        // An empty string means success. The save fills in the identifier of a new event, which is
        // why the changed copy is returned: removing the event later needs it.
        EXPECT_EQ(calendarProgram->saveEvent(event), QString());
        return event;
    }

    // Runs the waits the engine asks for (the imports that the service's change notices start, the
    // exports that the item loop's notices start) until the condition holds.
    bool driveUntil(const std::function<bool()>& condition)
    {
        // Each round first empties the scheduler, as one task may queue another, and only then
        // tests the condition. The limit is in real time because the service does not follow the
        // manual clock.
        return testsupport::waitUntil(
            [&] {
                while (scheduler.runNext()) {
                }
                return condition();
            },
            std::chrono::seconds(20));
    }

    // The item loop's notice after it sent the items.
    void postItemsChanged(const QList<TODOItem*>& items)
    {
        // The notice names the items by their object URIs, not by pointers.
        QStringList uris;
        for (TODOItem* item : items)
            uris.append(item->objectID().toString());
        NotificationCenter::defaultCenter().post(kNotificationItemUpdaterLooped, nullptr,
                                                 {{ItemUpdaterLoopObjectIDsKey, uris}});
    }

    QStringList titlesInCalendarProgram() const
    {
        QStringList titles;
        for (const CalendarEvent& event : calendarProgram->events(calendar.identifier, day(-400, 0), day(400, 0)).value)
            titles.append(event.title);
        // Sorted so that the comparison does not depend on the order in which the service returns
        // events.
        titles.sort();
        return titles;
    }

    TODOItem* itemNamed(const QString& name) const
    {
        // State is not looked at, so a trashed item is found too.
        for (TODOItem* item : work->contains())
            if (item->name() == name)
                return item;
        return nullptr;
    }

    // Declared first and so destroyed last, after the objects that keep their files in it.
    testsupport::TempFolder folder;
    std::unique_ptr<MyDocument> document;
    ObjectContext* context = nullptr;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<CalendarStore> store;
    std::unique_ptr<CalendarStore> calendarProgram;
    CalendarInfo calendar;
    ManualClock clock;
    ManualScheduler scheduler;
    StandInCalendarSyncHost host;
    std::unique_ptr<CalendarEventLinks> links;
    std::unique_ptr<EventManager> events;
    std::unique_ptr<iCalController> controller;
    // Comes from the document, so it must not be used once TearDown has released that.
    TODOList* work = nullptr;
};

TEST_F(CalendarSyncOnDesktopTest, EventsAndItemsAreMadeChangedAndDeletedOnBothSides)
{
    TODOItem* report = document->newItemForProject(work, QStringLiteral("Report"));
    report->setServerID(801);
    report->setDueDate(day(3, 17));
    CalendarEvent dentist;
    dentist.title = QStringLiteral("Dentist");
    dentist.start = day(4, 9);
    dentist.end = day(4, 10);
    // Saved before the coupling, so the first exchange has to pick up an event that already
    // exists.
    saveInCalendarProgram(dentist);

    // Coupling brings each side to the other.
    controller->addSynchronisationBetweenProject(work, calendar);
    // There is no driveUntil here: both sides must have been exchanged by the time the call
    // returns.
    TODOItem* fromEvent = itemNamed(QStringLiteral("Dentist"));
    ASSERT_TRUE(fromEvent);
    EXPECT_EQ(fromEvent->dueDate(), day(4, 10));
    ASSERT_TRUE(eventTitled(QStringLiteral("Report")));
    EXPECT_EQ(eventTitled(QStringLiteral("Report"))->end, day(3, 17));

    // Made, changed and deleted in the calendar program: each reaches the program only through
    // the service's change notice and the import it starts.
    CalendarEvent lunch;
    lunch.title = QStringLiteral("Lunch");
    lunch.start = day(5, 12);
    lunch.end = day(5, 13);
    lunch = saveInCalendarProgram(lunch);
    ASSERT_TRUE(driveUntil([&] { return itemNamed(QStringLiteral("Lunch")) != nullptr; }));
    TODOItem* fromLunch = itemNamed(QStringLiteral("Lunch"));
    EXPECT_EQ(fromLunch->startDate(), day(5, 12));

    // A copy of the stored event keeps its identifier, so saving it moves that event instead of
    // adding another. The check on fromEvent then shows that the same item followed.
    CalendarEvent moved = *eventTitled(QStringLiteral("Dentist"));
    moved.start = day(6, 14);
    moved.end = day(6, 15);
    saveInCalendarProgram(moved);
    EXPECT_TRUE(driveUntil([&] { return fromEvent->dueDate() == day(6, 15); }));
    EXPECT_EQ(fromEvent->startDate(), day(6, 14));

    ASSERT_EQ(calendarProgram->removeEvent(calendar.identifier, lunch.identifier), QString());
    // An event deleted in the calendar puts its item in state 2 and leaves the object in place, so
    // the pointer can still be read.
    EXPECT_TRUE(driveUntil([&] { return fromLunch->state() == 2; }));
    EXPECT_EQ(fromEvent->state(), 0);

    // Made, changed and deleted in the program.
    TODOItem* call = document->newItemForProject(work, QStringLiteral("Call the bank"));
    call->setDueDate(day(2, 11));
    postItemsChanged({call});
    EXPECT_TRUE(driveUntil([&] { return eventTitled(QStringLiteral("Call the bank")).has_value(); }));

    report->setName(QStringLiteral("Quarterly report"));
    report->setVersionID(2);
    postItemsChanged({report});
    EXPECT_TRUE(driveUntil([&] { return eventTitled(QStringLiteral("Quarterly report")).has_value(); }));
    // The old title must be gone: the event was renamed, not joined by a second one.
    EXPECT_FALSE(eventTitled(QStringLiteral("Report")));

    call->setState(3);
    call->setVersionID(2); // as the server's answer to the deletion has it
    postItemsChanged({call});
    EXPECT_TRUE(driveUntil([&] { return !eventTitled(QStringLiteral("Call the bank")); }));

    // What is left agrees on both sides.
    controller->sync();
    EXPECT_EQ(titlesInCalendarProgram(), QStringList({QStringLiteral("Dentist"), QStringLiteral("Quarterly report")}));
    QStringList openItems;
    // The lunch item, now in state 2, may still be in the project, so only state 0 counts.
    for (TODOItem* item : work->contains())
        if (item->state() == 0)
            openItems.append(item->name());
    openItems.sort();
    EXPECT_EQ(openItems, QStringList({QStringLiteral("Dentist"), QStringLiteral("Quarterly report")}));
}

} // namespace
