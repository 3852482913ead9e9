// The attention-needed list: the rule that decides whether an item may be on it, how items enter
// and leave it, the consistency pass and the read receipts that take read items off it.
#include "collaboration/QXNotificationManager.h"

#include "collaboration/CommentsManager.h"
#include "collaboration/MainWindowSelection.h"
#include "model/CurrentUser.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "model/Utils.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"

#include <QPointer>

namespace {

// The reasons that need a change the user has not read: 0, 2, 3, 5 and 6.
constexpr unsigned kReasonsNeedingUnreadChange = 0x6D;

} // namespace

// ---- Rules ----

bool QXNotificationManager::canBeAddedToAttentionNeeded(TODOItem* item) const
{
    // The checks run from strongest to weakest, and their order matters. An item without a name is
    // refused even when the user flagged it.
    if (!item || item->name().isEmpty())
        return false;
    // Reason 1, set by hand, passes before the state, project, shown-item and owner checks.
    if (item->attentionNeededState() == 1)
        return true;
    if (!item->isValidUniID() || item->state() > 1)
        return false;
    if (const TODOList* project = item->getProject()) {
        if (project->state() != 0 || TagManager::sharedInstance().list(project, QStringLiteral("archived")))
            return false;
    }
    // A change to the item the user is looking at needs no attention.
    if (m_mainWindow && m_mainWindow->shownItem() == item)
        return false;
    // A followed item counts whoever owns it; otherwise it must belong to the signed-in user, or
    // nobody's email may be known.
    if (item->following())
        return true;
    const QString me = signedInEmail();
    return me.isEmpty() || item->ownerUsername() == me;
}

bool QXNotificationManager::defaultConditionForAttentionNeededState(unsigned state, TODOItem* item) const
{
    // This also keeps the shift below in range: a negative stored reason becomes a huge unsigned
    // number and stops here.
    if (state > 6)
        return false;
    // 0x6D is 1101101 in binary. Reason 2 shifts it to 11011, whose last bit is 1, so an unread
    // change is required; reason 4 shifts it to 110, whose last bit is 0, so the general rule
    // alone decides.
    if ((kReasonsNeedingUnreadChange >> state) & 1u) {
        if (!canBeAddedToAttentionNeeded(item) || !item->hasValue(QStringLiteral("lastAttention")))
            return false;
        // A read mark of 0 means never read. With a change at 100, a mark of 99 is unread and a
        // mark of 100 is read.
        return item->lastRead() == 0 || item->lastRead() < item->lastAttention();
    }
    if (state == 1)
        return true;
    return canBeAddedToAttentionNeeded(item); // 4: newly followed
}

// Asking has a side effect: a refused item loses its reason. If an item with reason 4 is refused
// because its project is archived, it falls back to reason 0 and later needs an unread change to
// qualify, even once the project is active again.
bool QXNotificationManager::canAddToAttentionNeeded(TODOItem* item)
{
    if (!item)
        return false;
    const bool allowed = defaultConditionForAttentionNeededState(unsigned(item->attentionNeededState()), item);
    if (!allowed && item->attentionNeededState() != 0)
        withoutUndo([item] { item->setAttentionNeededState(0); });
    return allowed;
}

// ---- Entering and leaving ----

bool QXNotificationManager::isAttentionNeeded(TODOItem* item) const
{
    // Looks at the user's stored list, not at the controller that shows it.
    const CurrentUser* user = currentUser();
    return user && item && user->attentionNeeded().contains(item);
}

// Does not apply the rules itself, so callers ask canAddToAttentionNeeded first. Adding an item
// that is already listed moves it to the front instead of listing it twice.
void QXNotificationManager::addToAttentionNeeded(TODOItem* item)
{
    if (!item)
        return;
    withoutUndo([this, item] {
        if (CurrentUser* user = currentUser()) {
            user->removeAttentionNeededObject(item);
            user->insertObjectInAttentionNeeded(item, 0);
        }
        item->setHighlight(item->following());
        if (item->highlight())
            if (TODOList* project = item->getProject())
                project->setHighlight(true);
    });
    // The selection is read before the controller changes, since taking the item out could lose
    // it. It is put back afterwards, and the first row is selected when there was none or it
    // cannot be restored.
    const QList<TODOItem*> selected = m_attentionNeeded.selectedObjects();
    TODOItem* remembered = selected.isEmpty() ? nullptr : selected.first();
    m_attentionNeeded.removeObject(item);
    m_attentionNeeded.insertObjectAtArrangedObjectIndex(item, 0);
    if (!remembered || !m_attentionNeeded.setSelectedObjects({remembered}))
        m_attentionNeeded.setSelectionIndex(0);
    m_attentionNeeded.rearrangeObjects();
}

