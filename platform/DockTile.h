#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// The program's badge: a short text (a count) that tells the user something waits for them. On
// this desktop it goes out as the launcher entry's count over the session bus
// (com.canonical.Unity.LauncherEntry, heard by docks and panels that show counts; harmless where
// nobody listens), and the status-area item shows it in its tooltip.
class DockTile : public QObject
{
    Q_OBJECT
public:
    static const QString kLauncherEntryInterface; // "com.canonical.Unity.LauncherEntry"
    static const QString kLauncherEntryPath;      // "/com/canonical/unity/launcherentry/quexel"

    // Announces on the session bus unless given another connection.
    explicit DockTile(QObject* parent = nullptr);
    explicit DockTile(const QDBusConnection& bus, QObject* parent = nullptr);
    // The program's one badge.
    static DockTile& sharedInstance();

    // An empty text removes the badge.
    void setBadgeLabel(const QString& label);
    QString badgeLabel() const { return m_label; }

Q_SIGNALS:
    void badgeLabelChanged(const QString& label);

private:
    void announce() const;

    QDBusConnection m_bus;
    QString m_label;
};
