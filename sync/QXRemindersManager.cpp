/*
 * Uploads changed reminders on a timer and fetches single reminders on request. The edited_since
 * mark drives it: objectContextDidChanged sets it to 1, sendReminders picks the reminders that
 * have it, and updateReminder clears it before the request leaves. A mark that is set again when
 * the reply comes therefore means a newer local change, and takeReply then keeps the local values.
 * Uploads and fetches share m_sending, so a reminder has one request under way at a time, and both
 * get their reply handlers from answers.
 */
#include "sync/QXRemindersManager.h"

#include "model/ItemReminder.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/CrashReporter.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandle.h"
#include "platform/ObjectMapper.h"
#include "platform/ObjectMapping.h"
#include "sync/QXRestManager.h"

#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>

namespace {

const QString kEditedSince = QStringLiteral("edited_since");
const QString kTimestamp = QStringLiteral("timestamp");

} // namespace

QXRemindersManager::QXRemindersManager(QXRestManager& manager) : m_manager(manager)
{
    connect(&m_timer, &QTimer::timeout, this, &QXRemindersManager::sendReminders);
    m_timer.start(kIntervalMs);
}

QXRemindersManager::~QXRemindersManager() = default;

QXRemindersManager& QXRemindersManager::sharedInstance()
{
    return QXRestManager::sharedInstance().remindersManager();
}

void QXRemindersManager::sendReminders()
{
    // A tick that cannot sync leaves the marks in the store, so the same reminders are found again
    // at a later tick.
    if (!m_manager.canInstantSync() || m_isSending)
        return;
    ObjectContext* context = m_manager.managedContext();
    if (!context)
        return;
    m_isSending = true;
    // The guard clears the flag on leaving the method. The flag covers just the starting of
    // requests; those still waiting for an answer are tracked by m_sending.
    const auto done = qScopeGuard([this] { m_isSending = false; });
    const QList<ItemReminder*> changed = context->fetchObjects<ItemReminder>(
        FetchRequest(ItemReminder::entityName(), Predicate::key(kEditedSince) == 1));
    for (ItemReminder* reminder : changed)
        updateReminder(reminder, {}, [](const std::optional<SyncError>& error) {
            QX_BREADCRUMB(QStringLiteral("Send reminders failure: %1").arg(error ? error->description : QString()));
        });
}

// The item needs a valid server identity because the request body refers to it by its resource
// URI. A reminder refused here keeps its mark of 1 and is tried again at the next tick, for
// example once its item is no longer being edited.
bool QXRemindersManager::canSend(ItemReminder* reminder) const
{
    const TODOItem* item = reminder->item();
    if (!item || !item->isValidUniID() || item->isTrashed())
        return false;
    if (const TODOList* project = item->getProject(); project && project->isTrashed())
        return false;
    return !m_manager.isObjectBeingEditing(item) && !m_sending.contains(reminder);
}

bool QXRemindersManager::updateReminder(ItemReminder* reminder, ReminderCallback success, SyncFailure failure)
{
    if (!reminder || reminder->isDeleted())
        return false;
    if (!reminder->isValid()) {
        // The deletion runs inside the bracket that switches edit marking off, so it is not taken
        // for a user edit.
        m_manager.processPendingChangesDisablingRegistrationWithBlock([reminder] {
            if (ObjectContext* context = reminder->context())
                context->deleteObject(reminder);
        });
        return false;
    }
    if (!canSend(reminder))
        return false;

    // Entered before the request starts, so that a tick during a slow request does not send the
    // reminder a second time.
    m_sending.insert(reminder);
    // The mark must be cleared before the request leaves. Cleared on the reply instead, it would
    // also wipe out the mark of a change made in between, and that change would not be sent.
    m_manager.processPendingChangesDisablingRegistrationWithBlock([reminder] { reminder->setEdited_since(0); });
    QJsonObject body = ObjectMapper::write(*reminder, ItemReminder::defaultMapping());
    body.remove(kTimestamp);
    body.insert(QStringLiteral("item"), reminder->item()->getResourceURI());
    // An identifier of 0 means the server has not numbered the reminder yet: it is posted without
    // an id. One with identifier 42 is put to "reminder/42/".
    const bool isNew = reminder->identifier() == 0;
    if (isNew)
        body.remove(QStringLiteral("id"));

    // The 1 is the mark a failure sets again, which puts the reminder back into the query of the
    // next tick.
    const auto [onReply, onFailure] = answers(reminder, 1, std::move(success), std::move(failure));
    if (isNew)
        m_manager.manager().POST(QStringLiteral("reminder/"), QJsonDocument(body), onReply, onFailure);
    else
        m_manager.manager().PUT(QStringLiteral("reminder/%1/").arg(reminder->identifier()), QJsonDocument(body), onReply,
                                onFailure);
    return true;
}

