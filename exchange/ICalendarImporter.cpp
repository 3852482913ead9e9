/*
 * Turns iCalendar bytes into an ImportedProject and writes that to a sink. importFile loads the
 * file; read decodes and parses it, picks the calendar, checks its version and passes each open
 * to-do to itemOf, which fills one ImportedItem from its properties. The sink is first touched
 * after read has succeeded, so a refused file leaves no half-made project. The root owns the
 * parsed tree; the component and property pointers handed between the helpers are borrowed from
 * it.
 */
#include "exchange/ICalendarImporter.h"

#include "exchange/CharsetDecoder.h"
#include "exchange/ImportSink.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <libical/ical.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// Freeing a component frees its children with it, so just the root may be held this way; a child
// in a ComponentPtr would be freed twice.
struct ComponentDeleter
{
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

// Kinds an import reads or knowingly passes over; any other property of a to-do is logged.
constexpr std::array kKnownProperties{
    ICAL_STATUS_PROPERTY,  ICAL_PERCENTCOMPLETE_PROPERTY, ICAL_SUMMARY_PROPERTY, ICAL_CREATED_PROPERTY,
    ICAL_DTSTART_PROPERTY, ICAL_DUE_PROPERTY,             ICAL_URL_PROPERTY,     ICAL_PRIORITY_PROPERTY,
    ICAL_UID_PROPERTY,     ICAL_DTSTAMP_PROPERTY,         ICAL_SEQUENCE_PROPERTY, ICAL_RRULE_PROPERTY,
    ICAL_LASTMODIFIED_PROPERTY, ICAL_X_PROPERTY,          ICAL_COMPLETED_PROPERTY,
};

// Unknown property values can be long free text; the log only needs a glimpse.
constexpr qsizetype kLoggedValueLength = 200;

// Moves the component's own property cursor, the one icalcomponent_get_next_property continues
// from. Calling this on a to-do inside the loop of logUnhandledProperties would make that loop
// jump.
icalproperty* firstProperty(icalcomponent* component, icalproperty_kind kind)
{
    return icalcomponent_get_first_property(component, kind);
}

// A value as written in the file, escapes included: for the log only.
QString writtenValue(const icalproperty* property)
{
    // libical keeps this text in a buffer it reuses, so it is copied at once and not freed here.
    const char* value = icalproperty_get_value_as_string(property);
    return value ? QString::fromUtf8(value) : QString();
}

// Null gives a null text, so an item's title or link is still set when the property is there
// without a value; it is absent just when the property is.
QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// Labels the fields with the time spec without converting them. Fields that form no date or time
// give an invalid QDateTime, which counts as absent: 23:59:60, a leap second, is refused by QTime.
QDateTime fromFields(const icaltimetype& time, Qt::TimeSpec spec)
{
    const QDate date(time.year, time.month, time.day);
    const QTime clock = time.is_date ? QTime(0, 0) : QTime(time.hour, time.minute, time.second);
    if (!date.isValid() || !clock.isValid())
        return {};
    return QDateTime(date, clock, spec);
}

// A date-time with its time zone applied. Floating times and dates without a time are the
// user's local wall-clock time.
QDateTime dateTimeValue(icalproperty* property, icalcomponent* todo)
{
    icaltimetype time = icalproperty_get_datetime_with_component(property, todo);
    if (icaltime_is_null_time(time))
        return {};
    if (icaltime_is_utc(time))
        return fromFields(time, Qt::UTC);
    const icaltimezone* zone = time.zone;
    if (!zone && !time.is_date) {
        if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
            if (const char* name = icalparameter_get_tzid(tzid))
                zone = icaltimezone_get_builtin_timezone(name);
        }
    }
    if (zone && !time.is_date) {
        const icaltimetype utc = icaltime_convert_to_zone(time, icaltimezone_get_utc_timezone());
        return fromFields(utc, Qt::UTC);
    }
    // A plain date is not converted, as that could move it to the day before: 1 May stays 1 May,
    // at 00:00 local time.
    return fromFields(time, Qt::LocalTime);
}

// The calendar of the file: the root, or the first of several calendars.
icalcomponent* calendarOf(icalcomponent* root)
{
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT)
        return root;
    // libical wraps several top-level components in an XROOT. Calendars after the first are not
    // read.
    if (icalcomponent_isa(root) == ICAL_XROOT_COMPONENT)
        return icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
    return nullptr;
}

bool hasVersion2(icalcomponent* calendar)
{
    // The text must match exactly; a calendar without VERSION is refused like one of version 1.0.
    icalproperty* version = firstProperty(calendar, ICAL_VERSION_PROPERTY);
    const char* text = version ? icalproperty_get_version(version) : nullptr;
    return text && qstrcmp(text, "2.0") == 0;
}

