#pragma once

#include <QObject>
#include <QSettings>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// The user's settings: values written by the program win over registered defaults, which are
// never written to disk. Every change is announced with the old and the new value, so several
// views can follow one setting.
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    // The program's defaults, stored in the user's configuration folder.
    static UserDefaults& standardUserDefaults();

    // Defaults kept in the given file (tests and tools).
    explicit UserDefaults(const QString& fileName, QObject* parent = nullptr);
    ~UserDefaults() override;

    void registerDefaults(const QVariantMap& defaults);
    QVariantMap registeredDefaults() const { return m_registered; }

    QVariant value(const QString& key) const;
    bool contains(const QString& key) const; // written or registered
    bool boolValue(const QString& key) const { return value(key).toBool(); }
    qint64 integerValue(const QString& key) const { return value(key).toLongLong(); }
    double doubleValue(const QString& key) const { return value(key).toDouble(); }
    QString stringValue(const QString& key) const { return value(key).toString(); }

    // The keys of the values written (registered defaults are not among them).
    QStringList keys() const;

    void setValue(const QString& key, const QVariant& value);
    void removeValue(const QString& key);
    // Writes every change to disk now.
    void synchronize();

    // Changes are written to disk on their own a turn of the event loop after they were made.
    // While held they stay in memory until releaseWrites() or synchronize(): the start writes its
    // settings once, after the window's first paint, instead of flushing each one before it.
    void holdWrites();
    void releaseWrites();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void valueChanged(const QString& key, const QVariant& oldValue, const QVariant& newValue);

private:
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
    bool m_writesHeld = false;
};
