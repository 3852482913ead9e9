/*
 * Runs the desktop notification center against a fake notification service on a bus and checks
 * both directions: what the service is asked to show or close, and what its clicks and closings do
 * to the center. The service answers later than the call, so tests wait for a condition before
 * they look at results. The center's list is also kept in defaults, from which a new center takes
 * it up. A signal spy belongs to one center object and has to be made again after the center is
 * replaced.
 */
#include "CollaborationFixture.h"

#include <QSignalSpy>

#include <algorithm>

namespace {

class DesktopNotificationCenterTest : public CollaborationFixture
{
protected:
    UserNotification notification(const QString& title, const QVariantMap& userInfo = {})
    {
        UserNotification made;
        made.title = title;
        made.userInfo = userInfo;
        return made;
    }

    // Delivered, and answered by the service with its id.
    quint64 shownNotification(const QString& title, const QVariantMap& userInfo = {})
    {
        // One count serves for both the service's list and the stored list, so the two must be
        // equally long before the call. A test that let them differ, for instance by an expired
        // notification, would wait here in vain.
        const int before = int(service->shown().size());
        const quint64 identifier = center->deliverNotification(notification(title, userInfo));
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return service->shown().size() == before + 1
                && defaults->value(DesktopNotificationCenter::kDeliveredListKey).toList().size() == before + 1;
        }));
        return identifier;
    }

    // Finds the first notification with this summary, so titles have to be unique within a test. 0
    // means that none was found; the stored list also uses 0 for an entry without an id from the
    // service.
    uint serviceID(const QString& title) const
    {
        for (const auto& shown : service->shown())
            if (shown.summary == title)
                return shown.id;
        return 0;
    }
};

TEST_F(DesktopNotificationCenterTest, ShowsItsTextsAsPlainTextWithButtonsPictureAndSound)
{
    UserNotification comment;
    comment.title = QStringLiteral("Bob Smith: '<b>hi</b>'");
    comment.subtitle = QStringLiteral("On: Salt & <i>pepper</i>");
    comment.informativeText = QStringLiteral("Project: Home");
    comment.sound = UserNotification::Sound::Message;
    // QImage leaves new pixels uninitialised, hence the fill.
    comment.contentImage = QImage(40, 40, QImage::Format_ARGB32);
    comment.contentImage.fill(Qt::red);
    comment.actionButtonTitle = QStringLiteral("Accept");
    comment.otherButtonTitle = QStringLiteral("Close");
    center->deliverNotification(comment);
    UserNotification grouped;
    grouped.title = QStringLiteral("12 Modified Items");
    grouped.sound = UserNotification::Sound::None;
    center->deliverNotification(grouped);

    ASSERT_TRUE(testsupport::waitUntil([&] { return service->shown().size() == 2; }));
    const auto shown = service->shown();
    EXPECT_EQ(shown[0].applicationName, QStringLiteral("Quexel"));
    EXPECT_EQ(shown[0].summary, comment.title);
    // Subtitle and informative text are joined by a line break and escaped, because the body may
    // be read as markup; the summary above is passed on unescaped.
    EXPECT_EQ(shown[0].body, QStringLiteral("On: Salt &amp; &lt;i&gt;pepper&lt;/i&gt;\nProject: Home"));
    // Keys and labels alternate. The "default" pair, with an empty label, stands for a click on
    // the notification itself and is sent even without buttons, as the second notification shows.
    EXPECT_EQ(shown[0].actions, (QStringList{"default", "", "action", "Accept", "close", "Close"}));
    EXPECT_EQ(shown[0].hints.value(QStringLiteral("sound-name")), QStringLiteral("message-new-instant"));
    EXPECT_EQ(shown[0].imageSize, QSize(40, 40));

    EXPECT_EQ(shown[1].actions, (QStringList{"default", ""}));
    EXPECT_TRUE(shown[1].hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_FALSE(shown[1].hintKeys.contains(QStringLiteral("image-data")));
}

TEST_F(DesktopNotificationCenterTest, ClicksComeBackAndTheOtherButtonOrTheUserDismisses)
{
    QSignalSpy activated(center.get(), &UserNotificationCenter::didActivateNotification);
    shownNotification(QStringLiteral("clicked"), {{"kind", "body"}});
    shownNotification(QStringLiteral("closed"));
    shownNotification(QStringLiteral("dismissed"));
    shownNotification(QStringLiteral("expired"));

    // Both kinds of click are reported, and neither takes the notification off the list: "clicked"
    // is still expected there at the end.
    service->invokeAction(serviceID(QStringLiteral("clicked")), QStringLiteral("default"));
    service->invokeAction(serviceID(QStringLiteral("clicked")), QStringLiteral("action"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return activated.size() == 2; }));
    EXPECT_EQ(activated[0][0].value<UserNotification>().userInfo.value(QStringLiteral("kind")), QStringLiteral("body"));

    service->invokeAction(serviceID(QStringLiteral("closed")), QStringLiteral("close"));
    // Reason 2 is a dismissal by the user and takes the entry off the list; reason 1 is an expiry
    // and leaves it there, since the user may not have seen it.
    service->close(serviceID(QStringLiteral("dismissed")), 2);
    service->close(serviceID(QStringLiteral("expired")), 1);
    const auto titles = [&] {
        QStringList listed;
        for (const UserNotification& delivered : center->deliveredNotifications())
            listed.append(delivered.title);
        return listed;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return titles() == QStringList{"clicked", "expired"}; })) << titles().join(",").toStdString();
    EXPECT_EQ(activated.size(), 2);
}

