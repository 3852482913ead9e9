/*
 * Checks the one row per store that holds the signed-in user and two ordered item lists. Setting
 * the user goes through setMe, which compares the new person with the stored one, empties the
 * lists on a change, mirrors the e-mail into the user defaults and posts notifications that
 * NotificationLog records. Other tests write the archived bytes directly and reopen the document,
 * to see what a start makes of them. The list tests save and reopen to compare the order in memory
 * with the order in the file; after each reopening the row has to be fetched again.
 */
#include "DocumentFixture.h"

#include "model/CurrentUser.h"
#include "model/InstantSyncStatus.h"
#include "model/TODOItem.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QObject>

namespace {

// Must equal the key the model itself uses, since the tests both plant the e-mail under it and
// look for it there.
const QString kEmailKey = QStringLiteral("emailKey");

// Puts the e-mail into username as well, so a user with a null username cannot have come from
// here; the test of rows without a readable user relies on that.
User withEmail(const QString& email)
{
    User user;
    user.email = email;
    user.username = email;
    return user;
}

// The user notifications in the order they were posted.
class NotificationLog
{
public:
    // The callback captures this, so a log has to stay where it was built while notifications
    // arrive. It hears just what is posted after its construction, which is why tests create it
    // after their preparations.
    NotificationLog()
    {
        for (const QString& name : {kNotificationCurrentUserChanged, kNotificationCurrentUserUpdated})
            NotificationCenter::defaultCenter().addObserver(&m_receiver, name, [this](const Notification& n) {
                names.append(n.name);
                users.append(n.userInfo.value(kNotificationUserKey));
            });
    }
    // Entry i here and entry i of users come from the same notification.
    QStringList names;
    QVariantList users;

private:
    QObject m_receiver;
};

class CurrentUserTest : public DocumentFixture
{
protected:
    // The base opens the document on a new store file, but the user defaults lie outside that
    // file, so an e-mail left by an earlier test has to be removed separately.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        UserDefaults::standardUserDefaults().removeValue(kEmailKey);
    }

    // More than a read: it adds the row to a store that has none and deletes surplus rows. It asks
    // the present context each time, so it also works after reopenDocument, when pointers from the
    // closed document must no longer be used.
    CurrentUser* row() { return CurrentUser::getCurrentUserOfManagedObjectContex(context); }

    // The item is inserted but not saved; some tests depend on listing it in that state.
    TODOItem* newItem(const QString& name)
    {
        auto* item = context->insert<TODOItem>();
        item->setName(name);
        return item;
    }

    QStringList names(const QList<TODOItem*>& items)
    {
        QStringList result;
        for (const TODOItem* item : items)
            result.append(item->name());
        return result;
    }

    // Adds one item to each list, so a size of 1 afterwards means that the list was empty before
    // the call and was not touched since.
    void fillLists(CurrentUser* user)
    {
        user->insertObjectInRecentlyVisited(newItem(QStringLiteral("r1")), 0);
        user->insertObjectInAttentionNeeded(newItem(QStringLiteral("a1")), 0);
    }
};

TEST_F(CurrentUserTest, ChangingThePersonEmptiesTheListsAndPostsChangedThenUpdated)
{
    CurrentUser* user = row();
    user->setMe(withEmail(QStringLiteral("bob@example.com")));
    fillLists(user);

    // Created after bob is set, so the notifications of that first change stay out of the log.
    NotificationLog log;
    user->setMe(withEmail(QStringLiteral("ann@example.com")));
    EXPECT_EQ(log.names, (QStringList{kNotificationCurrentUserChanged, kNotificationCurrentUserUpdated}));
    // The first entry belongs to the changed notification, which already carries the new user, not
    // the one being replaced.
    EXPECT_EQ(log.users.first().value<User>().email, QStringLiteral("ann@example.com"));
    EXPECT_TRUE(user->recentlyVisited().isEmpty());
    EXPECT_TRUE(user->attentionNeeded().isEmpty());
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringValue(kEmailKey), QStringLiteral("ann@example.com"));
    EXPECT_EQ(user->me()->email, QStringLiteral("ann@example.com"));

    // Reloading the same person's full record is an update only.
    fillLists(user);
    log.names.clear();
    // E-mail and username equal those of the stored user and only fullName differs, so the lists
    // must survive.
    User full = withEmail(QStringLiteral("ann@example.com"));
    full.fullName = QStringLiteral("Ann Lee");
    user->setMe(full);
    EXPECT_EQ(log.names, QStringList{kNotificationCurrentUserUpdated});
    EXPECT_EQ(user->recentlyVisited().size(), 1);
    EXPECT_EQ(user->attentionNeeded().size(), 1);
    EXPECT_EQ(user->me()->fullName, QStringLiteral("Ann Lee"));
}

