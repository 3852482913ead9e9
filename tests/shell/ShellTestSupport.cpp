#include "tests/shell/ShellTestSupport.h"

#include "shell/InstanceClient.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <sys/stat.h>

namespace shelltest {

Sqlite::Sqlite(const QString& path, bool wal)
{
    sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (wal)
        exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"));
}

Sqlite::~Sqlite()
{
    sqlite3_close_v2(m_db);
}

bool Sqlite::exec(const QString& sql)
{
    return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString Sqlite::text(const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    QString value;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return value;
}

bool makeStore(const QString& path, const QString& marker)
{
    Sqlite db(path, false);
    return db.exec(QStringLiteral("CREATE TABLE marker (value TEXT); INSERT INTO marker VALUES ('%1');").arg(marker));
}

QString markerOf(const QString& path)
{
    if (!QFile::exists(path))
        return {};
    Sqlite db(path, false);
    return db.text(QStringLiteral("SELECT value FROM marker"));
}

ProgramRun::ProgramRun(const QString& home) : m_home(home)
{
    QDir().mkpath(runtimeFolder());
    ::chmod(QFile::encodeName(runtimeFolder()).constData(), 0700);
    m_process.setProgram(QStringLiteral(QUEXEL_PROGRAM));
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ProgramRun::~ProgramRun()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QProcessEnvironment ProgramRun::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUEXEL_TEST_CONTROL"), QStringLiteral("1"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(m_extra);
    return environment;
}

bool ProgramRun::start(const QStringList& arguments)
{
    m_process.setProcessEnvironment(environment());
    m_process.setArguments(arguments);
    m_process.start();
    return m_process.waitForStarted(5000);
}

std::optional<QString> ProgramRun::request(const QString& command, const QString& argument, int timeoutMs) const
{
    return InstanceClient::send(lockFolder() + QStringLiteral("/instance.socket"), command, argument, timeoutMs);
}

QString ProgramRun::state(const QString& field) const
{
    const std::optional<QString> answer = request(QStringLiteral("state"));
    if (!answer)
        return {};
    for (const QString& part : answer->split(QLatin1Char(' '))) {
        if (part.startsWith(field + QLatin1Char('=')))
            return QUrl::fromPercentEncoding(part.mid(field.size() + 1).toUtf8());
    }
    return {};
}

bool ProgramRun::waitUntilReady(int timeoutMs)
{
    return testsupport::waitUntil([this] { return state(QStringLiteral("initialized")) == QLatin1String("1"); },
                                  std::chrono::milliseconds(timeoutMs));
}

bool ProgramRun::waitForExit(int timeoutMs)
{
    return testsupport::waitUntil([this] { return m_process.state() == QProcess::NotRunning; },
                                  std::chrono::milliseconds(timeoutMs));
}

} // namespace shelltest
