#include "NotificationFixture.h"

#include "collaboration/SharingRequest.h"

namespace {

// Adds the seeding of one invitation and the step from a delivered notification to the id the
// service shows it under, which the clicks are made on.
class NotificationManagerTest : public NotificationFixture
{
protected:
    // Bob's project Garden, and his invitation to it waiting for me on the server.
    void seedBobsInvitationToGarden()
    {
    // The id 2002 ties three records together: the project, its entry in the owners map and the
    // URI inside the sharing request. They have to change together.
    server.projects().seed({{"idd", 2002}, {"name", "Garden"}});
    server.collaboration().owners.insert(2002, {kBob});
    // No id is given here, so the server assigns one; the tests expect 4001 for this invitation.
    // The status "init" marks it as not answered yet, and nothing below changes that.
    server.sharingRequests().seed({{"project", "/api/v1/project/2002/"}, {"project_name", "Garden"},
                                   {"source_username", kBob}, {"target_username", kMe},
                                   {"target_user", QStringLiteral("/api/v1/user/%1/").arg(myID())}, {"status", "init"}});
    }

    // The type serves as the title too. The type and the notification id go in after the caller's
    // entries, and QVariantMap::insert replaces an existing value, so an entry in more cannot
    // override them.
    UserNotification typed(const QString& type, const QVariantMap& more = {})
    {
        UserNotification notification;
        notification.title = type;
        notification.userInfo = more;
        notification.userInfo.insert(QXNotificationManager::kTypeKey, type);
        notification.userInfo.insert(QXNotificationManager::kNIDKey, 42);
        return notification;
    }

    // The service's id of a delivered notification, once the centre has it (0 when it never comes).
    // Clicks are made on this id: the service's list may still hold a notification whose withdrawal
    // has not reached it yet, so neither its size nor its order names the new one.
    uint serviceIDOf(quint64 identifier)
    {
        uint serviceID = 0;
        // The stored list is read afresh on each poll, because an entry can be there before it has
        // its service id. A missing or zero serviceID converts to 0 and keeps the wait going.
        testsupport::waitUntil([&] {
            for (const QVariant& stored : defaults->value(DesktopNotificationCenter::kDeliveredListKey).toList()) {
                const QVariantMap entry = stored.toMap();
                if (entry.value(QStringLiteral("identifier")).toULongLong() == identifier)
                    serviceID = entry.value(QStringLiteral("serviceID")).toUInt();
            }
            return serviceID != 0;
        });
        return serviceID;
    }

    bool isShownByService(uint serviceID) const
    {
        // Kept in a local so that both iterators below belong to the same list, also if shown()
        // hands out a copy.
        const auto shown = service->shown();
        return std::any_of(shown.cbegin(), shown.cend(), [serviceID](const auto& one) { return one.id == serviceID; });
    }

