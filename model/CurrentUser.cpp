/*
 * Keeps the signed-in user as an archive, with the e-mail mirrored in the user defaults, and two
 * ordered lists of items. A list is an unordered relationship plus a text of item URIs that gives
 * the order; orderedItems joins the two and storeOrderedItems writes both. Public edits go through
 * editList, which changes a copy and stores it if it differs. setMe writes archive and defaults,
 * empties the lists when the person changes, and then posts its notifications.
 */
#include "model/CurrentUser.h"

#include "model/TODOItem.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"

#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

const QString kEmailDefaultsKey = QStringLiteral("emailKey");
// Stored orders depend on this character: with another one, a text of several URIs would no longer
// split and its order would be lost.
const QChar kOrderSeparator = QLatin1Char('\n');

// Two e-mails name the same person only when both are present and equal.
bool sameEmail(const std::optional<User>& previous, const std::optional<User>& next)
{
    // The comparison is exact, so a change of letter case counts as another person. Two absent
    // users do not match either: setting nobody after nobody still empties the lists and posts
    // both notifications.
    return previous && next && !previous->email.isNull() && !next->email.isNull() && previous->email == next->email;
}

} // namespace

FetchRequest CurrentUser::fetchRequest()
{
    return FetchRequest(entityName());
}

// Leaves one row in the context, so a call may change it: without a row one is inserted, and of
// several all but the first are deleted. A null context gives null.
CurrentUser* CurrentUser::getCurrentUserOfManagedObjectContex(ObjectContext* context)
{
    if (!context)
        return nullptr;
    const QList<CurrentUser*> rows = context->fetchObjects<CurrentUser>(fetchRequest());
    if (rows.isEmpty())
        return context->insert<CurrentUser>();
    // The request asks for no order here, so which of several rows survives is up to the fetch.
    for (qsizetype position = rows.size() - 1; position >= 1; --position)
        context->deleteObject(rows.at(position));
    return rows.first();
}

std::optional<User> CurrentUser::me() const
{
    const QByteArray archive = archivedMe();
    if (std::optional<User> user = User::fromArchive(archive))
        return user;
    // A record this version cannot read (a newer version wrote it) stays as it is in the store;
    // meanwhile the signed-in e-mail stands for it.
    const QString email = archive.isEmpty() ? QString() : _email();
    // An empty archive that gave no user ends here too, so the e-mail from the defaults stands in
    // only for a record that exists but cannot be read.
    if (email.isEmpty())
        return std::nullopt;
    User user;
    user.email = email;
    return user;
}

void CurrentUser::setMe(const std::optional<User>& user)
{
    // Read before the two writes below, because me() draws on both the archive and the defaults.
    const std::optional<User> previous = me();
    setArchivedMe(user ? user->archived() : QByteArray());
    _updateWithEmail(user ? user->email : QString());

    // An invalid value under the user key tells observers that nobody is signed in.
    const QVariantMap userInfo{{kNotificationUserKey, user ? QVariant::fromValue(*user) : QVariant()}};
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The lists are emptied before the post, so observers of the change already find them empty.
    // The updated notification follows in either case, also when the same person's record was
    // merely edited.
    if (!sameEmail(previous, user)) {
        removeAllRecentlyVisited();
        removeAllAttentionNeeded();
        center.post(kNotificationCurrentUserChanged, nullptr, userInfo);
    }
    center.post(kNotificationCurrentUserUpdated, nullptr, userInfo);
}

void CurrentUser::_updateWithEmail(const QString& email)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (email.isEmpty())
        defaults.removeValue(kEmailDefaultsKey);
    else
        defaults.setValue(kEmailDefaultsKey, email);
}

QString CurrentUser::_email()
{
    const QVariant value = UserDefaults::standardUserDefaults().value(kEmailDefaultsKey);
    return value.isValid() ? value.toString() : QString();
}

void CurrentUser::awakeFromFetch()
{
    ManagedObject::awakeFromFetch();
    // A store without a user record takes the signed-in e-mail from the user defaults. A record
    // that cannot be read is kept, never overwritten (see me()).
    if (!archivedMe().isEmpty())
        return;
    const QString email = _email();
    if (email.isEmpty())
        return;
    User user;
    user.email = email;
    // Going through setMe also writes the archive. When me() finds no earlier user, it empties
    // both lists and posts both notifications, all during the fetch.
    setMe(user);
}