std::pair<RestSession::Success, RestSession::Failure> QXRemindersManager::answers(ItemReminder* reminder,
                                                                                    int editedSince,
                                                                                    ReminderCallback success,
                                                                                    SyncFailure failure)
{
    // The guarded pointer becomes null when the context is destroyed, and both handlers then
    // return before touching the reminder.
    QPointer<ObjectContext> context = reminder->context();
    // The reminder stays in memory until the answer, whatever happens to it meanwhile.
    const ObjectHandle<ItemReminder> kept(reminder);
    auto onReply = [this, context, reminder = kept, success = std::move(success)](const QJsonDocument& reply) {
        if (!context)
            return;
        m_sending.remove(reminder);
        // The callback below runs even when takeReply leaves the reminder as it was, for instance
        // because the reply is no JSON object.
        takeReply(reminder, reply);
        if (success)
            success(reminder);
    };
    auto onFailure = [this, context, reminder = kept, editedSince,
                      failure = std::move(failure)](const SyncError& error) {
        if (!context)
            return;
        m_sending.remove(reminder);
        m_manager.processPendingChangesDisablingRegistrationWithBlock(
            [reminder, editedSince] { reminder->setEdited_since(editedSince); });
        if (failure)
            failure(error);
    };
    return {std::move(onReply), std::move(onFailure)};
}

void QXRemindersManager::takeReply(ItemReminder* reminder, const QJsonDocument& reply)
{
    if (reminder->isDeleted() || !reply.isObject())
        return;
    // The reply is read into a scratch context, so the reminder itself stays unchanged until its
    // mark has been checked.
    ObjectContext scratch(reminder->context());
    ObjectMapper mapper(&scratch);
    auto* server = static_cast<ItemReminder*>(mapper.readObject(reply.object(), ItemReminder::defaultMapping()));
    if (!server)
        return;
    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
        // Still 0 means no local change was marked since the request was prepared, so the server's
        // values can replace the local ones.
        if (reminder->edited_since() == 0) {
            server->copyTo(reminder);
            return;
        }
        // Changed again while the request was in flight: the newer state goes out next, as an
        // update of the reminder the server has just made rather than a second one.
        if (reminder->identifier() == 0 && server->identifier() > 0)
            reminder->setIdentifier(server->identifier());
    });
}

bool QXRemindersManager::getReminderForItem(TODOItem* item, ReminderCallback success, SyncFailure failure)
{
    if (!item || !item->isValidUniID() || item->isTrashed())
        return false;
    if (const TODOList* project = item->getProject(); project && project->isTrashed())
        return false;
    ItemReminder* reminder = item->reminder();
    if (!reminder)
        m_manager.processPendingChangesDisablingRegistrationWithBlock([&] { reminder = ItemReminder::reminderForItem(item); });
    // With an upload or fetch already under way for this reminder, no second request starts and no
    // callback is called.
    if (!reminder || m_sending.contains(reminder))
        return false;
    const int editedSince = reminder->edited_since();
    // takeReply copies the server's values only onto a reminder whose mark is 0, so the mark is
    // cleared for the fetch. Its earlier value goes to answers, which sets it again on failure.
    m_manager.processPendingChangesDisablingRegistrationWithBlock([reminder] { reminder->setEdited_since(0); });
    m_sending.insert(reminder);

    const auto [onReply, onFailure] = answers(reminder, editedSince, std::move(success), std::move(failure));
    m_manager.manager().GET(QStringLiteral("item/%1/reminder/").arg(item->serverID()), {}, onReply, onFailure);
    return true;
}

bool QXRemindersManager::objectContextDidChanged(const ObjectChanges& changes)
{
    bool marked = false;
    // Deleted reminders are not looked at: marking concerns inserted and updated ones.
    for (const QSet<ManagedObject*>* set : {&changes.inserted, &changes.updated}) {
        for (ManagedObject* object : *set) {
            if (object->entity().name() != ItemReminder::entityName() || object->isDeleted())
                continue;
            QVariantHash changed = object->changedValuesForCurrentEvent();
            // The two bookkeeping values do not count as edits. Without this, setting the mark
            // below would itself look like a change at the next notice, and the reminder would be
            // marked again and again.
            changed.remove(kEditedSince);
            changed.remove(kTimestamp);
            if (changed.isEmpty())
                continue;
            static_cast<ItemReminder*>(object)->setEdited_since(1);
            marked = true;
        }
    }
    return marked;
}