    // Delivered and shown by the service, which answers with its id.
    uint shownByService(const UserNotification& notification)
    {
        // deliverNotification gives the centre's own identifier, which is not the id the service
        // uses. The check below is an EXPECT because a fatal assertion cannot stand in a function
        // that returns a value; when the service never answers, the test fails there and goes on
        // with id 0.
        const uint serviceID = serviceIDOf(center->deliverNotification(notification));
        EXPECT_TRUE(isShownByService(serviceID));
        return serviceID;
    }
};

TEST_F(NotificationManagerTest, AClickGoesWhereItsTypeSaysAndWithdrawsTheNotification)
{
    makeManager();
    struct Case
    {
        QString type;
        QVariantMap info;
        QString call; // empty: nothing
    };
    // The server ids differ from row to row, so a recorded call names the case it came from. The
    // last row has a type the manager does not know: the click is still taken and the notification
    // withdrawn, but the window hears nothing.
    const QList<Case> cases{
        {QXNotificationManager::kTypeNewProject, {{QXNotificationManager::kServerIDKey, 2005}}, "project 2005"},
        {QXNotificationManager::kTypeGroupedItems, {}, "attention needed"},
        {QXNotificationManager::kTypeAssignment, {{QXNotificationManager::kServerIDKey, 1001}}, "item 1001"},
        {QXNotificationManager::kTypeItemCompleted, {{QXNotificationManager::kServerIDKey, 1002}}, "item 1002"},
        {QXNotificationManager::kTypeFollowingItem, {{QXNotificationManager::kServerIDKey, 1003}}, "item 1003"},
        {QXNotificationManager::kTypeNewItemComment, {{QXNotificationManager::kServerIDKey, 1004}}, "item 1004"},
        {QXNotificationManager::kTypeNewInboxItem, {{QXNotificationManager::kServerIDKey, 1005}}, "item 1005"},
        {QXNotificationManager::kTypeItemDue, {{QXNotificationManager::kServerIDKey, 1006}}, "item 1006"},
        {QXNotificationManager::kTypeItemStart, {{QXNotificationManager::kServerIDKey, 1007}}, "item 1007"},
        {QXNotificationManager::kTypeItemReminder, {{QXNotificationManager::kServerIDKey, 1008}}, "item 1008"},
        {QXNotificationManager::kTypeHelpProject, {}, "help project"},
        {QXNotificationManager::kTypeNewSharingRequest, {{QXNotificationManager::kIdentifierKey, 4001}}, "accept 4001"},
        {QStringLiteral("Something else"), {}, ""},
    };
    for (const Case& test : cases) {
        mainWindow.calls.clear();
        const uint id = shownByService(typed(test.type, test.info));
        service->invokeAction(id, QStringLiteral("default"));
        // The withdrawal is the sign that the click has been handled. Waiting for a window call
        // instead would never end for the unknown type, and the emptied list also gives the next
        // case a clean start.
        EXPECT_TRUE(testsupport::waitUntil([&] { return center->deliveredNotifications().isEmpty(); })) << test.type.toStdString();
        EXPECT_EQ(mainWindow.calls, test.call.isEmpty() ? QStringList() : QStringList{test.call}) << test.type.toStdString();
    }
}

TEST_F(NotificationManagerTest, AnInvitationIsToldOncePerRunAndItsBodyOrAcceptButtonAcceptsIt)
{
    makeManager();
    seedBobsInvitationToGarden();
    // Fetches the invitations as the program would. The manager hears of them on the way, because
    // makeManager registered it with the collaboration manager. If the request fails, done stays
    // false and the expectation fails.
    const auto check = [&] {
        QList<SharingRequest> listed;
        bool done = false;
        collaboration->getSharingRequests([&](const QList<SharingRequest>& requests) { listed = requests; done = true; }, {});
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }));
        return listed;
    };
    ASSERT_EQ(check().size(), 1);
    // value(0) yields a default notification when the list is empty, so a missing invitation shows
    // up as failed comparisons and not as an access past the end.
    const UserNotification invitation = center->deliveredNotifications().value(0);
    EXPECT_EQ(invitation.title, QStringLiteral("Invited to project: Garden"));
    EXPECT_EQ(invitation.subtitle, QStringLiteral("By: bob@example.com"));
    EXPECT_EQ(invitation.actionButtonTitle, QStringLiteral("Accept"));
    EXPECT_EQ(invitation.otherButtonTitle, QStringLiteral("Close"));
    EXPECT_EQ(invitation.userInfo.value(QXNotificationManager::kIdentifierKey).toLongLong(), 4001);

    const uint shown = serviceIDOf(invitation.identifier);
    ASSERT_TRUE(isShownByService(shown));
    service->invokeAction(shown, QStringLiteral("close"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return center->deliveredNotifications().isEmpty(); }));
    EXPECT_TRUE(mainWindow.calls.isEmpty()) << "Close only dismisses";
    // The server still lists the invitation as "init", since closing answered nothing. The silence
    // after this second fetch therefore comes from what the manager remembers.
    check();
    EXPECT_TRUE(center->deliveredNotifications().isEmpty()) << "not told again in this run, also after a dismissal";

    // The next run tells it again; its body accepts it.
    makeManager();
    // Centre, defaults and server are the same as before and only the manager is new, so being
    // told again shows that the memory of told invitations lives and dies with the manager.
    check();
    ASSERT_EQ(center->deliveredNotifications().size(), 1);
    const uint shownAgain = serviceIDOf(center->deliveredNotifications().first().identifier);
    ASSERT_TRUE(isShownByService(shownAgain));
    service->invokeAction(shownAgain, QStringLiteral("default"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !mainWindow.calls.isEmpty(); }));
    EXPECT_EQ(mainWindow.calls, QStringList{QStringLiteral("accept 4001")});
}

