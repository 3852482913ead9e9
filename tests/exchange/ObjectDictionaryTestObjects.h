/*
 * Provides three QObject classes whose property tables cover what the dictionary code must tell
 * apart: a base, a subclass that redeclares a base property, and a class outside that line. The
 * tests read the tables through the meta-object, so the header has to be run through Qt's moc.
 */
#pragma once

#include <QObject>
#include <QString>

// Small classes with declared properties for the object-dictionary tests.
class DictionaryBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(int count READ count WRITE setCount)
    Q_PROPERTY(QObject* owner READ owner WRITE setOwner)
public:
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    int count() const { return m_count; }
    void setCount(int count) { m_count = count; }
    QObject* owner() const { return m_owner; }
    void setOwner(QObject* owner) { m_owner = owner; }

private:
    QString m_title;
    int m_count = 0;
    // A plain reference without ownership; a test may even point an object at itself.
    QObject* m_owner = nullptr;
};

// Declares "count" again with another type: the base class's type text wins.
class DictionaryDerived : public DictionaryBase
{
    Q_OBJECT
    Q_PROPERTY(double count READ derivedCount)
    Q_PROPERTY(bool flag READ flag WRITE setFlag)
public:
    // Not a whole number, so it cannot be mistaken for the base's int.
    double derivedCount() const { return 0.5; }
    bool flag() const { return m_flag; }
    void setFlag(bool flag) { m_flag = flag; }

private:
    bool m_flag = false;
};

// Shares the property name "title" with DictionaryBase but no ancestor below QObject, which
// exposes a copy that goes by names alone.
class DictionaryUnrelated : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
public:
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

private:
    QString m_title;
};
