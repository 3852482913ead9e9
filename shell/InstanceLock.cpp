#include "shell/InstanceLock.h"

#include "shell/InstanceClient.h"
#include "shell/ProcessIdentity.h"

#include "platform/PrivateFolder.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

InstanceLock::InstanceLock(const QString& folder, const QString& programFileName)
    : m_folder(folder), m_programFileName(programFileName), m_lock(folder + QStringLiteral("/instance.lock"))
{
    // The running copy holds the lock for as long as it runs: only a holder that is gone (or a
    // process that is not this program) makes the lock stale.
    m_lock.setStaleLockTime(0);
}

QString InstanceLock::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/quexel");
}

std::optional<OtherCopy> InstanceLock::findOtherCopy()
{
    if (m_lock.isLocked())
        return std::nullopt;
    if (!PrivateFolder::make(m_folder)) {
        qWarning().noquote() << QStringLiteral("Cannot make the folder %1; starting without the instance lock").arg(m_folder);
        return std::nullopt;
    }
    // A copy that was ended keeps its lock until the system has torn it down, which can take
    // seconds once its program can no longer be read. That copy runs no longer, and a forced quit
    // would refuse a process it cannot tell apart: its lock is waited for instead of asked about.
    const QDeadlineTimer tearDown(kTearDownWait);
    for (;;) {
        if (m_lock.tryLock(0))
            return std::nullopt;
        qint64 pid = 0;
        QString hostName;
        QString application;
        if (m_lock.error() != QLockFile::LockFailedError || !m_lock.getLockInfo(&pid, &hostName, &application)) {
            qWarning() << "The instance lock cannot be read; starting without it";
            return std::nullopt;
        }
        if (!ProcessIdentity::isBeingTornDown(pid) || tearDown.hasExpired())
            return OtherCopy{pid};
        QThread::msleep(static_cast<unsigned long>(kTearDownPoll.count()));
    }
}

bool InstanceLock::requestQuit(const OtherCopy&)
{
    const std::optional<QString> answer = InstanceClient::send(socketPath(), QStringLiteral("quit"));
    return answer && *answer == QLatin1String("ok");
}

bool InstanceLock::forceQuit(const OtherCopy& copy)
{
    if (!ProcessIdentity::isProgramOfCurrentUser(copy.pid, m_programFileName)) {
        qWarning().noquote() << QStringLiteral("Process %1 is not %2 of this user; it is left alone")
                                    .arg(copy.pid)
                                    .arg(m_programFileName);
        return false;
    }
    return ::kill(pid_t(copy.pid), SIGKILL) == 0;
}

bool InstanceLock::handOver(const QString& command, const QString& argument)
{
    const std::optional<QString> answer = InstanceClient::send(socketPath(), command, argument);
    return answer && *answer == QLatin1String("ok");
}
