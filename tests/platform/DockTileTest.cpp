// The badge goes out as the launcher entry's count on the session bus.
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include "platform/DockTile.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QList>

#include <gtest/gtest.h>

namespace {

// Keeps each message whole, because the test checks path and arguments as well as the number of
// messages. QDBusConnection::connect takes its slot as a SLOT() string, which needs Q_OBJECT and
// so the moc file included at the end.
class LauncherEntryListener : public QObject
{
    Q_OBJECT
public:
    QList<QDBusMessage> updates;

public Q_SLOTS:
    void update(const QDBusMessage& message) { updates.append(message); }
};

TEST(DockTileTest, TheBadgeIsAnnouncedAsTheLauncherEntrysCountAndAnEmptyOneHidesIt)
{
    testsupport::PrivateSessionBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no message bus can be started here";
    QDBusConnection listening = bus.connect(QStringLiteral("listener"));
    LauncherEntryListener listener;
    // An empty service and path match any sender and any object, so the path is checked on the
    // message itself below.
    ASSERT_TRUE(listening.connect(QString(), QString(), DockTile::kLauncherEntryInterface, QStringLiteral("Update"),
                                  &listener, SLOT(update(QDBusMessage))));
    DockTile badge(bus.connect(QStringLiteral("program")));

    badge.setBadgeLabel(QStringLiteral("120"));
    badge.setBadgeLabel(QStringLiteral("120"));
    badge.setBadgeLabel(QString());
    ASSERT_TRUE(testsupport::waitUntil([&] { return listener.updates.size() >= 2; }));
    // The wait above ends at the second message; these further 100 ms give a wrongly sent third
    // one time to arrive before the exact count.
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    ASSERT_EQ(listener.updates.size(), 2); // the same label twice is announced once

    const QDBusMessage& shown = listener.updates.first();
    EXPECT_EQ(shown.path(), DockTile::kLauncherEntryPath);
    EXPECT_TRUE(shown.arguments().at(0).toString().startsWith(QStringLiteral("application://")));
    // The map arrives as an undecoded QDBusArgument, which qdbus_cast turns into a QVariantMap.
    const QVariantMap properties = qdbus_cast<QVariantMap>(shown.arguments().at(1));
    EXPECT_EQ(properties.value(QStringLiteral("count")).toLongLong(), 120);
    EXPECT_TRUE(properties.value(QStringLiteral("count-visible")).toBool());
    const QVariantMap hidden = qdbus_cast<QVariantMap>(listener.updates.last().arguments().at(1));
    EXPECT_FALSE(hidden.value(QStringLiteral("count-visible")).toBool());
}

} // namespace

#include "DockTileTest.moc"