TEST_F(DesktopNotificationCenterTest, WithdrawingClosesOnTheServiceAlsoBeforeItHasAnswered)
{
    // Delivered without waiting, so the center has no service id to close by yet. The entry leaves
    // the list at once, while the close call has to wait for the service's answer.
    const quint64 early = center->deliverNotification(notification(QStringLiteral("early")));
    center->removeDeliveredNotification(early);
    EXPECT_TRUE(center->deliveredNotifications().isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return service->closedByCall().size() == 1 && service->shown().isEmpty(); }))
        << "closed as soon as the service has given it an id";
    shownNotification(QStringLiteral("one"));
    shownNotification(QStringLiteral("two"));
    center->removeAllDeliveredNotifications();

    EXPECT_TRUE(center->deliveredNotifications().isEmpty());
    EXPECT_TRUE(testsupport::waitUntil([&] { return service->shown().isEmpty() && service->closedByCall().size() == 3; }));
}

TEST_F(DesktopNotificationCenterTest, WhatIsShownOutlivesTheProgramAndItsClicksReachTheNextRun)
{
    shownNotification(QStringLiteral("kept"), {{"QXNotificationManagerServerIDKey", 1001}});
    const uint kept = serviceID(QStringLiteral("kept"));
    // The old center has to go first: a plain assignment would make the new one while the old one
    // still lives, which is no restart.
    center.reset();

    center = makeCenter();
    QSignalSpy activated(center.get(), &UserNotificationCenter::didActivateNotification);
    ASSERT_EQ(center->deliveredNotifications().size(), 1);
    EXPECT_EQ(center->deliveredNotifications().first().userInfo.value("QXNotificationManagerServerIDKey").toInt(), 1001);
    // New identifiers must not collide with those taken over from the last run, or removing one
    // notification could hit another.
    const quint64 next = center->deliverNotification(notification(QStringLiteral("new")));
    EXPECT_NE(next, center->deliveredNotifications().first().identifier);

    service->invokeAction(kept, QStringLiteral("default"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return activated.size() == 1; }));
    EXPECT_EQ(activated[0][0].value<UserNotification>().title, QStringLiteral("kept"));

    // A notification service that started anew shows nothing of what the last one showed.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QVariantList stored = defaults->value(DesktopNotificationCenter::kDeliveredListKey).toList();
        return stored.size() == 2 && service->shown().size() == 2
            && std::all_of(stored.cbegin(), stored.cend(),
                           [](const QVariant& entry) { return entry.toMap().value(QStringLiteral("serviceID")).toUInt() != 0; });
    }, std::chrono::seconds(20))) << "the service never answered both notifications";
    center.reset();
    service = std::make_unique<testsupport::FakeNotificationService>(bus.address());
    center = makeCenter();
    // There is no wait here: entries whose ids the new service does not know must be gone by the
    // time the list is first asked for.
    EXPECT_TRUE(center->deliveredNotifications().isEmpty());
}

TEST_F(DesktopNotificationCenterTest, ANotificationNoServiceShowedIsNotListed)
{
    service.reset();
    // The entry is listed at once, before the outcome of the call is known, and drops out when the
    // call turns out to have reached no service.
    center->deliverNotification(notification(QStringLiteral("nobody listens")));
    EXPECT_EQ(center->deliveredNotifications().size(), 1);
    EXPECT_TRUE(testsupport::waitUntil([&] { return center->deliveredNotifications().isEmpty(); }));
}

} // namespace
