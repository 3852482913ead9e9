#pragma once

#include "model/User.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObjectAccessors.h"

#include <functional>
#include <optional>

class ObjectContext;
class TODOItem;

// Posted by CurrentUser::setMe with the new user (or none) under kNotificationUserKey.
inline const QString kNotificationCurrentUserChanged = QStringLiteral("kNotificationCurrentUserChanged");
inline const QString kNotificationCurrentUserUpdated = QStringLiteral("kNotificationCurrentUserUpdated");
inline const QString kNotificationUserKey = QStringLiteral("user");

// The one row of the signed-in user: the user record (archived) and the items kept for that user.
class CurrentUser : public ManagedObject
{
public:
#define CURRENTUSER_ATTRIBUTES(X) X(Binary, me, archivedMe, setArchivedMe) \
    X(String, attentionNeededOrder, attentionNeededOrder, setAttentionNeededOrder) \
    X(String, recentlyVisitedOrder, recentlyVisitedOrder, setRecentlyVisitedOrder)
    enum Attribute { CURRENTUSER_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
    enum Relationship { attentionNeededRelationship, recentlyVisitedRelationship };
    CURRENTUSER_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)

    static QString entityName() { return QStringLiteral("CurrentUser"); }
    static void describe(EntityDescription& entity);

    static FetchRequest fetchRequest();
    // The one user row of the context: extra rows are deleted, a missing one is inserted (not saved).
    static CurrentUser* getCurrentUserOfManagedObjectContex(ObjectContext* context);

    // The signed-in user; nothing, or a record with an empty e-mail, when nobody is signed in. A
    // stored record this version cannot read gives a record of the signed-in e-mail only.
    std::optional<User> me() const;
    // A different e-mail than before (or none before) is a change of user: both item lists are
    // emptied and kNotificationCurrentUserChanged is posted before kNotificationCurrentUserUpdated.
    void setMe(const std::optional<User>& user);
    // The e-mail of the signed-in user kept in the user defaults ("emailKey") outside the store.
    static void _updateWithEmail(const QString& email);
    static QString _email();

    // The two item lists in their order. The order lives in the *Order texts (object URIs, one a
    // line), since the relationships themselves are sets; members missing from the text follow.
    QList<TODOItem*> attentionNeeded() const;
    void insertObjectInAttentionNeeded(TODOItem* item, qsizetype index);
    void removeAttentionNeededObject(TODOItem* item);
    void removeAttentionNeededAtIndexes(const QList<qsizetype>& indexes);
    void removeAttentionNeeded(const QList<TODOItem*>& items);
    void removeAllAttentionNeeded();

    QList<TODOItem*> recentlyVisited() const; // newest first
    void insertObjectInRecentlyVisited(TODOItem* item, qsizetype index);
    void removeRecentlyVisitedObject(TODOItem* item);
    void removeRecentlyVisitedAtIndexes(const QList<qsizetype>& indexes);
    void removeRecentlyVisited(const QList<TODOItem*>& items);
    void removeAllRecentlyVisited();

    void awakeFromFetch() override;
    void willSave() override;

private:
    QList<TODOItem*> orderedItems(int relationship, int orderAttribute) const;
    void storeOrderedItems(int relationship, int orderAttribute, const QList<TODOItem*>& items);
    void editList(int relationship, int orderAttribute, const std::function<void(QList<TODOItem*>&)>& edit);
    void insertIntoList(int relationship, int orderAttribute, TODOItem* item, qsizetype index);
    void removeIndexesFromList(int relationship, int orderAttribute, const QList<qsizetype>& indexes);
    void removeFromList(int relationship, int orderAttribute, const QList<TODOItem*>& removed);
};