// Nobody can be a missing user or a User with an empty e-mail. Neither counts as the same person
// as before, so even nobody to nobody empties the lists and posts both notifications.
TEST_F(CurrentUserTest, EveryChangeFromOrToNobodyIsAUserChange)
{
    struct Case
    {
        const char* name;
        std::optional<User> before;
        std::optional<User> after;
    };
    const Case cases[] = {
        {"first sign-in", std::nullopt, withEmail(QStringLiteral("ann@example.com"))},
        {"sign-out with an empty record", withEmail(QStringLiteral("ann@example.com")), User()},
        {"sign-out with no record", withEmail(QStringLiteral("ann@example.com")), std::nullopt},
        {"nobody to nobody", User(), User()},
    };
    // All cases use the same row and defaults; the first leaves the e-mail key set, so the
    // sign-out after it has something to remove.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentUser* user = row();
        // Sets the starting record by its bytes instead of through setMe, the method under test;
        // no user becomes an empty array.
        user->setArchivedMe(c.before ? c.before->archived() : QByteArray());
        fillLists(user);
        NotificationLog log;
        user->setMe(c.after);
        EXPECT_EQ(log.names, (QStringList{kNotificationCurrentUserChanged, kNotificationCurrentUserUpdated}));
        EXPECT_TRUE(user->recentlyVisited().isEmpty());
        EXPECT_TRUE(user->attentionNeeded().isEmpty());
        // Both forms of nobody give an empty e-mail here, and for that the key must be absent, not
        // present with an empty value.
        const QString email = c.after ? c.after->email : QString();
        EXPECT_EQ(UserDefaults::standardUserDefaults().contains(kEmailKey), !email.isEmpty());
    }
}

TEST_F(CurrentUserTest, OneRowPerStore)
{
    EXPECT_EQ(CurrentUser::getCurrentUserOfManagedObjectContex(nullptr), nullptr);
    CurrentUser* created = row();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(row(), created);

    context->insert<CurrentUser>();
    context->insert<CurrentUser>();
    // Fetched before the repair, because the first row in this order is the one that row() is
    // expected to keep.
    const QList<CurrentUser*> before = context->fetchObjects<CurrentUser>(CurrentUser::fetchRequest());
    ASSERT_EQ(before.size(), 3);
    CurrentUser* kept = row();
    EXPECT_EQ(kept, before.first());
    // The deletions show in a fetch at once, without a save by the test.
    EXPECT_EQ(context->fetchObjects<CurrentUser>(CurrentUser::fetchRequest()), QList<CurrentUser*>{kept});
    EXPECT_TRUE(before.at(1)->isDeleted());
    EXPECT_TRUE(before.at(2)->isDeleted());
}

