/*
 * Prepares an item's reminder and works out when a repeating one falls before or after a given
 * moment. No occurrence is stored: both searches start at reminder_date and step through _incDate
 * until they pass `now`. The state of the item, read through itemState, ends a repetition once the
 * item is completed.
 */
#include "model/ItemReminder.h"

#include "model/TODOItem.h"
#include "model/Utils.h"
#include "platform/ObjectContext.h"

namespace {

// The numbers are the values of repeat_after and the indexes into repeatStrings(), so they must
// keep their order. The tests `>= OnceIfNotCompleted` also rely on Once lying below the others.
enum RepeatMode { Once = 0, OnceIfNotCompleted = 1, Daily = 2, Weekly = 3, Biweekly = 4, Monthly = 5, Yearly = 6 };

// A reminder without an item counts as open (state 0), so it goes on repeating.
int itemState(const ItemReminder& reminder)
{
    const TODOItem* item = reminder.item();
    return item ? item->state() : 0;
}

} // namespace

const QStringList& ItemReminder::repeatStrings()
{
    static const QStringList labels{
        QStringLiteral("Once"),
        QStringLiteral("Once if not completed"),
        QStringLiteral("Daily until completed"),
        QStringLiteral("Weekly if not completed"),
        QStringLiteral("Biweekly if not completed"),
        QStringLiteral("Monthly if not completed"),
        QStringLiteral("Yearly if not completed"),
    };
    return labels;
}

ItemReminder* ItemReminder::reminderForItem(TODOItem* item, const QDateTime& now)
{
    if (!item || !item->context())
        return nullptr;
    ItemReminder* reminder = item->reminder();
    if (!reminder) {
        reminder = item->context()->insert<ItemReminder>();
        reminder->setIdentifier(0);
        reminder->setTimestamp(0);
        item->setReminder(reminder);
    }
    const QDateTime date = reminder->reminder_date();
    if (!date.isValid() || date == Utils::distantPast()) {
        // The start date is used only when a due date exists too: an item with a start date alone
        // falls through to the date a day from now.
        if (!Utils::isAbsentDate(item->dueDate())) {
            const QDateTime anchor = Utils::isAbsentDate(item->startDate()) ? item->dueDate() : item->startDate();
            reminder->setReminder_date(anchor.addSecs(-3600));
        }
    }
    const QDateTime prepared = reminder->reminder_date();
    // This catches a date just set as well: an item due in 30 minutes gives a reminder 30 minutes
    // ago, which moves to tomorrow. An existing reminder whose date has passed is moved too.
    if (!prepared.isValid() || prepared < now)
        reminder->setReminder_date(Utils::stripSeconds(now.addSecs(86400)));
    return reminder;
}

bool ItemReminder::isValid() const
{
    const QDateTime date = reminder_date();
    return !date.isValid() || date.toMSecsSinceEpoch() >= 0;
}

QDateTime ItemReminder::_incDate(const QDateTime& date) const
{
    if (itemState(*this) > 0 || !date.isValid())
        return QDateTime();
    const QDateTime local = date.toLocalTime();
    switch (repeat_after()) {
    case Daily:
        return local.addDays(1);
    case Weekly:
        return local.addDays(7);
    case Biweekly:
        return local.addDays(14);
    case Monthly:
        return local.addMonths(1);
    case Yearly:
        return local.addYears(1);
    default:
        // "Once", "Once if not completed" and modes this version does not know do not repeat.
        return QDateTime();
    }
}

QDateTime ItemReminder::nextReminderDate(const QDateTime& now) const
{
    // A plain "Once" reminder still fires for a completed item; from mode 1 on, completion
    // silences it.
    if (!enabled() || (repeat_after() >= OnceIfNotCompleted && itemState(*this) > 0))
        return QDateTime();
    QDateTime date = reminder_date();
    // Weekly from January 1, 09:00, with `now` on January 10, steps to the 8th and then returns
    // the 15th.
    while (date.isValid() && date <= now) {
        const QDateTime next = _incDate(date);
        // Every step must move forward, or the search would not end.
        date = next.isValid() && next > date ? next : QDateTime();
    }
    return date;
}

QDateTime ItemReminder::previousReminderDate(const QDateTime& now) const
{
    if (!enabled() || (repeat_after() >= OnceIfNotCompleted && itemState(*this) > 0))
        return QDateTime();
    QDateTime latest;
    QDateTime date = reminder_date();
    while (date.isValid() && date <= now) {
        // Kept before stepping, so the last date not after `now` survives; the weekly example
        // above gives January 8.
        latest = date;
        const QDateTime next = _incDate(date);
        date = next.isValid() && next > date ? next : QDateTime();
    }
    return latest;
}
