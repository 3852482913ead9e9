/*
 * Registers the program with the desktop in three steps that build on each other: the desktop
 * entry, the MIME type of project files, then the default handler for both types. The files come
 * first because the last step refers to the entry by name. A failed file write ends the
 * registration with a status, while the outside tools are merely started, so their own results are
 * never seen. Files that already hold the right content are left alone where the code compares
 * them first.
 */
#include "shell/UrlSchemeRegistrar.h"

#include "shell/DesktopEntry.h"
#include "shell/HandOver.h"

#include "platform/PrivateFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Both are negative, so neither can be mistaken for the 0 of success.
constexpr int kWriteFailed = -1;
constexpr int kToolDidNotStart = -2;

// The project files' type for the shared MIME database (freedesktop.org shared-mime-info).
const QByteArray kProjectFileType = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-qxgrid">
    <comment>Quexel project file</comment>
    <glob pattern="*.qxgrid"/>
  </mime-type>
</mime-info>
)";

// The desktop entry, the xdg-mime call and mimeapps.list all take their types from here, so the
// three always name the same ones.
QStringList handledTypes()
{
    return {QLatin1String(UrlSchemeRegistrar::kMimeType), QLatin1String(UrlSchemeRegistrar::kProjectFileMimeType)};
}

} // namespace

UrlSchemeRegistrar::UrlSchemeRegistrar(const QString& applicationsFolder, const QString& configFolder,
                                       const QString& dataFolder, const QString& programPath)
    : m_applicationsFolder(applicationsFolder), m_configFolder(configFolder), m_dataFolder(dataFolder),
      m_programPath(programPath)
{
}

// A result of 0 means that the files are in place and, where xdg-mime exists, that it was started;
// it does not tell whether xdg-mime succeeded.
int UrlSchemeRegistrar::registerDefaultHandler() const
{
    const QString entryPath = m_applicationsFolder + QLatin1Char('/') + QLatin1String(kDesktopFileName);
    const DesktopEntry::Actions actions{
        {QLatin1String(kAddToInboxAction),
         {{QStringLiteral("Name"), QStringLiteral("Add Copied Text to Inbox")},
          {QStringLiteral("Exec"), DesktopEntry::execLine({m_programPath, QLatin1String(HandOver::kAddToInboxOption)})}}}};
    // The && keeps the entry from being written when its folder cannot be made. The MimeType value
    // ends in a semicolon like the other lists: "x-scheme-handler/quexel;application/x-qxgrid;".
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
    if (!written || !writeProjectFileType())
        return kWriteFailed;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Without the tool the defaults are written directly, and this time the outcome is known
    // before returning.
    if (xdgMime.isEmpty())
        return writeMimeAppsList() ? 0 : kWriteFailed;
    // One call covers both types: "xdg-mime default quexel.desktop" followed by each type.
    return startInTheBackground(xdgMime, QStringList{QStringLiteral("default"), QLatin1String(kDesktopFileName)}
                                             + handledTypes())
               ? 0
               : kToolDidNotStart;
}

// The desktop's tools are shell scripts that start a dozen programs and take a good part of a second;
// the start of the window does not wait for them, nor does anything else of the program.
bool UrlSchemeRegistrar::startInTheBackground(const QString& tool, const QStringList& arguments)
{
    // A detached process outlives this program, and true says only that it started.
    if (QProcess::startDetached(tool, arguments))
        return true;
    qWarning().noquote() << QStringLiteral("%1 could not be started").arg(tool);
    return false;
}

// The type goes into the user's MIME database; the database's index is brought up to date where
// the desktop's tool for that is installed (desktops also rebuild it themselves).
bool UrlSchemeRegistrar::writeProjectFileType() const
{
    const QString database = m_dataFolder + QStringLiteral("/mime");
    const QString packages = database + QStringLiteral("/packages");
    const QString path = packages + QStringLiteral("/quexel.xml");
    QFile existing(path);
    // An identical file ends the step here, so an ordinary start neither rewrites it nor runs the
    // index tool.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == kProjectFileType)
        return true;
    existing.close();
    if (!QDir().mkpath(packages))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(kProjectFileType);
    // QSaveFile writes to a temporary file and puts it in place on commit, which also fails if the
    // write before it did; the old file survives a failure.
    if (!file.commit())
        return false;
    const QString update = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    // The result is ignored on purpose: the type file is already in place, so a missing or
    // unstartable tool does not fail the registration.
    if (!update.isEmpty())
        startInTheBackground(update, {database});
    return true;
}

// Sets "<type>=quexel.desktop" for both types in the "[Default Applications]" group and keeps every
// other line of the file as it was.
bool UrlSchemeRegistrar::writeMimeAppsList() const
{
    const QString path = m_configFolder + QStringLiteral("/mimeapps.list");
    QByteArray before;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly | QIODevice::Text))
        before = existing.readAll();
    QStringList lines = QString::fromUtf8(before).split(QLatin1Char('\n'));
    existing.close();
    // Trailing blank lines go, so new settings follow the last real line and the text ends in
    // exactly one newline. A missing or empty file leaves no lines at all here.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    qsizetype group = lines.indexOf(QStringLiteral("[Default Applications]"));
    // A new group goes at the end, where no other group's lines can fall under it.
    if (group < 0) {
        lines.append(QStringLiteral("[Default Applications]"));
        group = lines.size() - 1;
    }
    for (const QString& type : handledTypes()) {
        const QString setting = type + QLatin1Char('=') + QLatin1String(kDesktopFileName);
        // Points just past the last non-blank line of the group. With the header at 0, a setting
        // at 1, a blank at 2 and the next group at 3, it ends as 2, so the new line lands before
        // the blank.
        qsizetype insertAt = group + 1;
        bool replaced = false;
        // The scan stops at the next group header, so the same type under another group, such as
        // added associations, is not touched.
        for (qsizetype i = group + 1; i < lines.size() && !lines.at(i).startsWith(QLatin1Char('[')); ++i) {
            // The "=" is part of the match, so a longer type name that merely begins the same is
            // not taken for this one. Every duplicate in the group is replaced too.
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

    // Written only when it changes: every start registers the program again.
    const QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (text == before)
        return true;
    if (!PrivateFolder::make(m_configFolder))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(text);
    // Success is reported only once the new file has taken the old one's place.
    return file.commit();
}
