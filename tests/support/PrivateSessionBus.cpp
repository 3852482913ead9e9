/*
 * Starts a dbus-daemon of its own for a test and hands out connections to it. The constructor
 * writes a configuration into a temporary folder, launches the daemon on it and keeps the address
 * the daemon prints. A step that fails ends the constructor early with the address still empty,
 * which is what isRunning reports.
 */
#include "support/PrivateSessionBus.h"

#include <QFile>

#include <csignal>
#include <sys/prctl.h>

namespace testsupport {

namespace {

const char* const kConfiguration = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateSessionBus::PrivateSessionBus() : m_folder(QStringLiteral("/tmp/qxbus-XXXXXX"))
{
    if (!m_folder.isValid())
        return;
    const QString configuration = m_folder.filePath(QStringLiteral("bus.conf"));
    QFile file(configuration);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The %1 of the listen element becomes the temporary folder, so the daemon makes its socket in
    // there and two buses never share one.
    file.write(QString::fromUtf8(kConfiguration).arg(m_folder.path()).toUtf8());
    file.close();
    // The bus ends with the test process, also when the test crashes.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + configuration, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted(5000))
        return;
    // The address comes as one line on standard output. Each pass waits up to five seconds for
    // more, and a wait that brings nothing, as when the daemon has exited, ends the loop.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
}

QDBusConnection PrivateSessionBus::connect(const QString& connectionName)
{
    // Qt keeps a named connection open until it is told to drop it, so the destructor needs this
    // list.
    m_connections.append(connectionName);
    return QDBusConnection::connectToBus(m_address, connectionName);
}

} // namespace testsupport