TEST_F(NotificationManagerTest, AStoreOpenedAfterAnotherClosedStartsAsANewRun)
{
    makeManager();
    seedBobsInvitationToGarden();
    const auto check = [&] {
        bool done = false;
        collaboration->getSharingRequests([&](const QList<SharingRequest>&) { done = true; }, {});
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }));
    };
    check();
    ASSERT_EQ(center->deliveredNotifications().size(), 1);
    // Emptied so that the single notification counted at the end can only come from the second
    // fetch.
    center->removeAllDeliveredNotifications();
    TODOItem* flagged = storedItem(nullptr, QStringLiteral("Flagged"), 5001);
    // This entry stands for the state a manager keeps about one store: it has to survive the first
    // storeOpened and be gone after the second.
    manager->addItemToAttentionNeededManually(flagged);
    ASSERT_EQ(manager->attentionNeededArrayController().count(), 1);
    manager->storeOpened();
    EXPECT_EQ(manager->attentionNeededArrayController().count(), 1) << "the same store, told again, keeps its list";

    // The flagged item belongs to the store closed here, so from now on only counts are looked at.
    // The manager is told of the change by the storeOpened that follows.
    openAnotherStore();
    manager->storeOpened();
    EXPECT_EQ(manager->attentionNeededArrayController().count(), 0);
    check();
    EXPECT_EQ(center->deliveredNotifications().size(), 1) << "an invitation told to the closed store is told again";
}

// The desktop keeps showing what the program delivered, whichever store it came from: when
// another store opens, the closed store's notifications are withdrawn and a click on one does
// nothing, also where the new store holds an item with the same server id that needs attention.
TEST_F(NotificationManagerTest, NotificationsOfAClosedStoreAreWithdrawnWhenAnotherOpens)
{
    // Makes an item that needs attention: it has an attention state and an attention time ten
    // seconds after the server's start, and no read time is set that could outdate it.
    const auto needingAttention = [&](qint64 serverID) {
        TODOItem* item = storedItem(storedProject(), QStringLiteral("assigned"), serverID);
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            item->setAttentionNeededState(3);
            item->setLastAttention(qint64(kServerStart) + 10);
        });
        return item;
    };
    makeManager();
    TODOItem* assigned = needingAttention(1001);
    // The notification carries both the object's URI and its server id, so a click has two ways to
    // look for the item.
    const uint shown = shownByService(
        typed(QXNotificationManager::kTypeAssignment, {{QXNotificationManager::kURIRepresentationKey, assigned->objectID().toString()},
                                                       {QXNotificationManager::kServerIDKey, 1001}}));
    const uint invitation = shownByService(typed(QXNotificationManager::kTypeNewSharingRequest,
                                                 {{QXNotificationManager::kIdentifierKey, 4001}}));

    openAnotherStore();
    // The new store gets its own item 1001. A lookup by server id alone would find it and open an
    // item the notification never spoke of.
    needingAttention(1001);
    manager->storeOpened();
    EXPECT_TRUE(center->deliveredNotifications().isEmpty());
    // The centre's list is empty at once, but the service learns of a withdrawal later, so its
    // side has to be waited for.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !isShownByService(shown) && !isShownByService(invitation); }));
    // Both ids are clicked although they are withdrawn, as when a click was already on its way
    // from the desktop.
    for (const uint clicked : {shown, invitation})
        service->invokeAction(clicked, QStringLiteral("default"));
    // That nothing happens cannot be waited for; the pause gives a wrong call time to arrive.
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_TRUE(mainWindow.calls.isEmpty()) << mainWindow.calls.join(", ").toStdString();
}

