#pragma once

#include "model/ItemReminder.h"
#include "platform/ObjectHandle.h"
#include "sync/RestSession.h"
#include "sync/SyncError.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <utility>

class QXRestManager;
class TODOItem;
struct ObjectChanges;

// Sends the item reminders changed on this computer to the sync server: every 10 seconds each
// reminder with an unsent change is created (POST "reminder/") or updated (PUT "reminder/<id>/").
// Reminders come back from the server inside their items. A reminder whose upload fails is simply
// sent again at a later tick. The main window's edit marking hands it every change notice of a
// user edit, and it marks the reminders that changed.
class QXRemindersManager : public QObject
{
    Q_OBJECT
public:
    using ReminderCallback = std::function<void(ItemReminder*)>;
    static constexpr int kIntervalMs = 10000;

    // Schedules the upload tick.
    explicit QXRemindersManager(QXRestManager& manager);
    ~QXRemindersManager() override;
    // The shared REST client's manager.
    static QXRemindersManager& sharedInstance();

    // The upload tick.
    void sendReminders();
    // True when a request was sent; no callback is called otherwise. A reminder dated before 1970
    // is deleted instead.
    bool updateReminder(ItemReminder* reminder, ReminderCallback success = {}, SyncFailure failure = {});
    // Fetches an item's reminder ("item/<id>/reminder/"); true when the request was sent.
    bool getReminderForItem(TODOItem* item, ReminderCallback success = {}, SyncFailure failure = {});
    // Marks the reminders whose own values changed in a user edit; true when it marked one.
    bool objectContextDidChanged(const ObjectChanges& changes);

    const QSet<ObjectHandle<ItemReminder>>& sending() const { return m_sending; }
    QTimer& timer() { return m_timer; }

private:
    bool canSend(ItemReminder* reminder) const;
    // The two ends of a request about the reminder, both dropped once the store has gone: the reply
    // is taken into the reminder; a failure sets its upload mark back to `editedSince`.
    std::pair<RestSession::Success, RestSession::Failure> answers(ItemReminder* reminder, int editedSince,
                                                                  ReminderCallback success, SyncFailure failure);
    // Copies a reply onto the reminder unless it changed while the request was in flight.
    void takeReply(ItemReminder* reminder, const QJsonDocument& reply);

    QXRestManager& m_manager;
    bool m_isSending = false;
    QSet<ObjectHandle<ItemReminder>> m_sending;
    QTimer m_timer;
};
