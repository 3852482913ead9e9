#include "shell/DesktopCalendarSync.h"

#include "model/MyDocument.h"
#include "platform/CalendarStore.h"
#include "platform/Clock.h"
#include "platform/DeferredCalendarStore.h"
#include "sync/QXRestManager.h"
#include "ui/main/MainWindowController.h"
#include "webapps/CalendarEventLinks.h"
#include "webapps/CalendarSyncViewController.h"
#include "webapps/EventManager.h"
#include "webapps/iCalController.h"

DesktopCalendarSync::DesktopCalendarSync(MainWindowController& window, const Services& services,
                                         std::unique_ptr<CalendarStore> store, const QString& unavailableReason)
    : m_window(&window), m_services(services), m_store(std::move(store)), m_unavailableReason(unavailableReason)
{
    if (!m_store)
        return;
    m_unavailableReason.clear();
    MyDocument& document = *m_services.document;
    m_links = std::make_unique<CalendarEventLinks>(document.managedObjectContext(), m_services.linksFile);
    m_events = std::make_unique<EventManager>(*m_store, *m_links, document, Clock::system());
    m_controller =
        std::make_unique<iCalController>(document, *m_events, *m_services.defaults, *this, *m_services.scheduler);
    // The settings ask the user before they change anything: without anyone to ask there are none.
    if (m_services.alerts)
        m_settings = new CalendarSyncViewController(*m_controller, *m_services.alerts);
}

// The settings go before the engine they work on, wherever they are placed. Letting go of the desktop's store runs its client library's event loop for a moment: that must
// not happen inside the window's teardown, where it would run deletions the teardown has queued.
DesktopCalendarSync::~DesktopCalendarSync()
{
    delete m_settings;
    m_controller.reset();
    m_events.reset();
    m_links.reset();
    if (m_store)
        m_store.release()->deleteLater();
}

QWidget* DesktopCalendarSync::settingsWidget()
{
    return m_settings;
}

QString DesktopCalendarSync::unavailableReason() const
{
    if (const auto* deferred = dynamic_cast<const DeferredCalendarStore*>(m_store.get()))
        return deferred->unavailableReason();
    return m_unavailableReason;
}

void DesktopCalendarSync::requestAccess(AccessReply reply)
{
    if (!m_store) {
        reply(false, m_unavailableReason);
        return;
    }
    m_store->requestAccess(std::move(reply));
}

void DesktopCalendarSync::setSettingsProject(TODOList* project)
{
    if (m_settings)
        m_settings->setProject(project);
}

void DesktopCalendarSync::startObservingCalendarNotifications()
{
    if (m_controller)
        m_controller->startObservingCalendarNotifications();
}

void DesktopCalendarSync::cleanSynchronisation()
{
    if (m_controller)
        m_controller->cleanSynchronisation();
}

bool DesktopCalendarSync::hasObjectsBeingEdited() const
{
    return m_services.rest && m_services.rest->hasObjectsBeingEditing();
}

bool DesktopCalendarSync::isTerminating() const
{
    return m_services.terminating && m_services.terminating();
}

void DesktopCalendarSync::setStatusBarMessage(const QString& text)
{
    if (m_window)
        m_window->setStatusBarMessage(text);
}