TEST_F(NotificationManagerTest, AtStartNotificationsOfItemsThatStillNeedAttentionBringThemBackAndOthersAreWithdrawn)
{
    TODOList* project = storedProject();
    TODOItem* qualifying = storedItem(project, QStringLiteral("still assigned"), 1001);
    TODOItem* read = storedItem(project, QStringLiteral("read meanwhile"), 1002);
    // The two items start alike, with attention at +10 seconds. One was read at +20, after its
    // attention time, and so no longer needs any.
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        for (TODOItem* item : {qualifying, read}) {
            item->setAttentionNeededState(3);
            item->setLastAttention(qint64(kServerStart) + 10);
        }
        read->setLastRead(qint64(kServerStart) + 20);
    });
    shownByService(typed(QXNotificationManager::kTypeAssignment, {{QXNotificationManager::kServerIDKey, 1001}}));
    shownByService(typed(QXNotificationManager::kTypeAssignment, {{QXNotificationManager::kServerIDKey, 1002}}));
    shownByService(typed(QXNotificationManager::kTypeGroupedItems));
    shownByService(typed(QXNotificationManager::kTypeHelpProject));
    // The manager is made after this, because it takes the centre by reference and looks at what
    // that centre still holds.
    center = makeCenter(); // the program starts again, with what the desktop still shows

    makeManager();
    EXPECT_TRUE(manager->isAttentionNeeded(qualifying));
    EXPECT_FALSE(manager->isAttentionNeeded(read));
    // Of the four notifications one is left: the read item's is withdrawn, and so are the grouped
    // one and the help offer, which name no item.
    ASSERT_EQ(center->deliveredNotifications().size(), 1);
    EXPECT_EQ(center->deliveredNotifications().first().userInfo.value(QXNotificationManager::kServerIDKey).toInt(), 1001);
    EXPECT_TRUE(testsupport::waitUntil([&] { return service->shown().size() == 1; }));
}

TEST_F(NotificationManagerTest, TheHelpProjectIsOfferedOnceAndNotWhileTheTourShows)
{
    makeManager();
    mainWindow.tourShowing = true;
    // The result tells the calling timer whether it is finished: false asks it to come again, true
    // lets it stop.
    EXPECT_FALSE(manager->askFirstDownloadHelpList()) << "the timer goes on while the tour shows";
    EXPECT_TRUE(titles().isEmpty());

    mainWindow.tourShowing = false;
    EXPECT_TRUE(manager->askFirstDownloadHelpList());
    ASSERT_EQ(titles(), QStringList{QStringLiteral("Download help project")});
    const UserNotification offer = center->deliveredNotifications().first();
    EXPECT_EQ(offer.actionButtonTitle, QStringLiteral("Download"));
    EXPECT_EQ(offer.informativeText,
              QStringLiteral("This project will teach you some of the basic features. Do you want to download it now?"));
    // The flag is kept in the defaults, which is why the offer holds for the installation and not
    // just for one run.
    EXPECT_TRUE(defaults->boolValue(QXNotificationManager::kAskedDownloadHelpListKey));

    center->removeAllDeliveredNotifications();
    EXPECT_TRUE(manager->askFirstDownloadHelpList()) << "asked before: the timer stops";
    EXPECT_TRUE(titles().isEmpty()) << "once per installation";
}

} // namespace
