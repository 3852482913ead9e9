#include "shell/LoginItemController.h"

#include "shell/DesktopEntry.h"

#include "platform/PrivateFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString canonical(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

} // namespace

LoginItemController::LoginItemController(const QString& autostartFolder, const QString& programPath)
    : m_folder(autostartFolder), m_programPath(canonical(programPath))
{
}

QStringList LoginItemController::entries() const
{
    QStringList paths;
    const QFileInfoList files = QDir(m_folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files)
        paths.append(file.absoluteFilePath());
    return paths;
}

QString LoginItemController::programOfEntry(const QString& entryPath)
{
    DesktopEntry entry;
    if (!entry.read(entryPath) || entry.isHidden())
        return {};
    const QStringList arguments = entry.execArguments();
    if (arguments.isEmpty())
        return {};
    QString program = arguments.first();
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    return program.isEmpty() ? QString() : canonical(program);
}

QString LoginItemController::itemRefInLoginItems() const
{
    QString match;
    for (const QString& path : entries()) {
        if (programOfEntry(path) == m_programPath)
            match = path;
    }
    return match;
}

bool LoginItemController::toggleLaunchAtStartup()
{
    const bool wasOn = isLaunchAtStartup();
    if (!PrivateFolder::make(m_folder)) {
        qWarning().noquote() << QStringLiteral("The autostart folder %1 is unavailable").arg(m_folder);
        return !wasOn;
    }
    if (wasOn) {
        QFile::remove(itemRefInLoginItems());
        return !wasOn;
    }
    QString path = m_folder + QStringLiteral("/quexel.desktop");
    for (int number = 2; QFileInfo::exists(path); ++number)
        path = m_folder + QStringLiteral("/quexel-%1.desktop").arg(number);
    DesktopEntry::write(path, {{QStringLiteral("Type"), QStringLiteral("Application")},
                               {QStringLiteral("Name"), QStringLiteral("Quexel")},
                               {QStringLiteral("Exec"), DesktopEntry::execLine({m_programPath})},
                               {QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true")}});
    return !wasOn;
}

void LoginItemController::removeOthers()
{
    const QString programName = QFileInfo(m_programPath).fileName();
    for (const QString& path : entries()) {
        const QString program = programOfEntry(path);
        if (program.isEmpty())
            continue;
        if (!m_leftOneInPlace && program == m_programPath) {
            m_leftOneInPlace = true;
        } else if (QFileInfo(program).fileName() == programName) {
            qInfo().noquote() << QStringLiteral("Removing the autostart entry %1").arg(path);
            QFile::remove(path);
        }
    }
}
