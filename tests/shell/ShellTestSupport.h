#pragma once

#include <QList>
#include <QProcess>
#include <QString>

#include <optional>
#include <sqlite3.h>

namespace shelltest {

// A raw SQLite connection for writing and reading stores in tests.
class Sqlite
{
public:
    explicit Sqlite(const QString& path, bool wal = true);
    ~Sqlite();
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    bool exec(const QString& sql);
    // The first column of the first row, as text (empty when there is none or on error).
    QString text(const QString& sql);

private:
    sqlite3* m_db = nullptr;
};

// Makes an SQLite store holding one table "marker" with the given value.
bool makeStore(const QString& path, const QString& marker);
QString markerOf(const QString& path);

// The real program, started with a private home, data, config, cache and runtime folder.
class ProgramRun
{
public:
    explicit ProgramRun(const QString& home);
    ~ProgramRun();

    QProcessEnvironment environment() const;
    void setEnvironment(const QString& name, const QString& value) { m_extra.insert(name, value); }
    bool start(const QStringList& arguments = {});
    // Waits until the program answers on its instance socket and has opened its store.
    bool waitUntilReady(int timeoutMs = 15000);
    std::optional<QString> request(const QString& command, const QString& argument = {}, int timeoutMs = 3000) const;
    // The value of one field of the "state" answer.
    QString state(const QString& field) const;
    bool waitForExit(int timeoutMs = 10000);

    QString home() const { return m_home; }
    QString runtimeFolder() const { return m_home + QStringLiteral("/run"); }
    QString lockFolder() const { return runtimeFolder() + QStringLiteral("/quexel"); }
    QString dataFolder() const { return m_home + QStringLiteral("/data/Vornhalt/Quexel"); }
    QProcess& process() { return m_process; }

private:
    QString m_home;
    QProcessEnvironment m_extra;
    QProcess m_process;
};

} // namespace shelltest
