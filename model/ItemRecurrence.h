#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class DataModelProtocol;
class TODOItem;

// Repeating items. When one is completed its next occurrence is made: an open copy in the same
// place that falls due (and starts) one period later, linked to the completed one by local ids.
// Periods are calendar periods of the local calendar, so a repeat keeps its local time of day
// across daylight-saving changes and never falls on the same day twice.
class ItemRecurrence
{
public:
    // Whole calendar months, then whole calendar days.
    struct Period
    {
        int months = 0;
        int days = 0;
    };

    // The period of `frequency` after an occurrence due on `dueDate` ("Weekdays" goes on to the
    // next working day); nothing for a frequency that does not repeat ("Never", empty, unknown).
    static std::optional<Period> periodOf(const QString& frequency, const QDateTime& dueDate);
    // The date one period later on the local calendar, at the same local time of day. A time that
    // a daylight-saving change skips on the new day moves on by the length of the skip.
    static QDateTime advance(const QDateTime& date, const Period& period);
    // Makes the next occurrence of a completed item when the item repeats, has not recurred yet and
    // its next due date falls on or before the day of its until date. Returns it, or null. Undoing
    // the completion trashes the occurrence (ItemLifecycle::makeItem).
    static TODOItem* performRecurrence(TODOItem* item, DataModelProtocol& model, const QDateTime& now);
};
