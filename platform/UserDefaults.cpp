/*
 * Keeps settings in an INI file above a layer of registered defaults held in memory. Lookups try
 * the file first, and changes emit valueChanged() only when the value a reader sees differs.
 * Between holdWrites() and releaseWrites() an event filter holds back the automatic saving.
 */
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QStandardPaths>

#include <utility>

UserDefaults& UserDefaults::standardUserDefaults()
{
    // Made once and owned by the application object, which must exist before the first call.
    static UserDefaults* shared = [] {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QDir().mkpath(folder);
        return new UserDefaults(folder + QStringLiteral("/defaults.ini"), qApp);
    }();
    return *shared;
}

UserDefaults::UserDefaults(const QString& fileName, QObject* parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant UserDefaults::value(const QString& key) const
{
    const QVariant stored = m_settings->value(key);
    return stored.isValid() ? stored : m_registered.value(key);
}

bool UserDefaults::contains(const QString& key) const
{
    return m_settings->contains(key) || m_registered.contains(key);
}

QStringList UserDefaults::keys() const
{
    // Stored keys only; contains() also counts registered ones.
    return m_settings->allKeys();
}

void UserDefaults::setValue(const QString& key, const QVariant& newValue)
{
    if (!newValue.isValid()) {
        removeValue(key);
        return;
    }
    const QVariant oldValue = value(key);
    // Stored even when equal to the registered default, so that a default registered later does
    // not change it.
    m_settings->setValue(key, newValue);
    if (oldValue != newValue)
        Q_EMIT valueChanged(key, oldValue, newValue);
}

void UserDefaults::removeValue(const QString& key)
{
    if (!m_settings->contains(key))
        return;
    const QVariant oldValue = value(key);
    m_settings->remove(key);
    // The default shows through again: removing a stored 5 above a default of 3 reports 5 to 3,
    // above a default of 5 nothing.
    const QVariant newValue = value(key);
    if (oldValue != newValue)
        Q_EMIT valueChanged(key, oldValue, newValue);
}

void UserDefaults::synchronize()
{
    m_settings->sync();
}

void UserDefaults::holdWrites()
{
    // Holds do not nest: one release ends them all.
    if (std::exchange(m_writesHeld, true))
        return;
    m_settings->installEventFilter(this);
}

void UserDefaults::releaseWrites()
{
    if (!std::exchange(m_writesHeld, false))
        return;
    m_settings->removeEventFilter(this);
    // A swallowed update request is not sent again, so the held changes are written here.
    m_settings->sync();
}

// The settings object writes its changes when it receives its update request.
bool UserDefaults::eventFilter(QObject* watched, QEvent* event)
{
    return m_writesHeld && watched == m_settings.get() && event->type() == QEvent::UpdateRequest;
}
