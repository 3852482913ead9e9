/*
 * Answers questions about a process id from its /proc entry; both checks rest on the name that
 * programFileName takes from the exe link.
 */
#include "shell/ProcessIdentity.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

QString ProcessIdentity::programFileName(qint64 pid)
{
    if (pid <= 0)
        return {};
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // A program file replaced while it runs (a new build, an update) still names this program.
    const QLatin1String deleted(" (deleted)");
    // "/opt/app (deleted)" becomes "/opt/app", which yields "app".
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}

bool ProcessIdentity::isProgramOfCurrentUser(qint64 pid, const QString& programFileName)
{
    struct stat info {};
    if (pid <= 0 || ::stat(QStringLiteral("/proc/%1").arg(pid).toLocal8Bit().constData(), &info) != 0)
        return false;
    return info.st_uid == ::getuid() && ProcessIdentity::programFileName(pid) == programFileName;
}

bool ProcessIdentity::isBeingTornDown(qint64 pid)
{
    // Signal 0 delivers nothing and only tests the pid, so a process this user may not signal
    // gives false.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0 && programFileName(pid).isEmpty();
}
