/*
 * Keeps the badge text and, whenever it changes, broadcasts it as a launcher count on the bus
 * before emitting badgeLabelChanged.
 */
#include "platform/DockTile.h"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

const QString DockTile::kLauncherEntryInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString DockTile::kLauncherEntryPath = QStringLiteral("/com/canonical/unity/launcherentry/quexel");

DockTile::DockTile(QObject* parent) : DockTile(QDBusConnection::sessionBus(), parent) {}

DockTile::DockTile(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

DockTile& DockTile::sharedInstance()
{
    // Created at the first call and never deleted, so no destructor runs during program exit.
    static DockTile* shared = new DockTile;
    return *shared;
}

void DockTile::setBadgeLabel(const QString& label)
{
    // Setting the same text again neither sends nor emits anything.
    if (label == m_label)
        return;
    m_label = label;
    announce();
    Q_EMIT badgeLabelChanged(label);
}

void DockTile::announce() const
{
    if (!m_bus.isConnected())
        return;
    // The launcher entry carries numbers only; a text that is not one shows as no count.
    bool isNumber = false;
    // "12" gives a visible count of 12. An empty text or "new" fails to parse and gives a hidden
    // 0, and "-3" is sent but hidden, as only counts above 0 are visible.
    const qint64 count = m_label.toLongLong(&isNumber);
    const QString desktopFile = QGuiApplication::desktopFileName().isEmpty() ? QStringLiteral("quexel")
                                                                              : QGuiApplication::desktopFileName();
    QDBusMessage update = QDBusMessage::createSignal(kLauncherEntryPath, kLauncherEntryInterface, QStringLiteral("Update"));
    // The desktop file name tells the listeners which launcher the count belongs to.
    update << QStringLiteral("application://%1.desktop").arg(desktopFile)
           << QVariantMap{{QStringLiteral("count"), isNumber ? count : qint64(0)},
                          {QStringLiteral("count-visible"), isNumber && count > 0}};
    m_bus.send(update);
}
