#pragma once

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/MemoryCalendarStore.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/Predicate.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"
#include "sync/ItemUpdaterLoop.h"
#include "support/ManualClock.h"
#include "support/ManualScheduler.h"
#include "webapps/CalendarEventLinks.h"
#include "webapps/CalendarSyncHost.h"
#include "webapps/EventManager.h"
#include "webapps/iCalController.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QDateTime& time, std::ostream* out)
{
    *out << (time.isValid() ? time.toString(Qt::ISODateWithMs).toStdString() : std::string("(none)"));
}

// The main window and the REST client as calendar sync sees them.
class StandInCalendarSyncHost : public CalendarSyncHost
{
public:
    bool hasObjectsBeingEdited() const override { return editing; }
    bool isTerminating() const override { return terminating; }
    void setStatusBarMessage(const QString& text) override { statusTexts.append(text); }

    bool editing = false;
    bool terminating = false;
    QStringList statusTexts;
};

// Calendar sync on a real store document, the in-memory calendar store, a clock that stands still
// on 14 November 2023 and a scheduler the test runs by hand.
class CalendarSyncFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MyDocument::services() = MyDocument::Services();
        defaults = std::make_unique<UserDefaults>(folder.file(QStringLiteral("defaults.ini")));
        openDocument();
        calendar = store.addCalendar(QStringLiteral("Work calendar"));
    }

    void openDocument()
    {
        document = std::make_unique<MyDocument>(folder.file(QStringLiteral("store.sqlite")));
        ASSERT_TRUE(document->isOpen()) << document->openError().toStdString();
        context = document->managedObjectContext();
        makeEngine();
    }

    // Saves and closes the document and opens it again with a new engine: a restart of the program.
    void restart()
    {
        ASSERT_TRUE(document->saveContext());
        controller.reset();
        events.reset();
        links.reset();
        document.reset();
        openDocument();
    }

    void TearDown() override
    {
        controller.reset();
        events.reset();
        links.reset();
        document.reset();
        MyDocument::services() = MyDocument::Services();
    }

    // The engine anew on the same document, defaults and calendar store, as after a restart.
    void makeEngine()
    {
        controller.reset();
        events.reset();
        links = std::make_unique<CalendarEventLinks>(context, linksFile());
        events = std::make_unique<EventManager>(store, *links, *document, clock);
        controller = std::make_unique<iCalController>(*document, *events, *defaults, host, scheduler);
    }

    QString linksFile() const { return folder.file(QStringLiteral("calendar_links.json")); }

    TODOList* newProject(const QString& name, qint64 serverID)
    {
        TODOList* project = document->newProject();
        project->setName(name);
        project->setId_(serverID);
        project->setState(0);
        return project;
    }

    TODOItem* newItem(TODOList* project, const QString& name, const QDateTime& due, const QDateTime& start = {},
                      bool allDay = false)
    {
        TODOItem* item = document->newItemForProject(project, name);
        item->setState(0);
        item->setAllDay(allDay);
        item->setDueDate(due);
        item->setStartDate(start);
        return item;
    }

    // A date `days` from the clock's today at the given local time.
    QDateTime day(int days, int hour = 0, int minute = 0) const
    {
        return QDateTime(clock.now().toLocalTime().date().addDays(days), QTime(hour, minute));
    }

    // Runs every wait the engine asked for, and those they ask for, up to a bound.
    void runScheduled()
    {
        for (int i = 0; i < 100 && scheduler.runNext(); ++i) {
        }
    }

    // The item loop's notice that these items changed.
    void postItemsChanged(const QList<TODOItem*>& items, const QString& name = kNotificationItemUpdaterLooped)
    {
        QStringList uris;
        for (TODOItem* item : items)
            uris.append(item->objectID().toString());
        NotificationCenter::defaultCenter().post(name, nullptr, {{ItemUpdaterLoopObjectIDsKey, uris}});
    }

    QList<CalendarEvent> eventsOf(const CalendarInfo& info) const { return store.allEvents(info.identifier); }

    std::optional<CalendarEvent> eventTitled(const CalendarInfo& info, const QString& title) const
    {
        for (const CalendarEvent& event : store.allEvents(info.identifier))
            if (event.title == title)
                return event;
        return std::nullopt;
    }

    QList<TODOItem*> itemsOf(TODOList* project) const
    {
        return document->getAllItemsForTODOList(project, Predicate());
    }

    TODOItem* itemNamed(TODOList* project, const QString& name) const
    {
        for (TODOItem* item : itemsOf(project))
            if (item->name() == name)
                return item;
        return nullptr;
    }

    testsupport::TempFolder folder;
    std::unique_ptr<MyDocument> document;
    ObjectContext* context = nullptr;
    std::unique_ptr<UserDefaults> defaults;
    MemoryCalendarStore store;
    ManualClock clock;
    ManualScheduler scheduler;
    StandInCalendarSyncHost host;
    std::unique_ptr<CalendarEventLinks> links;
    std::unique_ptr<EventManager> events;
    std::unique_ptr<iCalController> controller;
    CalendarInfo calendar;
};