// Where text and members already agree, storeOrderedItems writes nothing, so a save without new
// URIs adds no change of its own.
void CurrentUser::willSave()
{
    // Items first saved since the order was written now have lasting URIs; write those.
    storeOrderedItems(attentionNeededRelationship, attentionNeededOrderAttribute,
                      orderedItems(attentionNeededRelationship, attentionNeededOrderAttribute));
    storeOrderedItems(recentlyVisitedRelationship, recentlyVisitedOrderAttribute,
                      orderedItems(recentlyVisitedRelationship, recentlyVisitedOrderAttribute));
}

// The relationship decides which items are in the list, the text only where they stand. With
// members A, B and C and the text A, C, A, X the result is A, C, B: the second A and the foreign X
// are skipped, and B follows as unplaced.
QList<TODOItem*> CurrentUser::orderedItems(int relationship, int orderAttribute) const
{
    const QSet<ManagedObject*>& members = objectsAt(relationship);
    QList<TODOItem*> ordered;
    ordered.reserve(members.size());
    QSet<ManagedObject*> placed;
    const ObjectContext* owner = context();
    // Without a context no URI can be resolved, and all members come in the fixed order.
    if (owner) {
        const QStringList uris = stringAt(orderAttribute).split(kOrderSeparator, Qt::SkipEmptyParts);
        for (const QString& uri : uris) {
            ManagedObject* object = owner->objectWithURI(QUrl(uri));
            if (object && members.contains(object) && !placed.contains(object)) {
                placed.insert(object);
                ordered.append(static_cast<TODOItem*>(object));
            }
        }
    }
    // Members the text does not place (added from the item's side, or placed under a URI that
    // did not last) follow in a fixed order.
    QList<TODOItem*> rest;
    for (ManagedObject* member : members)
        if (!placed.contains(member))
            rest.append(static_cast<TODOItem*>(member));
    // A QSet has no dependable iteration order, so without the sort two reads of the same data
    // could differ.
    std::sort(rest.begin(), rest.end(), [](const TODOItem* a, const TODOItem* b) {
        return a->objectID().toString() < b->objectID().toString();
    });
    ordered.append(rest);
    return ordered;
}

void CurrentUser::storeOrderedItems(int relationship, int orderAttribute, const QList<TODOItem*>& items)
{
    // Only the differences reach the relationship; an item that stays is not removed and added
    // again.
    const QSet<ManagedObject*> wanted(items.cbegin(), items.cend());
    // This is a copy, so the removals and additions below disturb neither the loop nor the
    // contains tests.
    const QSet<ManagedObject*> current = objectsAt(relationship);
    for (ManagedObject* member : current)
        if (!wanted.contains(member))
            removeObjectAt(relationship, member);
    for (TODOItem* item : items)
        if (!current.contains(item))
            addObjectAt(relationship, item);

    QStringList uris;
    uris.reserve(items.size());
    for (const TODOItem* item : items)
        uris.append(item->objectID().toString());
    const QString order = uris.join(kOrderSeparator);
    // An unchanged order is not set again. Qt treats null and empty strings as equal, so storing
    // an empty list over an empty one writes nothing.
    if (order != stringAt(orderAttribute))
        setStringAt(orderAttribute, order.isEmpty() ? QString() : order);
}

// One edit of an ordered list: the new order is stored only when it differs from the old one, so
// an edit that changes nothing leaves the row untouched.
void CurrentUser::editList(int relationship, int orderAttribute,
                           const std::function<void(QList<TODOItem*>&)>& edit)
{
    const QList<TODOItem*> items = orderedItems(relationship, orderAttribute);
    QList<TODOItem*> changed = items;
    edit(changed);
    if (changed != items)
        storeOrderedItems(relationship, orderAttribute, changed);
}

