// Dated notifications: one timer per item, kind (due, start, reminder) and date, rebuilt from the
// store every 300 s; each notification is delivered at most once per item, kind and date, also
// across restarts, as recorded in the user defaults.
#include "collaboration/QXNotificationManager.h"

#include "model/ItemReminder.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "model/Utils.h"
#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"
#include "sync/QXRestManager.h"

#include <QLocale>
#include <QPointer>

namespace {

const QString kDue = QStringLiteral("due");
const QString kStart = QStringLiteral("start");
const QString kReminder = QStringLiteral("reminder");
// This prefix starts the record keys kept in the user defaults. If it changed, records already
// stored would no longer match: pruning would skip them and their notifications could be shown a
// second time.
const QString kRecordPrefix = QStringLiteral("notify_");

bool hasDate(const QDateTime& date)
{
    return !Utils::isAbsentDate(date);
}

// Medium date and medium time in the fixed English (POSIX) form, in local time.
QString subtitleDate(const QDateTime& date)
{
    // The locale is fixed so that the text does not follow the system language. A local time of
    // 14:07:09 on 5 March 2030 gives "Mar 5, 2030 at 2:07:09 PM".
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(date.toLocalTime(), QStringLiteral("MMM d, yyyy 'at' h:mm:ss AP"));
}

} // namespace

// Builds the key for both the waiting timers and the delivery records, from type, server id and
// date only; other entries such as the URI do not matter. Type X, id 42 and date 1700000000000
// give "notify_X_42_1700000000000". The date must stay last, because pruning reads it from the
// end.
QString QXNotificationManager::keyFor(const QVariantMap& userInfo)
{
    // The date as milliseconds since 1970: equal dates always give equal keys.
    return kRecordPrefix
        + QStringLiteral("%1_%2_%3")
              .arg(userInfo.value(kTypeKey).toString())
              .arg(userInfo.value(kServerIDKey).toLongLong())
              .arg(userInfo.value(kDateKey).toDateTime().toMSecsSinceEpoch());
}

QList<TODOItem*> QXNotificationManager::findItemsWithPredicate(const Predicate& predicate) const
{
    ObjectContext* store = context();
    // Without a context the result is empty, so a rebuild then schedules nothing.
    if (!store)
        return {};
    return store->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName(), predicate));
}

// ---- Rebuild ----

void QXNotificationManager::rescheduleAllNotificationsForItemDates()
{
    // The old timers must go first: makeTimer refuses a key that is still waiting, and the
    // catch-up of a past reminder depends on its answer.
    removeAllScheduledNotificationsForItemDates();
    // Until a full sync has been recorded there is no mark to compare with, so the records are all
    // kept.
    if (const std::optional<QDateTime> mark = lastFullSync())
        pruneDeliveryRecords(*mark);
    // Completed items are filtered out in the query. An item with a due date, a start date and a
    // reminder is fetched by each query and gets a timer of each kind.
    const Predicate open = Predicate::key(QStringLiteral("state")) == 0;
    for (TODOItem* item : findItemsWithPredicate(open && Utils::filterForItemsThatHaveDueDate()))
        scheduleNotificationForItemDue(item);
    for (TODOItem* item : findItemsWithPredicate(open && Utils::filterForItemsThatHaveStartDate()))
        scheduleNotificationForItemStart(item);
    for (TODOItem* item : findItemsWithPredicate(open && Utils::filterForItemsThatHaveReminder()))
        scheduleNotificationForItemReminder(item);
}

void QXNotificationManager::removeAllScheduledNotificationsForItemDates()
{
    m_timers.clear();
    // Retries of items being edited start again from the rebuild.
    m_retryGuard = std::make_unique<QObject>();
}

void QXNotificationManager::pruneDeliveryRecords(const QDateTime& lastFullSync)
{
    // A date before the last full sync is never notified again, so its record is of no more use.
    const qint64 mark = lastFullSync.toMSecsSinceEpoch();
    for (const QString& key : m_defaults.keys()) {
        if (!key.startsWith(kRecordPrefix))
            continue;
        bool ok = false;
        // The date is what follows the last underscore, so underscores inside the type do no harm:
        // "notify_X_42_1700000000000" gives 1700000000000. A tail that is not a number leaves ok
        // false and the record in place. A date equal to the mark is kept, since delivery still
        // accepts it.
        const qint64 date = key.mid(key.lastIndexOf(QLatin1Char('_')) + 1).toLongLong(&ok);
        if (ok && date < mark)
            m_defaults.removeValue(key);
    }
}

// ---- Scheduling ----

void QXNotificationManager::scheduleNotificationForItemDue(TODOItem* item, const QDateTime& date)
{
    scheduleDated(kDue, item, date);
}

void QXNotificationManager::scheduleNotificationForItemStart(TODOItem* item, const QDateTime& date)
{
    scheduleDated(kStart, item, date);
}

