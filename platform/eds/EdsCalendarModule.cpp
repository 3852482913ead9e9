// The desktop's calendar store as the session's calendar service keeps it: the calendars of its
// source registry (this computer's, and online accounts' that are set up on the desktop) and their
// events. It talks to the service over the session bus; notices arrive through the main thread's
// event loop. An event's identifier is its iCalendar UID.
#include "platform/CalendarStoreModule.h"

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <QHash>
#include <QThread>
#include <QTimeZone>

#include <type_traits>

namespace {

// Lets a smart pointer drop its one reference to a GObject instead of deleting it. The object
// itself lives on while others hold references.
struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
// Takes over a reference the caller already owns and adds none. Give it only pointers that a
// library call handed over for keeps; a borrowed pointer would be released once too often.
template <class T> using GRef = std::unique_ptr<T, GObjectUnref>;

// A GError that frees itself.
class Error
{
public:
    Error() = default;
    // Not copyable, because two copies would free the same GError.
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    ~Error() { g_clear_error(&m_error); }

    // The place to pass to a GLib call. It frees any earlier error first, since GLib expects the
    // location to be empty, so one Error can serve several calls in a row.
    GError** out()
    {
        g_clear_error(&m_error);
        return &m_error;
    }
    bool matches(GQuark domain, int code) const { return m_error && g_error_matches(m_error, domain, code); }
    // The service's own message, or `otherwise` when there is no error, no message or an empty
    // one. Callers therefore have something to show even when a call failed without giving a
    // reason.
    QString text(const char* otherwise) const
    {
        return QString::fromUtf8(m_error && m_error->message && *m_error->message ? m_error->message : otherwise);
    }

private:
    GError* m_error = nullptr;
};

// Null gives a null string, not an empty one, so an absent text stays distinguishable from an
// empty text.
QString fromUtf8(const gchar* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The form the calendar query's make-time reads: 09:30 on 5 March 2024 in a UTC+1 zone becomes
// 20240305T083000Z. Fractions of a second are dropped.
QString utcText(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QDateTime localMidnight(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

// A time of a component: a date is local midnight of that day, a time with a zone is that instant,
// a floating time is read in local time.
QDateTime readTime(ECalClient* client, const ECalComponentDateTime* time)
{
    const ICalTime* value = time ? e_cal_component_datetime_get_value(time) : nullptr;
    // An absent time gives an invalid QDateTime. readEvent relies on this to notice an event
    // without an end.
    if (!value || i_cal_time_is_null_time(value))
        return {};
    gint year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    i_cal_time_get_date(value, &year, &month, &day);
    // Dates are settled before zones are looked at: a whole day has no instant, and converting it
    // between zones could move it to a neighbouring day.
    if (i_cal_time_is_date(value))
        return localMidnight(QDate(year, month, day));
    ICalTimezone* zone = nullptr;
    const gchar* tzid = e_cal_component_datetime_get_tzid(time);
    if (i_cal_time_is_utc(value) || (tzid && g_strcmp0(tzid, "UTC") == 0)) {
        zone = i_cal_timezone_get_utc_timezone();
    } else if (tzid) {
        Error error;
        // The calendar's own definition of the zone comes first, as an event may name a zone that
        // only its calendar describes; the built-in table is the second choice. If neither knows
        // the name, zone stays null and the time is read as local below. The zone is borrowed, so
        // it is not released here.
        if (!e_cal_client_get_timezone_sync(client, tzid, &zone, nullptr, error.out()))
            zone = i_cal_timezone_get_builtin_timezone(tzid);
    }
    // The result is expressed in local time, so its date() is the day the user sees.
    if (zone)
        return QDateTime::fromSecsSinceEpoch(qint64(i_cal_time_as_timet_with_zone(value, zone)));
    i_cal_time_get_time(value, &hour, &minute, &second);
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// The reverse of readTime. The caller frees the result with e_cal_component_datetime_free.
ECalComponentDateTime* timeValue(const QDateTime& time, bool allDay)
{
    ICalTime* value = nullptr;
    if (allDay) {
        // The local day is the one meant: in a UTC+2 zone, local midnight of 5 March is 22:00 UTC
        // on 4 March, and taking the UTC date would store the event a day early.
        const QDate day = time.toLocalTime().date();
        value = i_cal_time_new_null_time();
        i_cal_time_set_date(value, day.year(), day.month(), day.day());
        i_cal_time_set_is_date(value, TRUE);
    } else {
        value = i_cal_time_new_from_timet_with_zone(time_t(time.toSecsSinceEpoch()), FALSE,
                                                    i_cal_timezone_get_utc_timezone());
    }
    // Times are written in UTC, so the same instant reads back wherever it is read.
    return e_cal_component_datetime_new_take(value, allDay ? nullptr : g_strdup("UTC"));
}

// Copies what CalendarEvent can hold out of the component, which stays the caller's. The libecal
// getters used for texts, address and times hand over copies, so each is freed here after reading.
CalendarEvent readEvent(ECalClient* client, ECalComponent* component, const QString& calendarIdentifier)
{
    CalendarEvent event;
    event.identifier = fromUtf8(e_cal_component_get_uid(component));
    event.calendarIdentifier = calendarIdentifier;
    if (ECalComponentText* summary = e_cal_component_get_summary(component)) {
        event.title = fromUtf8(e_cal_component_text_get_value(summary));
        e_cal_component_text_free(summary);
    }
    if (GSList* descriptions = e_cal_component_get_descriptions(component)) {
        // A component may carry several descriptions; the notes are the first one.
        event.notes = fromUtf8(e_cal_component_text_get_value(static_cast<ECalComponentText*>(descriptions->data)));
        // A description that is present but has no text becomes empty notes rather than null ones,
        // because writeEvent takes null to mean that there is no description at all.
        if (event.notes.isNull())
            event.notes = QLatin1String("");
        g_slist_free_full(descriptions, e_cal_component_text_free);
    }
    if (gchar* url = e_cal_component_get_url(component)) {
        event.url = QUrl(QString::fromUtf8(url));
        g_free(url);
    }

    ECalComponentDateTime* start = e_cal_component_get_dtstart(component);
    ECalComponentDateTime* end = e_cal_component_get_dtend(component);
    event.start = readTime(client, start);
    event.allDay = start && i_cal_time_is_date(e_cal_component_datetime_get_value(start));
    event.end = readTime(client, end);
    if (!event.end.isValid() && event.start.isValid()) {
        // No end: a length of its own, else one day for a date, nothing for a time.
        ICalDuration* duration = i_cal_component_get_duration(e_cal_component_get_icalcomponent(component));
        // For example, a start at 10:00 with a length of PT1H30M gives 5400 seconds and an end at
        // 11:30. A missing, zero or negative length counts as none.
        const int seconds = duration && !i_cal_duration_is_null_duration(duration) ? i_cal_duration_as_int(duration) : 0;
        if (duration)
            g_object_unref(duration);
        // A whole-day event on 5 May without an end or length ends at local midnight of 6 May. The
        // day is added to the date, not as 86400 seconds, so the end is still midnight when the
        // clocks change in between.
        event.end = seconds > 0 ? event.start.addSecs(seconds)
                                : (event.allDay ? localMidnight(event.start.date().addDays(1)) : event.start);
    }
    e_cal_component_datetime_free(start);
    e_cal_component_datetime_free(end);
    return event;
}

// Sets only the properties that CalendarEvent knows and leaves the rest of the component as it
// was. saveEvent depends on this when it changes an existing event. The setters keep copies, so
// the values built here are freed here.
void writeEvent(ECalComponent* component, const CalendarEvent& event)
{
    ECalComponentText* summary = e_cal_component_text_new(event.title.toUtf8().constData(), nullptr);
    e_cal_component_set_summary(component, summary);
    e_cal_component_text_free(summary);

    // Null notes remove the description; empty notes are written as an empty one. readEvent keeps
    // the same distinction.
    if (event.notes.isNull()) {
        e_cal_component_set_descriptions(component, nullptr);
    } else {
        ECalComponentText* notes = e_cal_component_text_new(event.notes.toUtf8().constData(), nullptr);
        GSList* list = g_slist_append(nullptr, notes);
        e_cal_component_set_descriptions(component, list);
        g_slist_free_full(list, e_cal_component_text_free);
    }
    e_cal_component_set_url(component, event.url.isEmpty() ? nullptr : event.url.toString().toUtf8().constData());

    // A whole-day event ends on a later day than it starts (its end day is not part of it).
    QDateTime end = event.end;
    // Start and end both on 5 May become 5 to 6 May, a single day. An event from 5 to 7 May is
    // left alone and covers the 5th and the 6th. Days are compared in local time, as timeValue
    // writes them.
    if (event.allDay && end.toLocalTime().date() <= event.start.toLocalTime().date())
        end = localMidnight(event.start.toLocalTime().date().addDays(1));
    ECalComponentDateTime* start = timeValue(event.start, event.allDay);
    ECalComponentDateTime* finish = timeValue(end, event.allDay);
    e_cal_component_set_dtstart(component, start);
    e_cal_component_set_dtend(component, finish);
    e_cal_component_datetime_free(start);
    e_cal_component_datetime_free(finish);

    // An end and a length may not stand side by side.
    ICalComponent* calendarComponent = e_cal_component_get_icalcomponent(component);
    // An event being changed may have been stored with a length instead of an end. Now that
    // writeEvent has set an end, the length has to go.
    if (ICalProperty* duration = i_cal_component_get_first_property(calendarComponent, I_CAL_DURATION_PROPERTY)) {
        i_cal_component_remove_property(calendarComponent, duration);
        g_object_unref(duration);
    }
}

// Each operation calls the service synchronously and blocks its caller until the answer is there.
// Operations that return a QString report success with an empty one and failure with the reason.
class EdsCalendarStore final : public CalendarStoreModule
{
public:
    static std::unique_ptr<EdsCalendarStore> open(const std::function<void()>& changed, QString* error);
    ~EdsCalendarStore() override;

    CalendarReply<QList<CalendarInfo>> calendars() override;
    CalendarReply<CalendarInfo> createLocalCalendar(const QString& title) override;
    CalendarReply<QList<CalendarEvent>> events(const QString& calendarIdentifier, const QDateTime& from,
                                               const QDateTime& to) override;
    CalendarReply<std::optional<CalendarEvent>> event(const QString& calendarIdentifier,
                                                      const QString& eventIdentifier) override;
    // Fills in the identifier of an event that had none, which is why it takes the event by
    // non-const reference.
    QString saveEvent(CalendarEvent& event) override;
    QString removeEvent(const QString& calendarIdentifier, const QString& eventIdentifier) override;

private:
    struct Private;
    explicit EdsCalendarStore(std::unique_ptr<Private> d);
    // The GLib signal handlers are given the address of this object, not of the store, so it must
    // stay the same object for the store's whole life.
    std::unique_ptr<Private> d;
};

} // namespace

// Holds the connection to the registry and the clients opened so far, and turns their GLib signals
// into calls of `changed`. A client is made by the first operation that needs its calendar and
// kept until the source is removed or the store goes.
struct EdsCalendarStore::Private
{
    struct Calendar
    {
        GRef<ECalClient> client;
        // Null when the service gave no view.
        GRef<ECalClientView> view;
    };

    // Called without arguments for a change of any calendar or event, so the receiver has to read
    // again what it shows.
    std::function<void()> changed;
    GRef<ESourceRegistry> registry;
    // Shared pointers, because QHash copies its values and a Calendar cannot be copied.
    QHash<QString, std::shared_ptr<Calendar>> calendars; // connected calendars by source UID

    // Runs before the members are released, while views and registry are still there to disconnect
    // from. Others may hold references to these GObjects, so releasing ours would not by itself
    // stop a signal from reaching the destroyed object.
    ~Private()
    {
        for (const std::shared_ptr<Calendar>& calendar : std::as_const(calendars))
            forget(*calendar);
        if (registry)
            g_signal_handlers_disconnect_by_data(registry.get(), this);
    }

    // Silences a calendar's view before it is let go. It finds the handlers by their data pointer,
    // so whatever is connected to a view must be connected with this object as its data.
    void forget(Calendar& calendar)
    {
        if (calendar.view) {
            g_signal_handlers_disconnect_by_data(calendar.view.get(), this);
            e_cal_client_view_stop(calendar.view.get(), nullptr);
        }
    }

    static bool isCalendar(ESource* source) { return e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR); }

    static void onSourceChanged(ESourceRegistry*, ESource* source, gpointer data)
    {
        // The registry also announces sources of other kinds, such as address books and mail
        // accounts, which are ignored here.
        if (isCalendar(source))
            static_cast<Private*>(data)->changed();
    }

    // Drops the cached client before announcing the change, so a listener that reads the calendars
    // at once does not meet the removed one. A calendar that was never connected yields a null
    // pointer from take() and needs no clean-up.
    static void onSourceRemoved(ESourceRegistry*, ESource* source, gpointer data)
    {
        auto* d = static_cast<Private*>(data);
        if (std::shared_ptr<Calendar> calendar = d->calendars.take(fromUtf8(e_source_get_uid(source))))
            d->forget(*calendar);
        onSourceChanged(nullptr, source, data);
    }

    // Serves the three view signals alike: each passes the view, a list and the data pointer, and
    // the list is not needed to say that something changed.
    static void onObjectsChanged(ECalClientView*, gpointer, gpointer data)
    {
        static_cast<Private*>(data)->changed();
    }

    // The calendar's client, connected on first use; its view announces every change of its events.
    ECalClient* client(ESource* source, QString* error)
    {
        const QString uid = fromUtf8(e_source_get_uid(source));
        if (const std::shared_ptr<Calendar> known = calendars.value(uid))
            return known->client.get();
        // Without waiting for the calendar to be online: this computer's calendars never are
        // where there is no network, and an online account's answers once it is.
        Error failure;
        EClient* connected = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1), nullptr,
                                                       failure.out());
        if (!connected) {
            *error = failure.text("The calendar cannot be opened");
            return nullptr;
        }
        auto calendar = std::make_shared<Calendar>();
        calendar->client.reset(E_CAL_CLIENT(connected));
        // Dates without a time (whole-day events) are days of the local time zone.
        const QByteArray zoneName = QTimeZone::systemTimeZoneId();
        // An unknown zone name gives null, and the client then keeps the default it has.
        if (ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(zoneName.constData()))
            e_cal_client_set_default_timezone(calendar->client.get(), zone);

        // A calendar without a view still reads and writes; only its changes go unannounced.
        ECalClientView* view = nullptr;
        // The query #t matches every event of the calendar.
        if (e_cal_client_get_view_sync(calendar->client.get(), "#t", &view, nullptr, failure.out())) {
            calendar->view.reset(view);
            // Without this flag setting, the view would begin by reporting all events it already
            // contains as added, and merely opening a calendar would look like a change.
            e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
            // Connected before the view starts, so that no notice falls in between.
            for (const char* signal : {"objects-added", "objects-modified", "objects-removed"})
                g_signal_connect(view, signal, G_CALLBACK(onObjectsChanged), this);
            e_cal_client_view_start(view, failure.out());
        }
        calendars.insert(uid, calendar);
        return calendar->client.get();
    }

    // Looks the source up by its UID, then uses the overload above. Only the kind of source is
    // checked here, not whether it is enabled, as the listing in calendars() requires.
    ECalClient* client(const QString& calendarIdentifier, QString* error)
    {
        GRef<ESource> source(e_source_registry_ref_source(registry.get(), calendarIdentifier.toUtf8().constData()));
        if (!source || !isCalendar(source.get())) {
            *error = QStringLiteral("No such calendar");
            return nullptr;
        }
        return client(source.get(), error);
    }

    // The event itself (not one of its changed occurrences); nothing when the calendar has none.
    static GRef<ECalComponent> fetch(ECalClient* client, const QString& identifier, Error& error, bool* missing)
    {
        *missing = false;
        // Callers must look at `missing` as well as the result: null with missing set means the
        // calendar has no such event, null without it means that reading failed.
        ICalComponent* fetched = nullptr;
        if (!e_cal_client_get_object_sync(client, identifier.toUtf8().constData(), nullptr, &fetched, nullptr,
                                          error.out())) {
            *missing = error.matches(E_CAL_CLIENT_ERROR, E_CAL_CLIENT_ERROR_OBJECT_NOT_FOUND);
            return nullptr;
        }
        // A bare event comes back for a plain one, and the new component takes it over. An event
        // with changed occurrences comes wrapped in a VCALENDAR together with them, and the event
        // itself has to be picked out.
        if (i_cal_component_isa(fetched) != I_CAL_VCALENDAR_COMPONENT)
            return GRef<ECalComponent>(e_cal_component_new_from_icalcomponent(fetched));
        GRef<ICalComponent> wrapper(fetched);
        for (ICalComponent* part = i_cal_component_get_first_component(fetched, I_CAL_VEVENT_COMPONENT); part;
             part = i_cal_component_get_next_component(fetched, I_CAL_VEVENT_COMPONENT)) {
            // The part belongs to the wrapper, which is released on return, so the component gets
            // a clone of its own.
            GRef<ECalComponent> component(e_cal_component_new_from_icalcomponent(i_cal_component_clone(part)));
            g_object_unref(part);
            if (component && !e_cal_component_is_instance(component.get()))
                return component;
        }
        *missing = true;
        // Only changed occurrences were found, without the event they belong to, which counts as
        // no such event.
        return nullptr;
    }
};

// The parameter hides the member of the same name and is empty once moved from, hence this->d
// throughout the body.
EdsCalendarStore::EdsCalendarStore(std::unique_ptr<Private> d) : d(std::move(d))
{
    ESourceRegistry* registry = this->d->registry.get();
    for (const char* signal : {"source-added", "source-changed", "source-enabled", "source-disabled"})
        g_signal_connect(registry, signal, G_CALLBACK(Private::onSourceChanged), this->d.get());
    // Removal has a handler of its own, since it must also drop the cached client.
    g_signal_connect(registry, "source-removed", G_CALLBACK(Private::onSourceRemoved), this->d.get());
}

EdsCalendarStore::~EdsCalendarStore() = default;

std::unique_ptr<EdsCalendarStore> EdsCalendarStore::open(const std::function<void()>& changed, QString* error)
{
    Error failure;
    GRef<ESourceRegistry> registry(e_source_registry_new_sync(nullptr, failure.out()));
    if (!registry) {
        // The caller may pass no place for the reason, unlike the callers of Private::client.
        if (error)
            *error = failure.text("The desktop's calendar service cannot be reached");
        return nullptr;
    }
    auto d = std::make_unique<Private>();
    d->changed = changed;
    d->registry = std::move(registry);
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<EdsCalendarStore>(new EdsCalendarStore(std::move(d)));
}

// Lists the enabled calendars and connects each one not yet connected, which also starts its
// change notices. One calendar's failure does not fail the whole reply; its reason is dropped.
CalendarReply<QList<CalendarInfo>> EdsCalendarStore::calendars()
{
    QList<CalendarInfo> result;
    GList* sources = e_source_registry_list_enabled(d->registry.get(), E_SOURCE_EXTENSION_CALENDAR);
    for (GList* entry = sources; entry; entry = entry->next) {
        auto* source = static_cast<ESource*>(entry->data);
        CalendarInfo calendar;
        calendar.identifier = fromUtf8(e_source_get_uid(source));
        calendar.title = fromUtf8(e_source_get_display_name(source));
        QString error;
        // A calendar that cannot be opened now is listed, but not as one to write to.
        ECalClient* client = d->client(source, &error);
        calendar.allowsContentModifications = client && !e_client_is_readonly(E_CLIENT(client));
        result.append(calendar);
    }
    // The list and a reference to each source are the caller's to free.
    g_list_free_full(sources, g_object_unref);
    return {result, {}};
}

// Describes a new source, has the registry store it, then waits until the calendar can really be
// opened, so the caller can write to it at once.
CalendarReply<CalendarInfo> EdsCalendarStore::createLocalCalendar(const QString& title)
{
    Error failure;
    GRef<ESource> source(e_source_new(nullptr, nullptr, failure.out()));
    if (!source)
        return CalendarReply<CalendarInfo>::failure(failure.text("The calendar cannot be made"));
    e_source_set_parent(source.get(), "local-stub");
    e_source_set_display_name(source.get(), title.toUtf8().constData());
    auto* backend = static_cast<ESourceBackend*>(e_source_get_extension(source.get(), E_SOURCE_EXTENSION_CALENDAR));
    e_source_backend_set_backend_name(backend, "local");
    // The list only borrows the source, so below just its nodes are freed and `source` keeps the
    // reference.
    GList* list = g_list_append(nullptr, source.get());
    const bool created = e_source_registry_create_sources_sync(d->registry.get(), list, nullptr, failure.out());
    g_list_free(list);
    if (!created)
        return CalendarReply<CalendarInfo>::failure(failure.text("The calendar cannot be made"));

    CalendarInfo calendar;
    calendar.identifier = fromUtf8(e_source_get_uid(source.get()));
    calendar.title = title;
    // The service's calendar process learns of the new calendar a moment after the registry does.
    QString error;
    ECalClient* client = nullptr;
    // Up to 50 attempts with 100 ms before each but the first: at most 4.9 seconds of pauses,
    // besides the time the attempts take. The calling thread is blocked meanwhile. The error
    // reported in the end is that of the last attempt.
    for (int attempt = 0; !client && attempt < 50; ++attempt) {
        if (attempt > 0)
            QThread::msleep(100);
        client = d->client(calendar.identifier, &error);
    }
    if (!client)
        return CalendarReply<CalendarInfo>::failure(error);
    calendar.allowsContentModifications = !e_client_is_readonly(E_CLIENT(client));
    return {calendar, {}};
}

// A repeating event with an occurrence in the range appears once, with the times of the event
// itself, so its start may lie well before `from`.
CalendarReply<QList<CalendarEvent>> EdsCalendarStore::events(const QString& calendarIdentifier,
                                                             const QDateTime& from, const QDateTime& to)
{
    QString error;
    ECalClient* client = d->client(calendarIdentifier, &error);
    if (!client)
        return CalendarReply<QList<CalendarEvent>>::failure(error);
    const QByteArray query = QStringLiteral("(occur-in-time-range? (make-time \"%1\") (make-time \"%2\"))")
                                 .arg(utcText(from), utcText(to))
                                 .toUtf8();
    GSList* components = nullptr;
    Error failure;
    if (!e_cal_client_get_object_list_as_comps_sync(client, query.constData(), &components, nullptr, failure.out()))
        return CalendarReply<QList<CalendarEvent>>::failure(failure.text("The events cannot be read"));
    QList<CalendarEvent> result;
    for (GSList* entry = components; entry; entry = entry->next) {
        auto* component = static_cast<ECalComponent*>(entry->data);
        // A changed occurrence of a repeating event shares the event's identifier; the event stands for it.
        if (!e_cal_component_is_instance(component))
            result.append(readEvent(client, component, calendarIdentifier));
    }
    g_slist_free_full(components, g_object_unref);
    return {result, {}};
}

CalendarReply<std::optional<CalendarEvent>> EdsCalendarStore::event(const QString& calendarIdentifier,
                                                                    const QString& eventIdentifier)
{
    using Reply = CalendarReply<std::optional<CalendarEvent>>;
    QString error;
    ECalClient* client = d->client(calendarIdentifier, &error);
    if (!client)
        return Reply::failure(error);
    Error failure;
    bool missing = false;
    const GRef<ECalComponent> component = Private::fetch(client, eventIdentifier, failure, &missing);
    // Tested before the null component, which both cases share: an absent event is a successful
    // reply without a value, not a failure.
    if (missing)
        return {std::nullopt, {}};
    if (!component)
        return Reply::failure(failure.text("The event cannot be read"));
    return {readEvent(client, component.get(), calendarIdentifier), {}};
}

QString EdsCalendarStore::saveEvent(CalendarEvent& event)
{
    // An end equal to the start is allowed; for a whole-day event writeEvent then stretches it to
    // one day.
    if (!event.start.isValid() || !event.end.isValid() || event.end < event.start)
        return QStringLiteral("An event needs a start and an end no earlier than its start");
    QString error;
    ECalClient* client = d->client(event.calendarIdentifier, &error);
    if (!client)
        return error;
    Error failure;
    // No identifier means a new event. It gets a generated UID before it is sent.
    if (event.identifier.isEmpty()) {
        GRef<ECalComponent> component(e_cal_component_new_vtype(E_CAL_COMPONENT_EVENT));
        gchar* uid = e_util_generate_uid();
        e_cal_component_set_uid(component.get(), uid);
        g_free(uid);
        writeEvent(component.get(), event);
        gchar* created = nullptr;
        if (!e_cal_client_create_object_sync(client, e_cal_component_get_icalcomponent(component.get()),
                                             E_CAL_OPERATION_FLAG_NONE, &created, nullptr, failure.out()))
            return failure.text("The event cannot be saved");
        // The service may store the event under another UID than the one proposed, so its answer
        // wins.
        event.identifier = fromUtf8(created ? created : e_cal_component_get_uid(component.get()));
        g_free(created);
        return {};
    }
    bool missing = false;
    // The stored event is fetched and changed rather than built anew, so that properties
    // CalendarEvent does not carry, such as a repeat rule or alarms, survive the save.
    const GRef<ECalComponent> component = Private::fetch(client, event.identifier, failure, &missing);
    if (!component)
        return missing ? QStringLiteral("No such event") : failure.text("The event cannot be read");
    writeEvent(component.get(), event);
    // The change applies to the whole series of a repeating event, not to a single occurrence.
    if (!e_cal_client_modify_object_sync(client, e_cal_component_get_icalcomponent(component.get()), E_CAL_OBJ_MOD_ALL,
                                         E_CAL_OPERATION_FLAG_NONE, nullptr, failure.out()))
        return failure.text("The event cannot be saved");
    return {};
}

QString EdsCalendarStore::removeEvent(const QString& calendarIdentifier, const QString& eventIdentifier)
{
    QString error;
    ECalClient* client = d->client(calendarIdentifier, &error);
    if (!client)
        return error;
    Error failure;
    // No occurrence is named and the mode covers all of them, so a repeating event goes with its
    // whole series.
    if (!e_cal_client_remove_object_sync(client, eventIdentifier.toUtf8().constData(), nullptr, E_CAL_OBJ_MOD_ALL,
                                         E_CAL_OPERATION_FLAG_NONE, nullptr, failure.out()))
        return failure.matches(E_CAL_CLIENT_ERROR, E_CAL_CLIENT_ERROR_OBJECT_NOT_FOUND)
                   ? QStringLiteral("No such event")
                   : failure.text("The event cannot be removed");
    return {};
}

// C linkage and default visibility keep the function findable by its plain name in the loaded
// module. The caller owns the returned store and must delete it; null means failure, with the
// reason in `error` if one was passed.
extern "C" __attribute__((visibility("default"))) CalendarStoreModule*
quexel_open_calendar_store(const std::function<void()>& changed, QString* error)
{
    // A lookup by name checks no types, so a signature that drifts from the one the program calls
    // through is stopped here, at compile time.
    static_assert(std::is_same_v<decltype(&quexel_open_calendar_store), OpenCalendarStoreModule>);
    return EdsCalendarStore::open(changed, error).release();
}