void CurrentUser::insertIntoList(int relationship, int orderAttribute, TODOItem* item, qsizetype index)
{
    // An item already listed keeps its place, so moving it takes a removal first. An index out of
    // range is clamped: in a list of three, -1 inserts at 0 and 9 at 3.
    editList(relationship, orderAttribute, [item, index](QList<TODOItem*>& items) {
        if (item && !items.contains(item))
            items.insert(std::clamp<qsizetype>(index, 0, items.size()), item);
    });
}

void CurrentUser::removeIndexesFromList(int relationship, int orderAttribute, const QList<qsizetype>& indexes)
{
    editList(relationship, orderAttribute, [&indexes](QList<TODOItem*>& items) {
        // The indexes all refer to the list before the edit: dropping 0 and 2 from A, B, C leaves
        // B. Repeated indexes and those out of range have no effect.
        const QSet<qsizetype> drop(indexes.cbegin(), indexes.cend());
        QList<TODOItem*> kept;
        for (qsizetype index = 0; index < items.size(); ++index)
            if (!drop.contains(index))
                kept.append(items.at(index));
        items = kept;
    });
}

void CurrentUser::removeFromList(int relationship, int orderAttribute, const QList<TODOItem*>& removed)
{
    editList(relationship, orderAttribute,
             [&removed](QList<TODOItem*>& items) { items.removeIf([&removed](TODOItem* item) { return removed.contains(item); }); });
}

// The list is built anew on each call by resolving the stored URIs, so changing the returned list
// does not change the user.
QList<TODOItem*> CurrentUser::attentionNeeded() const
{
    return orderedItems(attentionNeededRelationship, attentionNeededOrderAttribute);
}

void CurrentUser::insertObjectInAttentionNeeded(TODOItem* item, qsizetype index)
{
    insertIntoList(attentionNeededRelationship, attentionNeededOrderAttribute, item, index);
}

void CurrentUser::removeAttentionNeededObject(TODOItem* item)
{
    removeFromList(attentionNeededRelationship, attentionNeededOrderAttribute, {item});
}

// Positions are those in the list attentionNeeded() returns, which includes the items the order
// text does not place.
void CurrentUser::removeAttentionNeededAtIndexes(const QList<qsizetype>& indexes)
{
    removeIndexesFromList(attentionNeededRelationship, attentionNeededOrderAttribute, indexes);
}

void CurrentUser::removeAttentionNeeded(const QList<TODOItem*>& items)
{
    removeFromList(attentionNeededRelationship, attentionNeededOrderAttribute, items);
}

void CurrentUser::removeAllAttentionNeeded()
{
    // Emptying the copy makes storeOrderedItems take all members out of the relationship and store
    // a null order; the items themselves are not deleted here.
    editList(attentionNeededRelationship, attentionNeededOrderAttribute, [](QList<TODOItem*>& items) { items.clear(); });
}

QList<TODOItem*> CurrentUser::recentlyVisited() const
{
    return orderedItems(recentlyVisitedRelationship, recentlyVisitedOrderAttribute);
}

// An item already listed does not move, so bringing a revisited one to the front takes
// removeRecentlyVisitedObject first.
void CurrentUser::insertObjectInRecentlyVisited(TODOItem* item, qsizetype index)
{
    insertIntoList(recentlyVisitedRelationship, recentlyVisitedOrderAttribute, item, index);
}

void CurrentUser::removeRecentlyVisitedObject(TODOItem* item)
{
    removeFromList(recentlyVisitedRelationship, recentlyVisitedOrderAttribute, {item});
}

void CurrentUser::removeRecentlyVisitedAtIndexes(const QList<qsizetype>& indexes)
{
    removeIndexesFromList(recentlyVisitedRelationship, recentlyVisitedOrderAttribute, indexes);
}

// All items leave in one edit, so the order is stored at most once; removing them singly would
// rebuild the list for each.
void CurrentUser::removeRecentlyVisited(const QList<TODOItem*>& items)
{
    removeFromList(recentlyVisitedRelationship, recentlyVisitedOrderAttribute, items);
}

// setMe calls this when the person changes, so that one user's visits do not show under the next.
void CurrentUser::removeAllRecentlyVisited()
{
    editList(recentlyVisitedRelationship, recentlyVisitedOrderAttribute, [](QList<TODOItem*>& items) { items.clear(); });
}