void QXNotificationManager::scheduleNotificationForItemReminder(TODOItem* item, const QDateTime& date)
{
    scheduleDated(kReminder, item, date);
}

// Decides between waiting, delivering at once and trying again later. A valid date replaces only
// the moment of firing; the timer info still carries the item's own date, which identifies the
// notification. For an item due at 10:00 with date 9:00, the timer fires at 9:00 but is keyed by
// 10:00.
void QXNotificationManager::scheduleDated(const QString& kind, TODOItem* item, const QDateTime& date)
{
    // A retry passes null when the item can no longer be found, which ends the retries.
    if (!item)
        return;
    const std::optional<QDateTime> mark = lastFullSync();
    const QDateTime now = m_timing.now();
    const bool edited = m_rest.isObjectBeingEditing(item);

    if (kind == kDue) {
        if (!mark || !item->isValidUniID() || !hasDate(item->dueDate()))
            return;
        if (edited)
            return retryWhileEdited(kind, item, date);
        // A time that has already come is delivered at once, which catches up on dates that passed
        // while the program was not running. The delivery method then turns down dates before the
        // last full sync and those already recorded.
        const QDateTime fire = date.isValid() ? date : item->dueDate();
        if (fire > now)
            makeTimer({{kTypeKey, kTypeItemDueScheduled},
                       {kURIRepresentationKey, item->objectID().toString()},
                       {kServerIDKey, item->serverID()},
                       {kDateKey, item->dueDate()}},
                      fire);
        else
            deliverNotificationForItemDue(item);
    } else if (kind == kStart) {
        // No full sync mark is asked for here, unlike the other two kinds;
        // shouldDeliverDatedNotification checks it at delivery. The retry comes before the date
        // test, so an item being edited is looked at again even if it has no start date yet.
        if (edited)
            return retryWhileEdited(kind, item, date);
        if (!item->isValidUniID() || !hasDate(item->startDate()))
            return;
        const QDateTime fire = date.isValid() ? date : item->startDate();
        if (fire > now)
            makeTimer({{kTypeKey, kTypeItemStartScheduled},
                       {kURIRepresentationKey, item->objectID().toString()},
                       {kServerIDKey, item->serverID()},
                       {kDateKey, item->startDate()}},
                      fire);
        else
            deliverNotificationForItemStart(item);
    } else {
        const ItemReminder* reminder = item->reminder();
        if (!mark || !item->isValidUniID() || item->state() != 0 || !reminder || !reminder->enabled())
            return;
        if (!hasDate(reminder->reminder_date()))
            return;
        if (edited)
            return retryWhileEdited(kind, item, date);
        // The next occurrence is reckoned from now, so a repeating reminder waits for its coming
        // date and not for its first one.
        const QDateTime next = reminder->nextReminderDate(now);
        const QDateTime fire = date.isValid() ? date : next;
        if (fire.isValid() && fire > now) {
            const bool made = makeTimer(
                {{kTypeKey, kTypeItemReminderScheduled}, {kServerIDKey, item->serverID()}, {kDateKey, next}}, fire);
            // The previous occurrence is caught up only when a timer was really added. If one was
            // already waiting, this was done when that timer was made. An invalid previous date is
            // turned down by the delivery method.
            if (made)
                deliverNotificationForItemReminder(reminder->previousReminderDate(now), item);
        } else {
            deliverNotificationForItemReminder(next, item);
        }
    }
}

// Keeps the item's URI and a guarded context instead of the item pointer, because the item may be
// gone after the wait. If it is still being edited by then, scheduleDated comes back here, so the
// retries go on until the editing ends.
void QXNotificationManager::retryWhileEdited(const QString& kind, TODOItem* item, const QDateTime& date)
{
    const QUrl itemURI = item->objectID();
    const QPointer<ObjectContext> itemContext = item->context();
    m_timing.callAfter(std::chrono::seconds(kEditingRetrySeconds), m_retryGuard.get(),
                       [this, kind, itemURI, itemContext, date] {
                           if (itemContext)
                               scheduleDated(kind, TODOItem::findWithObjectID(itemURI, itemContext), date);
                       });
}

// Returns true only when a new timer was added. The firing time is not part of the key, so a
// second call for the same item date leaves the first timer and its time unchanged. Callers make
// sure that fireDate lies ahead: 5.25 s from now gives a delay of 5250 ms.
bool QXNotificationManager::makeTimer(const QVariantMap& timerInfo, const QDateTime& fireDate)
{
    const QString key = keyFor(timerInfo);
    if (m_timers.contains(key))
        return false;
    const auto delay = std::chrono::milliseconds(m_timing.now().msecsTo(fireDate));
    m_timers.insert(key, std::make_shared<ScheduledCall>(m_timing, delay, ScheduledCall::Repeat::Once,
                                                         [this, timerInfo] { fireDatedTimer(timerInfo); }));
    return true;
}