bool isCompleted(icalcomponent* todo)
{
    if (icalproperty* status = firstProperty(todo, ICAL_STATUS_PROPERTY);
        status && icalproperty_get_status(status) == ICAL_STATUS_COMPLETED)
        return true;
    // Either sign is enough by itself. 100 percent counts as completed whatever the status says,
    // 99 does not.
    if (icalproperty* percent = firstProperty(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
        percent && icalproperty_get_percentcomplete(percent) > 99)
        return true;
    return false;
}

void logUnhandledProperties(icalcomponent* todo)
{
    for (icalproperty* property = icalcomponent_get_first_property(todo, ICAL_ANY_PROPERTY); property;
         property = icalcomponent_get_next_property(todo, ICAL_ANY_PROPERTY)) {
        const icalproperty_kind kind = icalproperty_isa(property);
        if (std::find(kKnownProperties.begin(), kKnownProperties.end(), kind) != kKnownProperties.end())
            continue;
        QString value = writtenValue(property);
        if (value.size() > kLoggedValueLength)
            value = value.left(kLoggedValueLength) + QStringLiteral("...");
        // The value goes in last, so a "%1" inside it is not taken for a placeholder.
        qDebug().noquote() << QStringLiteral("Unhandled prop: %1 -> %2").arg(int(kind)).arg(value);
    }
}

ImportedItem itemOf(icalcomponent* todo)
{
    ImportedItem item;
    // ImportedItem starts at quadrant 0, so without this line a to-do that has no PRIORITY would
    // land in the first quadrant instead of the fourth.
    item.quadrant = 3;
    // Text values are read as text, with the escapes of the file ("\,", "\;", "\n", "\\") undone.
    if (icalproperty* summary = firstProperty(todo, ICAL_SUMMARY_PROPERTY))
        item.name = text(icalproperty_get_summary(summary));
    if (icalproperty* created = firstProperty(todo, ICAL_CREATED_PROPERTY))
        item.creationDate = dateTimeValue(created, todo);
    if (icalproperty* start = firstProperty(todo, ICAL_DTSTART_PROPERTY))
        item.startDate = dateTimeValue(start, todo);
    if (icalproperty* due = firstProperty(todo, ICAL_DUE_PROPERTY))
        item.dueDate = dateTimeValue(due, todo);
    if (icalproperty* url = firstProperty(todo, ICAL_URL_PROPERTY))
        item.link = text(icalproperty_get_url(url));
    if (icalproperty* priority = firstProperty(todo, ICAL_PRIORITY_PROPERTY)) {
        const int value = icalproperty_get_priority(priority);
        item.quadrant = ICalendarImporter::quadrantForPriority(value);
        qDebug().noquote() << QStringLiteral("Priority %1 -> Q%2").arg(value).arg(item.quadrant + 1);
    }
    return item;
}

} // namespace

// Counts from 0, like ImportedItem::quadrant: 2 gives 0, 3 and 7 give 1, 8 gives 2.
int ICalendarImporter::quadrantForPriority(std::optional<int> priority)
{
    if (!priority)
        return 3;
    if (*priority < 3)
        return 0;
    if (*priority <= 7)
        return 1;
    return 2;
}

std::optional<ImportedProject> ICalendarImporter::read(const QByteArray& bytes, const QString& projectName)
{
    const std::optional<QString> text = CharsetDecoder::decode(bytes, QStringLiteral("UTF-8"));
    if (!text)
        return std::nullopt;
    // The decoder drops a byte-order mark, which the iCalendar parser would not expect.
    const QByteArray utf8 = text->toUtf8();
    ComponentPtr root(icalparser_parse_string(utf8.constData()));
    if (!root)
        return std::nullopt;
    icalcomponent* calendar = calendarOf(root.get());
    if (!calendar || !hasVersion2(calendar))
        return std::nullopt;

    ImportedProject project;
    project.name = projectName;
    // Collected first: reading time zones may walk the calendar's components again.
    std::vector<icalcomponent*> todos;
    for (icalcomponent* todo = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT); todo;
         todo = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT))
        todos.push_back(todo);
    for (icalcomponent* todo : todos) {
        if (isCompleted(todo))
            continue;
        icalproperty* status = firstProperty(todo, ICAL_STATUS_PROPERTY);
        qDebug().noquote() << QStringLiteral("event kind: %1, status %2")
                                  .arg(int(icalcomponent_isa(todo)))
                                  .arg(status ? writtenValue(status) : QStringLiteral("(null)"));
        logUnhandledProperties(todo);
        project.items.append(itemOf(todo));
    }
    // A calendar without open to-dos still gives a project, just an empty one.
    return project;
}

std::optional<QString> ICalendarImporter::importFile(const QString& path, ImportSink& sink)
{
    qInfo() << "Importing iCalendar file" << path;
    QFile file(path);
    std::optional<ImportedProject> project;
    if (file.open(QIODevice::ReadOnly))
        project = read(file.readAll(), QFileInfo(path).fileName());
    // A file that cannot be opened leaves the project unset too, so both failures end in the same
    // message.
    if (!project)
        return QStringLiteral("Cannot load valid ICS data from %1").arg(path);
    project->writeTo(sink);
    return std::nullopt;
}
