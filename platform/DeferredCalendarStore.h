#pragma once

#include "platform/CalendarStore.h"

// A calendar store that reaches the real one only when first asked for something. Connecting to the
// desktop's calendar service starts that service and waits for it, which a start of the program
// must not do before its window is drawn, nor at all for a user who never syncs calendars. A store
// that cannot be opened answers every call with the reason, as an unreachable store does.
class DeferredCalendarStore final : public CalendarStore
{
public:
    using Opener = std::function<std::unique_ptr<CalendarStore>(QString* unavailableReason)>;

    explicit DeferredCalendarStore(Opener opener, QObject* parent = nullptr);
    ~DeferredCalendarStore() override;

    // Whether the real store has been asked for yet.
    bool hasTriedToOpen() const { return !m_opener; }
    // Why the real store could not be opened; empty while it has not been tried or it opened.
    QString unavailableReason() const { return m_unavailableReason; }

    CalendarReply<QList<CalendarInfo>> calendars() override;
    CalendarReply<CalendarInfo> createLocalCalendar(const QString& title) override;
    CalendarReply<QList<CalendarEvent>> events(const QString& calendarIdentifier, const QDateTime& from,
                                               const QDateTime& to) override;
    CalendarReply<std::optional<CalendarEvent>> event(const QString& calendarIdentifier,
                                                      const QString& eventIdentifier) override;
    QString saveEvent(CalendarEvent& event) override;
    QString removeEvent(const QString& calendarIdentifier, const QString& eventIdentifier) override;
    void requestAccess(AccessReply reply) override;

private:
    // The real store, opened at the first call; nothing when it cannot be.
    CalendarStore* store();

    Opener m_opener; // emptied once used
    std::unique_ptr<CalendarStore> m_store;
    QString m_unavailableReason;
};
