#include "shell/UrlSchemeRegistrar.h"

#include "shell/DesktopEntry.h"
#include "shell/HandOver.h"

#include "platform/PrivateFolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <functional>

namespace {

constexpr int kWriteFailed = -1;

// The project files' type for the shared MIME database (freedesktop.org shared-mime-info).
const QByteArray kProjectFileType = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-qxgrid">
    <comment>Quexel project file</comment>
    <glob pattern="*.qxgrid"/>
  </mime-type>
</mime-info>
)";

QStringList handledTypes()
{
    return {QLatin1String(UrlSchemeRegistrar::kMimeType), QLatin1String(UrlSchemeRegistrar::kProjectFileMimeType)};
}

// The desktop's tools are scripts and indexers that take from a tenth of a second to several: they run
// beside the start instead of holding up the first window, and `failed` hears a failure when they end
// (-1 when the tool could not be started or crashed).
void runTool(const QString& program, const QStringList& arguments, QObject* owner, std::function<void(int)> failed)
{
    auto* process = new QProcess(owner);
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit)
            failed(-1);
        else if (code != 0)
            failed(code);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        failed(-1);
        process->deleteLater();
    });
    // A tool still running when its owner goes is ended with it, which is no failure to report.
    QObject::connect(owner, &QObject::destroyed, process, [process] { process->disconnect(); });
    process->start(program, arguments);
}

// Whether the user's list of default applications already names `desktopFile` first for every type in
// `types`, as the desktop's tool or this program left it.
bool listNamesDefault(const QString& listPath, const QStringList& types, const QString& desktopFile)
{
    QFile list(listPath);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QSet<QString> named;
    bool inDefaults = false;
    const QStringList lines = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inDefaults = line == QStringLiteral("[Default Applications]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inDefaults || equals < 0)
            continue;
        const QString type = line.left(equals).trimmed();
        const QString first = line.mid(equals + 1).section(QLatin1Char(';'), 0, 0).trimmed();
        if (first == desktopFile)
            named.insert(type);
        else
            named.remove(type);
    }
    return std::all_of(types.begin(), types.end(), [&named](const QString& type) { return named.contains(type); });
}

} // namespace

UrlSchemeRegistrar::UrlSchemeRegistrar(const QString& applicationsFolder, const QString& configFolder,
                                       const QString& dataFolder, const QString& programPath)
    : m_applicationsFolder(applicationsFolder), m_configFolder(configFolder), m_dataFolder(dataFolder),
      m_programPath(programPath)
{
}

UrlSchemeRegistrar UrlSchemeRegistrar::forCurrentUser()
{
    return UrlSchemeRegistrar(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation),
                              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                              QCoreApplication::applicationFilePath());
}

int UrlSchemeRegistrar::registerDefaultHandler(QObject* owner, std::function<void(int)> reportFailure) const
{
    const QString entryPath = m_applicationsFolder + QLatin1Char('/') + QLatin1String(kDesktopFileName);
    const DesktopEntry::Actions actions{
        {QLatin1String(kAddToInboxAction),
         {{QStringLiteral("Name"), QStringLiteral("Add Copied Text to Inbox")},
          {QStringLiteral("Exec"), DesktopEntry::execLine({m_programPath, QLatin1String(HandOver::kAddToInboxOption)})}}}};
    const bool written = PrivateFolder::make(m_applicationsFolder)
                         && DesktopEntry::write(entryPath,
                                                {{QStringLiteral("Type"), QStringLiteral("Application")},
                                                 {QStringLiteral("Name"), QStringLiteral("Quexel")},
                                                 {QStringLiteral("Exec"), DesktopEntry::execLine({m_programPath}, QStringLiteral("%U"))},
                                                 {QStringLiteral("Terminal"), QStringLiteral("false")},
                                                 {QStringLiteral("Categories"), QStringLiteral("Office;ProjectManagement;")},
                                                 {QStringLiteral("MimeType"), handledTypes().join(QLatin1Char(';')) + QLatin1Char(';')},
                                                 {QStringLiteral("Actions"), QLatin1String(kAddToInboxAction) + QLatin1Char(';')}},
                                                actions);
    if (!written || !writeProjectFileType(owner))
        return kWriteFailed;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return writeMimeAppsList() ? 0 : kWriteFailed;
    if (!listNamesDefault(m_configFolder + QStringLiteral("/mimeapps.list"), handledTypes(), QLatin1String(kDesktopFileName)))
        runTool(xdgMime, QStringList{QStringLiteral("default"), QLatin1String(kDesktopFileName)} + handledTypes(), owner,
                reportFailure);
    return 0;
}

// The type goes into the user's MIME database; the database's index is brought up to date where
// the desktop's tool for that is installed (desktops also rebuild it themselves).
bool UrlSchemeRegistrar::writeProjectFileType(QObject* owner) const
{
    const QString database = m_dataFolder + QStringLiteral("/mime");
    const QString packages = database + QStringLiteral("/packages");
    const QString path = packages + QStringLiteral("/quexel.xml");
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == kProjectFileType)
        return true;
    existing.close();
    if (!QDir().mkpath(packages))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(kProjectFileType);
    if (!file.commit())
        return false;
    const QString update = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (!update.isEmpty())
        runTool(update, {database}, owner, [database](int) {
            qWarning().noquote() << QStringLiteral("The MIME database in %1 could not be updated").arg(database);
        });
    return true;
}

// Sets "<type>=quexel.desktop" for both types in the "[Default Applications]" group and keeps every
// other line of the file as it was.
bool UrlSchemeRegistrar::writeMimeAppsList() const
{
    const QString path = m_configFolder + QStringLiteral("/mimeapps.list");
    QStringList lines;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly | QIODevice::Text))
        lines = QString::fromUtf8(existing.readAll()).split(QLatin1Char('\n'));
    existing.close();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    qsizetype group = lines.indexOf(QStringLiteral("[Default Applications]"));
    if (group < 0) {
        lines.append(QStringLiteral("[Default Applications]"));
        group = lines.size() - 1;
    }
    for (const QString& type : handledTypes()) {
        const QString setting = type + QLatin1Char('=') + QLatin1String(kDesktopFileName);
        qsizetype insertAt = group + 1;
        bool replaced = false;
        for (qsizetype i = group + 1; i < lines.size() && !lines.at(i).startsWith(QLatin1Char('[')); ++i) {
            if (lines.at(i).startsWith(type + QLatin1Char('='))) {
                lines[i] = setting;
                replaced = true;
            }
            if (!lines.at(i).trimmed().isEmpty())
                insertAt = i + 1;
        }
        if (!replaced)
            lines.insert(insertAt, setting);
    }

    if (!PrivateFolder::make(m_configFolder))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return file.commit();
}
