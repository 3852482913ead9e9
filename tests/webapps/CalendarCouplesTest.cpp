/*
 * Exercises how calendars are coupled with projects or the inbox: how a couple is made, replaced,
 * dropped or cleared, and which status texts and calendar lists go with it. The tests drive the
 * controller directly, let its queued waits end by hand with runScheduled(), and read the outcome
 * from the couples map, the in-memory store, the links and the recorded status texts. The map
 * leads from a calendar's identifier to a project's server ID, so a calendar has one project at a
 * time.
 */
#include "CalendarSyncFixture.h"

namespace {

const QString kDoneSync = QStringLiteral("Done Sync Calendar");

class CalendarCouplesTest : public CalendarSyncFixture
{
protected:
    // No stored map and an empty map both come back empty here; a test that must tell them apart
    // asks the controller itself.
    QVariantMap couples() const { return controller->getSynchronizedCouples().value_or(QVariantMap()); }
};

TEST_F(CalendarCouplesTest, TheInboxIsCoupledUnderProjectKeyZero)
{
    // One side starts with an event and the other with an item, so the merge has to work in both
    // directions to pass.
    CalendarEvent event;
    event.calendarIdentifier = calendar.identifier;
    event.title = QStringLiteral("Pick up parcel");
    event.start = day(2, 15);
    event.end = day(2, 16);
    ASSERT_EQ(store.saveEvent(event), QString());
    TODOItem* inboxItem = newItem(nullptr, QStringLiteral("Buy stamps"), day(1, 12));

    controller->addSynchronisationBetweenProject(nullptr, calendar);

    EXPECT_EQ(couples(), QVariantMap({{calendar.identifier, qint64(0)}}));
    TODOItem* fromEvent = itemNamed(nullptr, QStringLiteral("Pick up parcel"));
    ASSERT_TRUE(fromEvent);
    EXPECT_EQ(fromEvent->list(), nullptr);
    EXPECT_TRUE(eventTitled(calendar, QStringLiteral("Buy stamps")));
    EXPECT_EQ(host.statusTexts.first(), QStringLiteral("Syncing between Inbox Project and Work calendar Calendar"));

    // An inbox item deleted here loses its event at the next export.
    inboxItem->setState(3);
    // The notice only queues an export. The event goes when runScheduled() ends that wait.
    postItemsChanged({inboxItem}, kNotificationInboxUpdaterLooped);
    runScheduled();
    EXPECT_FALSE(eventTitled(calendar, QStringLiteral("Buy stamps")));
}

TEST_F(CalendarCouplesTest, ACoupleReplacesTheProjectsEarlierCalendarAndTheCalendarsEarlierProject)
{
    TODOList* work = newProject(QStringLiteral("Work"), 7);
    const CalendarInfo other = store.addCalendar(QStringLiteral("Other"));
    // The map goes from {calendar: 7} to {other: 7}, since a project keeps one calendar. The inbox
    // then takes the same calendar, which gives {other: 0} and leaves project 7 with none.
    controller->addSynchronisationBetweenProject(work, calendar);
    controller->addSynchronisationBetweenProject(work, other);
    EXPECT_EQ(couples(), QVariantMap({{other.identifier, qint64(7)}}));

    controller->addSynchronisationBetweenProject(nullptr, other);
    EXPECT_EQ(couples(), QVariantMap({{other.identifier, qint64(0)}}));
    EXPECT_FALSE(controller->getCalendarWithProjectIdentifier(7));
}

TEST_F(CalendarCouplesTest, ACoupleIsDroppedOnlyWhenTheStoreListsCalendarsWithoutIt)
{
    struct Case
    {
        const char* name;
        std::function<void(MemoryCalendarStore&, const CalendarInfo&)> change;
        // Whether the couple survives the sync. Observing and the expected status text follow from
        // it.
        bool kept;
    };
    const Case cases[] = {
        {"the store cannot be reached", [](MemoryCalendarStore& s, const CalendarInfo&) { s.setReachable(false); }, true},
        {"the store lists no calendars",
         [](MemoryCalendarStore& s, const CalendarInfo& c) { s.removeCalendar(c.identifier); }, true},
        {"the calendar was deleted",
         [](MemoryCalendarStore& s, const CalendarInfo& c) {
             // Another calendar comes first so that the list is not empty once the coupled one is
             // gone. An empty list would be the case above, where the couple is kept.
             s.addCalendar(QStringLiteral("Another"));
             s.removeCalendar(c.identifier);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own store, event manager and controller, so an unreachable store or a
        // removed calendar does not carry over. Document, links, defaults and scheduler are the
        // fixture's.
        MemoryCalendarStore caseStore;
        const CalendarInfo coupled = caseStore.addCalendar(QStringLiteral("Coupled"));
        EventManager caseEvents(caseStore, *links, *document, clock);
        iCalController caseController(*document, caseEvents, *defaults, host, scheduler);
        // The defaults outlive a case, and the first two cases end with a couple in place; it is
        // cleared before the next one is made.
        caseController.cleanSynchronisation();
        // The position in the table gives each project its own ID: 40, 41 and 42.
        TODOList* project = newProject(QString::fromLatin1(c.name), 40 + int(&c - cases));
        TODOItem* item = newItem(project, QStringLiteral("Item of ") + QString::fromLatin1(c.name), day(3, 10));
        caseController.addSynchronisationBetweenProject(project, coupled);
        ASSERT_TRUE(caseController.isObserving());
        // Waits left from coupling end here, so that what is seen later comes from the change and
        // the sync after it.
        runScheduled();

        c.change(caseStore, coupled);
        host.statusTexts.clear();
        caseController.sync();
        runScheduled();

        EXPECT_EQ(caseController.getProjectIdentifierWithCalendarIdentifier(coupled.identifier).has_value(), c.kept);
        EXPECT_EQ(caseController.isObserving(), c.kept) << "observing stops with the last couple";
        // This holds for the dropped couple too: losing a calendar must not be taken for the
        // deletion of each event in it.
        EXPECT_EQ(item->state(), 0) << "nothing is trashed for a calendar that cannot be read";
        // Only the fixed start of the text is compared; the reason after the colon is left open.
        const bool reported = std::any_of(host.statusTexts.begin(), host.statusTexts.end(), [](const QString& text) {
            return text.startsWith(QStringLiteral("Calendar sync could not read your calendars: "));
        });
        // An empty list is reported just like an unreachable store. The closing text appears only
        // in the run that could read the calendars.
        EXPECT_EQ(reported, c.kept);
        EXPECT_EQ(host.statusTexts.contains(kDoneSync), !c.kept);
    }
}

TEST_F(CalendarCouplesTest, AProjectThatIsNotOnTheServerIsMergedAndDroppedAtTheNextRun)
{
    TODOList* local = newProject(QStringLiteral("Local"), -12);
    newItem(local, QStringLiteral("Local item"), day(2, 10));
    // The couple comes and goes within this one call, so the checks below need no runScheduled().
    controller->addSynchronisationBetweenProject(local, calendar);
    EXPECT_TRUE(eventsOf(calendar).isEmpty());
    EXPECT_TRUE(couples().isEmpty()) << "the full sync that observation starts with drops it";
    EXPECT_FALSE(controller->isObserving());
}

TEST_F(CalendarCouplesTest, ACalendarWhoseProjectWasDeletedHasNoCoupleOnceLookedUp)
{
    TODOList* gone = newProject(QStringLiteral("Gone"), 9);
    controller->addSynchronisationBetweenProject(gone, calendar);
    gone->setState(2);
    // The lookup by identifier only reads the map and still gives 9. The lookup of the project
    // below finds it in state 2, returns null and removes the couple, so the order of these calls
    // matters.
    ASSERT_EQ(controller->getProjectIdentifierWithCalendarIdentifier(calendar.identifier), 9);

    EXPECT_EQ(controller->getProjectWithCalendarIdentifier(calendar.identifier), nullptr);
    EXPECT_FALSE(controller->getProjectIdentifierWithCalendarIdentifier(calendar.identifier).has_value())
        << "the calendar is free: a sheet couples it without asking whose it was";
}

TEST_F(CalendarCouplesTest, SignOutLeavesNoCouplesNoLinksAndNothingToExport)
{
    TODOList* work = newProject(QStringLiteral("Work"), 7);
    TODOItem* item = newItem(work, QStringLiteral("Draft"), day(3, 17));
    controller->addSynchronisationBetweenProject(work, calendar);
    runScheduled();
    // The rename is queued but its wait has not ended when the couples are cleared, so an export
    // that survived would show as an event named Private.
    item->setName(QStringLiteral("Private"));
    postItemsChanged({item});

    controller->cleanSynchronisation();
    runScheduled();
    // After clearing there is no map at all rather than an empty one, hence the direct call
    // instead of couples().
    EXPECT_FALSE(controller->getSynchronizedCouples().has_value());
    EXPECT_FALSE(controller->isObserving());
    EXPECT_FALSE(eventTitled(calendar, QStringLiteral("Private"))) << "the queued export went with the user";
    EXPECT_FALSE(links->linkOfItem(item));

    // An item notice and a store change would each queue a wait if the controller still listened.
    postItemsChanged({item});
    store.addCalendar(QStringLiteral("Changed"));
    EXPECT_FALSE(scheduler.hasPending()) << "nothing reaches the controller";

    makeEngine(); // the links as kept on disk
    EXPECT_FALSE(links->linkOfItem(item));
}

TEST_F(CalendarCouplesTest, RunsShowTheirClosingTextASecondLaterUnlessTheProgramQuits)
{
    TODOList* work = newProject(QStringLiteral("Work"), 7);
    TODOList* home = newProject(QStringLiteral("Home"), 8);
    controller->addSynchronisationBetweenProject(work, calendar);
    controller->addSynchronisationBetweenProject(home, store.addCalendar(QStringLiteral("Home calendar")));
    runScheduled();
    host.statusTexts.clear();

    controller->sync();
    // Two couples are in place, so the exact list also shows that the opening text comes once a
    // run and not once a couple.
    EXPECT_EQ(host.statusTexts, QStringList({QStringLiteral("Syncing Calendar ...")}));
    ASSERT_EQ(scheduler.pendingCount(), 1u);
    EXPECT_EQ(scheduler.nextDelay(), std::chrono::milliseconds(1000));
    runScheduled();
    EXPECT_EQ(host.statusTexts.last(), kDoneSync);

    host.statusTexts.clear();
    controller->importAllCouples();
    // Set after the import but before the wait for the closing text ends, so only the opening text
    // is left in the list.
    host.terminating = true;
    runScheduled();
    EXPECT_EQ(host.statusTexts, QStringList({QStringLiteral("Importing your items from the calendar...")}));
}

TEST_F(CalendarCouplesTest, WithoutAWritableCalendarTheQuexelCalendarIsMadeAndEveryCalendarListed)
{
    store.removeCalendar(calendar.identifier);
    const CalendarInfo readOnly = store.addCalendar(QStringLiteral("Holidays"), false);
    // The first call finds nothing writable, makes the calendar and answers with the read-only one
    // as well. The second call finds a writable one and leaves Holidays out.
    const CalendarReply<QList<CalendarInfo>> listed = controller->calendars();
    ASSERT_FALSE(listed.failed());
    QStringList titles;
    for (const CalendarInfo& info : listed.value)
        titles.append(info.title);
    EXPECT_EQ(titles, QStringList({QStringLiteral("Holidays"), QStringLiteral("Quexel")}));

    // From then on only the writable one is offered.
    const CalendarReply<QList<CalendarInfo>> again = controller->calendars();
    ASSERT_EQ(again.value.size(), 1);
    EXPECT_EQ(again.value.first().title, QStringLiteral("Quexel"));
    EXPECT_NE(again.value.first().identifier, readOnly.identifier);
}

} // namespace
