#pragma once

#include "ui/main/CalendarSync.h"
#include "webapps/CalendarSyncHost.h"

#include <QPointer>

#include <functional>
#include <memory>

class AlertPresenter;
class CalendarEventLinks;
class CalendarStore;
class CalendarSyncViewController;
class EventManager;
class MainWindowController;
class MyDocument;
class QXRestManager;
class Scheduler;
class UserDefaults;
class iCalController;

// Two-way sync of projects with the desktop's calendars, as the main window holds it: the
// desktop's calendar store, the file that says which event belongs to which item (beside the
// store file), and the sync engine on them, which reports in the window's status bar and waits
// while the user edits, and its settings. Where the desktop has no calendar store, calendar sync is
// unavailable: this does nothing and says why.
class DesktopCalendarSync final : public CalendarSync, public CalendarSyncHost
{
    Q_OBJECT
public:
    struct Services
    {
        MyDocument* document = nullptr;
        UserDefaults* defaults = nullptr;
        AlertPresenter* alerts = nullptr;
        QXRestManager* rest = nullptr;
        Scheduler* scheduler = nullptr;
        std::function<bool()> terminating;
        QString linksFile;
    };

    // `store` is the desktop's (CalendarStore::openSystemStore, or a DeferredCalendarStore that opens
    // it at its first use) or none, for the reason given.
    DesktopCalendarSync(MainWindowController& window, const Services& services, std::unique_ptr<CalendarStore> store,
                        const QString& unavailableReason = QString());
    ~DesktopCalendarSync() override;

    // The sync engine; none while calendar sync is unavailable.
    iCalController* controller() const { return m_controller.get(); }

    QWidget* settingsWidget() override;
    void startObservingCalendarNotifications() override;
    void cleanSynchronisation() override;
    // A store reached at its first use tells only then whether it can be.
    QString unavailableReason() const override;
    void requestAccess(AccessReply reply) override;
    void setSettingsProject(TODOList* project) override;

    bool hasObjectsBeingEdited() const override;
    bool isTerminating() const override;
    void setStatusBarMessage(const QString& text) override;

private:
    QPointer<MainWindowController> m_window;
    Services m_services;
    // Declared in the order they depend on each other, so they go in the reverse one.
    std::unique_ptr<CalendarStore> m_store;
    std::unique_ptr<CalendarEventLinks> m_links;
    std::unique_ptr<EventManager> m_events;
    std::unique_ptr<iCalController> m_controller;
    // Placed in the window's settings sheet, which owns it from then on.
    QPointer<CalendarSyncViewController> m_settings;
    QString m_unavailableReason;
};