void QXNotificationManager::fireDatedTimer(const QVariantMap& timerInfo)
{
    const QString type = timerInfo.value(kTypeKey).toString();
    const QDateTime date = timerInfo.value(kDateKey).toDateTime();
    // The item is looked up afresh, since it may have changed or gone while the timer waited. If a
    // due date moved from 10:00 to 11:00, the 10:00 timer finds a different date and shows
    // nothing.
    if (TODOItem* item = itemForUserInfo(timerInfo)) {
        if (type == kTypeItemDueScheduled && item->dueDate() == date)
            deliverNotificationForItemDue(item);
        else if (type == kTypeItemStartScheduled && item->startDate() == date)
            deliverNotificationForItemStart(item);
        else if (type == kTypeItemReminderScheduled && item->reminder()
                 && item->reminder()->reminder_date() == date)
            deliverNotificationForItemReminder(item->reminder()->reminder_date(), item);
    }
    // This comes last because dropping the entry can release the scheduled call whose lambda holds
    // timerInfo.
    m_timers.remove(keyFor(timerInfo));
}

// ---- Delivery ----

bool QXNotificationManager::shouldDeliverDatedNotification(TODOItem* item) const
{
    // The delivery methods dereference lastFullSync() after this check, so the test for a mark
    // must stay here.
    if (!lastFullSync() || !item->isValidUniID() || item->state() != 0)
        return false;
    // An item without a project passes; otherwise the project must be open and not tagged as
    // archived.
    const TODOList* project = item->getProject();
    return !project || (project->state() == 0 && !TagManager::sharedInstance().list(project, QStringLiteral("archived")));
}

void QXNotificationManager::deliverNotificationForItemDue(TODOItem* item)
{
    if (!shouldDeliverDatedNotification(item) || !hasDate(item->dueDate()))
        return;
    // Only dates strictly before the mark are dropped, in step with the pruning, so a date whose
    // record may have been removed does not come through again.
    if (item->dueDate() < *lastFullSync())
        return;
    deliverDated(kTypeItemDue, item, item->dueDate(), true, true, QStringLiteral("Due on %1"));
}

void QXNotificationManager::deliverNotificationForItemStart(TODOItem* item)
{
    if (!shouldDeliverDatedNotification(item) || !hasDate(item->startDate()))
        return;
    // A start is not worth telling when it lies after the due date or when the due date has
    // passed. With a start at 9:00 and a due date of 12:00, catching up at 11:00 still delivers,
    // but at 13:00 it does not.
    if (hasDate(item->dueDate())
        && (item->startDate() > item->dueDate() || m_timing.now() > item->dueDate()))
        return;
    if (item->startDate() < *lastFullSync())
        return;
    deliverDated(kTypeItemStart, item, item->startDate(), true, true, QStringLiteral("Started on %1"));
}

// Takes the date as an argument because a repeating reminder can be delivered for an occurrence
// other than its stored date.
void QXNotificationManager::deliverNotificationForItemReminder(const QDateTime& date, TODOItem* item)
{
    if (!date.isValid() || !shouldDeliverDatedNotification(item))
        return;
    const ItemReminder* reminder = item->reminder();
    if (!reminder || !reminder->enabled())
        return;
    if (!hasDate(date) || date < *lastFullSync())
        return;
    // Unlike due and start, a reminder carries no object URI and is not limited to the item's
    // owner.
    deliverDated(kTypeItemReminder, item, date, false, false, QStringLiteral("Reminder on %1"));
}

bool QXNotificationManager::deliverDated(const QString& type, TODOItem* item, const QDateTime& date,
                                         bool withObjectURI, bool onlyForOwner, const QString& subtitleFormat)
{
    // One notification of a kind per item is shown at a time.
    const qint64 serverID = item->serverID();
    // Returning here writes no record, so this date can still be delivered by a later attempt once
    // the shown notification is gone.
    if (firstDelivered([&](const UserNotification& shown) {
            return shown.userInfo.value(kTypeKey) == type && shown.userInfo.value(kServerIDKey).toLongLong() == serverID;
        }))
        return false;
    QVariantMap info = userInfoOf(type);
    if (withObjectURI)
        info.insert(kURIRepresentationKey, item->objectID().toString());
    info.insert(kServerIDKey, serverID);
    info.insert(kDateKey, date);
    const QString key = keyFor(info);
    if (m_defaults.contains(key))
        return false;
    // This check comes before the record is written. A user who is not the owner leaves no trace,
    // and the notification can still come if the item becomes theirs.
    if (onlyForOwner) {
        const QString me = signedInEmail();
        if (me.isEmpty() || me != item->ownerUsername())
            return false;
    }
    // The presence of the key is what blocks a repeat; the stored time is not read here. It is
    // written before delivery, so a further call for the same date stops at the record check.
    m_defaults.setValue(key, m_timing.now());
    addItemToAttentionNeededManually(item);
    UserNotification notification;
    notification.title = item->name();
    notification.subtitle = subtitleFormat.arg(subtitleDate(date));
    notification.userInfo = info;
    deliver(notification, item->ownerUsername());
    return true;
}
