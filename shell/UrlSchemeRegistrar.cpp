#include "shell/UrlSchemeRegistrar.h"

#include "shell/DesktopEntry.h"

#include "platform/PrivateFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
constexpr int kWriteFailed = -1;
}

UrlSchemeRegistrar::UrlSchemeRegistrar(const QString& applicationsFolder, const QString& configFolder,
                                       const QString& programPath)
    : m_applicationsFolder(applicationsFolder), m_configFolder(configFolder), m_programPath(programPath)
{
}

UrlSchemeRegistrar UrlSchemeRegistrar::forCurrentUser()
{
    return UrlSchemeRegistrar(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation),
                              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                              QCoreApplication::applicationFilePath());
}

int UrlSchemeRegistrar::registerDefaultHandler() const
{
    const QString entryPath = m_applicationsFolder + QLatin1Char('/') + QLatin1String(kDesktopFileName);
    const bool written = PrivateFolder::make(m_applicationsFolder)
                         && DesktopEntry::write(entryPath,
                                                {{QStringLiteral("Type"), QStringLiteral("Application")},
                                                 {QStringLiteral("Name"), QStringLiteral("Quexel")},
                                                 {QStringLiteral("Exec"), DesktopEntry::execLine({m_programPath}, QStringLiteral("%u"))},
                                                 {QStringLiteral("Terminal"), QStringLiteral("false")},
                                                 {QStringLiteral("Categories"), QStringLiteral("Office;ProjectManagement;")},
                                                 {QStringLiteral("MimeType"), QLatin1String(kMimeType) + QLatin1Char(';')}});
    if (!written)
        return kWriteFailed;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return writeMimeAppsList() ? 0 : kWriteFailed;
    return QProcess::execute(xdgMime, {QStringLiteral("default"), QLatin1String(kDesktopFileName), QLatin1String(kMimeType)});
}

// Sets "x-scheme-handler/quexel=quexel.desktop" in the "[Default Applications]" group and keeps
// every other line of the file as it was.
bool UrlSchemeRegistrar::writeMimeAppsList() const
{
    const QString path = m_configFolder + QStringLiteral("/mimeapps.list");
    const QString setting = QLatin1String(kMimeType) + QLatin1Char('=') + QLatin1String(kDesktopFileName);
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
    qsizetype insertAt = group + 1;
    bool replaced = false;
    for (qsizetype i = group + 1; i < lines.size() && !lines.at(i).startsWith(QLatin1Char('[')); ++i) {
        if (lines.at(i).startsWith(QLatin1String(kMimeType) + QLatin1Char('='))) {
            lines[i] = setting;
            replaced = true;
        }
        if (!lines.at(i).trimmed().isEmpty())
            insertAt = i + 1;
    }
    if (!replaced)
        lines.insert(insertAt, setting);

    if (!PrivateFolder::make(m_configFolder))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return file.commit();
}