void QXNotificationManager::removeFromAttentionNeeded(TODOItem* item)
{
    if (!item)
        return;
    // Read before the write below, which takes the item off the stored list and would make the
    // later test false. A yes also proves that currentUser() is not null inside the block.
    const bool listed = isAttentionNeeded(item);
    withoutUndo([this, item, listed] {
        if (listed) {
            currentUser()->removeAttentionNeededObject(item);
            item->setHighlight(false);
        }
        // The reason is cleared for unlisted items too, so a leftover one cannot let the item in
        // later.
        item->setAttentionNeededState(0);
    });
    if (listed)
        m_attentionNeeded.removeObject(item);
}

void QXNotificationManager::addItemToAttentionNeededManually(TODOItem* item)
{
    if (!item)
        return;
    // The reason must be stored first because canAddToAttentionNeeded reads it from the item.
    withoutUndo([item] { item->setAttentionNeededState(1); });
    if (canAddToAttentionNeeded(item))
        addToAttentionNeeded(item);
}

void QXNotificationManager::removeAllNotificationsForItem(TODOItem* item)
{
    if (!item || !item->isValidUniID())
        return;
    removeFromAttentionNeeded(item);
    const qint64 serverID = item->serverID();
    // Matches by server id whatever the type, so one visit withdraws comment, due and assignment
    // notifications together. The validity check keeps a missing id from being read as 0.
    removeDeliveredNotifications([serverID](const UserNotification& notification) {
        const QVariant id = notification.userInfo.value(kServerIDKey);
        return id.isValid() && id.toLongLong() == serverID;
    });
}

void QXNotificationManager::updateItems(const QList<TODOItem*>& items)
{
    for (TODOItem* item : items)
        updateItem(item);
}

void QXNotificationManager::updateItem(TODOItem* item)
{
    if (item && !canAddToAttentionNeeded(item))
        removeFromAttentionNeeded(item);
}

// ---- Consistency pass ----

void QXNotificationManager::check()
{
    runConsistency();
}

void QXNotificationManager::runConsistency()
{
    // The answer comes through a callback, so the loop below may still see the old read marks;
    // readReceiptsArrived rechecks the items itself when it comes.
    updateAttentionNeededWithReadReceipts();
    for (const UserNotification& notification : m_center.deliveredNotifications()) {
        TODOItem* item = itemForUserInfo(notification.userInfo);
        // Notifications that name no item, such as invitations, are left alone here, unlike at
        // start.
        if (item && item->isValidUniID() && !canAddToAttentionNeeded(item)) {
            removeFromAttentionNeeded(item);
            m_center.removeDeliveredNotification(notification.identifier);
        }
    }
}

// ---- Read receipts ----

void QXNotificationManager::updateAttentionNeededWithReadReceipts()
{
    const std::optional<User> me = m_account.signedInUser();
    if (!me)
        return;
    // The start date belongs to one user, so another email starts again without one.
    if (!m_readReceiptsEmail || *m_readReceiptsEmail != me->email)
        m_readReceiptsSince.reset();
    m_readReceiptsEmail = me->email;
    // Nothing is asked before the session is back: the server would refuse it, and a refused
    // comment request stops the sync loops. The next consistency pass asks again.
    if (me->email.isNull() || !m_comments || !m_rest.isOnline())
        return;
    // The answer may come after this object is destroyed; the pointer is then null and the answer
    // is dropped.
    const QPointer<QXNotificationManager> self(this);
    const User user = *me;
    m_comments->getLastReadReceiptsFor(
        user, m_readReceiptsSince,
        [self, user](const QList<TODOComment>& receipts) {
            if (self)
                self->readReceiptsArrived(user, receipts);
        },
        {});
}

void QXNotificationManager::readReceiptsArrived(const User& user, const QList<TODOComment>& receipts)
{
    // Receipts of a user who has signed out since the request left are of no use.
    const std::optional<User> me = m_account.signedInUser();
    if (!me || me->email != user.email)
        return;
    std::optional<QDateTime> newest;
    for (const TODOComment& receipt : receipts) {
        const QDateTime read = receipt.timestamp();
        if (!read.isValid())
            continue;
        // Taken before the item is looked up, so a receipt for an item not in the store still
        // moves the start date on.
        if (!newest || read > *newest)
            newest = read;
        const std::optional<qint64> id = Utils::idFromURI(receipt.item());
        TODOItem* item = id ? TODOItem::findWithID(*id, context()) : nullptr;
        if (!item)
            continue;
        // A receipt older than what is known already never moves the read mark back.
        if (read.toSecsSinceEpoch() > item->lastRead())
            withoutUndo([item, read] { item->setLastRead(read.toSecsSinceEpoch()); });
        // Runs even when the mark did not move, so an item already read but still listed is taken
        // off too.
        updateItem(item);
    }
    // An answer without valid dates keeps the old start date, and the next request covers the same
    // span again.
    if (newest)
        m_readReceiptsSince = newest;
}