TEST_F(CurrentUserTest, ARowWithoutReadableUserTakesTheSignedInEmailAndKeepsWhatItCannotRead)
{
    struct Case
    {
        const char* name;
        QByteArray stored;
        // An invalid value stands for a missing key, as distinct from a key that is present but
        // empty; both must lead to nobody.
        QVariant emailDefault;
        QString expectedEmail; // null: nobody
    };
    QByteArray newer = withEmail(QStringLiteral("old@example.com")).archived();
    newer[5] = char(9); // a layout version this build does not know
    const Case cases[] = {
        {"no record, e-mail known", QByteArray(), QStringLiteral("ann@example.com"), QStringLiteral("ann@example.com")},
        {"no record, no e-mail", QByteArray(), QVariant(), QString()},
        {"no record, empty e-mail", QByteArray(), QString(QLatin1String("")), QString()},
        {"newer record, e-mail known", newer, QStringLiteral("ann@example.com"), QStringLiteral("ann@example.com")},
        {"readable record", withEmail(QStringLiteral("bob@example.com")).archived(), QStringLiteral("ann@example.com"),
         QStringLiteral("bob@example.com")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row()->setArchivedMe(c.stored);
        // Record and default are both in place before the document is reopened, so the new start
        // meets them together.
        ASSERT_TRUE(context->save());
        UserDefaults::standardUserDefaults().setValue(kEmailKey, c.emailDefault);
        if (!c.emailDefault.isValid())
            UserDefaults::standardUserDefaults().removeValue(kEmailKey);

        // Listens before reopening, so that notifications posted while the document opens or the
        // row is first fetched are caught.
        NotificationLog log;
        reopenDocument();
        const std::optional<User> me = row()->me();
        if (c.expectedEmail.isNull()) {
            EXPECT_FALSE(me);
            EXPECT_TRUE(log.names.isEmpty());
        } else {
            ASSERT_TRUE(me);
            EXPECT_EQ(me->email, c.expectedEmail);
        }
        if (c.stored.isEmpty() && !c.expectedEmail.isNull()) {
            // A null username shows that the user was made from the e-mail alone.
            EXPECT_TRUE(me->username.isNull());
            EXPECT_EQ(log.names, (QStringList{kNotificationCurrentUserChanged, kNotificationCurrentUserUpdated}));
        }
        // A stored record, readable or not, is never replaced by the start of this version.
        if (!c.stored.isEmpty()) {
            EXPECT_TRUE(log.names.isEmpty());
            ASSERT_TRUE(context->save());
            reopenDocument();
            EXPECT_EQ(row()->archivedMe(), c.stored);
        }
    }
}

TEST_F(CurrentUserTest, ListsKeepTheirOrderAcrossSaving)
{
    QList<TODOItem*> items;
    for (const char* name : {"one", "two", "three", "four"})
        items.append(newItem(QString::fromLatin1(name)));
    // The items are saved before they are listed; the next two tests cover items listed while
    // still unsaved.
    ASSERT_TRUE(context->save());

    CurrentUser* user = row();
    // Newest first, as the recent-items list inserts them.
    for (TODOItem* item : items)
        user->insertObjectInRecentlyVisited(item, 0);
    user->insertObjectInAttentionNeeded(items[2], 0);
    user->insertObjectInAttentionNeeded(items[0], 5); // past the end: appended
    user->insertObjectInAttentionNeeded(items[3], 1);
    user->insertObjectInAttentionNeeded(items[2], 2); // already present: stays where it is
    EXPECT_EQ(names(user->recentlyVisited()), (QStringList{"four", "three", "two", "one"}));
    // Traced: three; then three, one, as index 5 is cut to the end; then four goes in at 1, giving
    // three, four, one; the repeated three changes nothing.
    EXPECT_EQ(names(user->attentionNeeded()), (QStringList{"three", "four", "one"}));
    ASSERT_TRUE(context->save());

    reopenDocument();
    EXPECT_EQ(names(row()->recentlyVisited()), (QStringList{"four", "three", "two", "one"}));
    EXPECT_EQ(names(row()->attentionNeeded()), (QStringList{"three", "four", "one"}));
}

TEST_F(CurrentUserTest, ItemsListedBeforeTheirFirstSaveKeepTheirPlaceOnceTheRowIsSavedAgain)
{
    CurrentUser* user = row();
    TODOItem* older = newItem(QStringLiteral("older"));
    TODOItem* newer = newItem(QStringLiteral("newer"));
    TODOItem* newest = newItem(QStringLiteral("newest"));
    user->insertObjectInRecentlyVisited(older, 0);
    user->insertObjectInRecentlyVisited(newer, 0);
    ASSERT_TRUE(context->save());
    // All three items were inserted before the first save, so newest is already saved when it is
    // listed, whereas older and newer were listed unsaved. The second save has to write both kinds
    // in one order.
    user->insertObjectInRecentlyVisited(newest, 0);
    ASSERT_TRUE(context->save());

    reopenDocument();
    EXPECT_EQ(names(row()->recentlyVisited()), (QStringList{"newest", "newer", "older"}));
}

TEST_F(CurrentUserTest, NewItemsListedAndSavedTogetherKeepTheirOrder)
{
    // Twelve, so that an order by URI text ("p10" before "p2") would show.
    CurrentUser* user = row();
    QStringList expected;
    for (int n = 1; n <= 12; ++n) {
        const QString name = QStringLiteral("item %1").arg(n);
        user->insertObjectInRecentlyVisited(newItem(name), 0);
        expected.prepend(name);
    }
    ASSERT_TRUE(context->save());
    // Checked before reopening too, since saving must not reorder the list in memory either.
    EXPECT_EQ(names(row()->recentlyVisited()), expected);
    reopenDocument();
    EXPECT_EQ(names(row()->recentlyVisited()), expected);
}

TEST_F(CurrentUserTest, RemovalsTouchTheRowOnlyWhenSomethingIsRemoved)
{
    QList<TODOItem*> items;
    for (const char* name : {"a", "b", "c", "d", "e"})
        items.append(newItem(QString::fromLatin1(name)));
    CurrentUser* user = row();
    for (qsizetype i = 0; i < items.size(); ++i)
        user->insertObjectInAttentionNeeded(items[i], i);
    TODOItem* stranger = newItem(QStringLiteral("stranger"));
    // Saving clears the row's updated state, without which the check after the empty removals
    // would prove nothing.
    ASSERT_TRUE(context->save());

    // Four removals that find nothing: an item not in the list, singly and in a list, index 7 of
    // five entries, and a list that is already empty.
    user->removeAttentionNeededObject(stranger);
    user->removeAttentionNeeded({stranger});
    user->removeAttentionNeededAtIndexes({7});
    user->removeAllRecentlyVisited();
    EXPECT_FALSE(user->isUpdated());

    user->removeAttentionNeededObject(items[1]);
    EXPECT_TRUE(user->isUpdated());
    EXPECT_EQ(names(user->attentionNeeded()), (QStringList{"a", "c", "d", "e"}));
    // Both indexes refer to the list before the call: a and d go. Removing 0 first and then 2 from
    // the shortened list would take e instead of d.
    user->removeAttentionNeededAtIndexes({0, 2});
    EXPECT_EQ(names(user->attentionNeeded()), (QStringList{"c", "e"}));
    // The item that is not listed is passed over and does not keep e from being removed.
    user->removeAttentionNeeded({stranger, items[4]});
    EXPECT_EQ(names(user->attentionNeeded()), QStringList{"c"});
    user->removeAllAttentionNeeded();
    EXPECT_TRUE(user->attentionNeeded().isEmpty());
    // Looks at the relationship itself as well, so that no link stays behind the emptied list.
    EXPECT_TRUE(user->objectsAt(CurrentUser::attentionNeededRelationship).isEmpty());
}

TEST_F(CurrentUserTest, ADeletedItemLeavesTheList)
{
    CurrentUser* user = row();
    TODOItem* kept = newItem(QStringLiteral("kept"));
    TODOItem* deleted = newItem(QStringLiteral("deleted"));
    user->insertObjectInRecentlyVisited(kept, 0);
    user->insertObjectInRecentlyVisited(deleted, 0);
    context->deleteObject(deleted);
    // The item leaves the list on deletion, before any save.
    EXPECT_EQ(names(user->recentlyVisited()), QStringList{"kept"});
    ASSERT_TRUE(context->save());
    reopenDocument();
    EXPECT_EQ(names(row()->recentlyVisited()), QStringList{"kept"});
}

TEST_F(CurrentUserTest, TheSyncStatusRowHasItsOwnFetchRequest)
{
    context->insert<InstantSyncStatus>()->setEmail(QStringLiteral("ann@example.com"));
    // The fetch finds the row although it has not been saved.
    const QList<InstantSyncStatus*> rows = context->fetchObjects<InstantSyncStatus>(InstantSyncStatus::fetchRequest());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->email(), QStringLiteral("ann@example.com"));
}

} // namespace
