/*
 * Gathers everything for the support archive first and opens the target file only afterwards. The
 * program and system versions, the filtered defaults, a scratch copy of the store and the logs are
 * added in that order. A store or log that does not exist is left out, while a store that cannot
 * be copied or read ends the export before the target is touched.
 */
#include "shell/SessionExporter.h"

#include "shell/ShellDefaults.h"
#include "shell/SqliteStoreFile.h"
#include "shell/ZipArchiveWriter.h"

#include "platform/PrivateFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QSysInfo>

namespace {

// Exclusive limit in bytes: 1 << 31 is 2147483648, so a file of 2147483647 bytes still fits. It
// bounds what readAll() loads into memory at once.
constexpr qint64 kLargestPackedFile = qint64(1) << 31;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

SessionExporter::SessionExporter(const QString& storePath, const QString& defaultsFile, const QStringList& logFiles,
                                 const QString& scratchFolder)
    : m_storePath(storePath), m_defaultsFile(defaultsFile), m_logFiles(logFiles), m_scratchFolder(scratchFolder)
{
}

bool SessionExporter::isSecretKey(const QString& key)
{
    if (key == ShellDefaults::kCurrentSessionID)
        return true;
    // Lower-casing makes the word match ignore case: "lastSessionDate" contains "session" and is
    // held back, "fontsize" contains none of the words and is exported.
    const QString lower = key.toLower();
    for (const char* word : {"session", "cookie", "password", "token", "secret", "keychain"}) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

QByteArray SessionExporter::defaultsText() const
{
    QSettings settings(m_defaultsFile, QSettings::IniFormat);
    QString text;
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        if (!isSecretKey(key))
            text += key + QStringLiteral(" = ") + settings.value(key).toString() + QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool SessionExporter::exportTo(const QString& zipPath, QString* error) const
{
    ZipArchiveWriter archive;
    archive.addFile(QStringLiteral("QXSession/about.txt"),
                    QStringLiteral("Quexel %1\n%2\n").arg(QCoreApplication::applicationVersion(), QSysInfo::prettyProductName()).toUtf8());
    archive.addFile(QStringLiteral("QXSession/defaults.txt"), defaultsText());

    if (QFileInfo::exists(m_storePath)) {
        if (!PrivateFolder::make(m_scratchFolder)) {
            setError(error, QStringLiteral("The folder %1 could not be made.").arg(m_scratchFolder));
            return false;
        }
        const QString copy = m_scratchFolder + QLatin1Char('/') + QFileInfo(m_storePath).fileName();
        // A copy left behind by an interrupted export must not mix with the new one.
        SqliteStoreFile::remove(copy);
        if (!SqliteStoreFile::copy(m_storePath, copy, error))
            return false;
        QFile file(copy);
        const bool readable = file.size() < kLargestPackedFile && file.open(QIODevice::ReadOnly);
        if (readable)
            archive.addFile(QStringLiteral("QXSession/") + QFileInfo(m_storePath).fileName(), file.readAll());
        // Closed and removed before the result is looked at, so the scratch copy also goes when it
        // could not be read.
        file.close();
        SqliteStoreFile::remove(copy);
        if (!readable) {
            setError(error, QStringLiteral("The store copy could not be read."));
            return false;
        }
    }
    for (const QString& path : m_logFiles) {
        QFile log(path);
        // A missing log has size 0 and then fails to open, so it is skipped without failing the
        // export.
        if (log.size() < kLargestPackedFile && log.open(QIODevice::ReadOnly))
            archive.addFile(QStringLiteral("QXSession/logs/") + QFileInfo(path).fileName(), log.readAll());
    }

    QSaveFile output(zipPath);
    if (!output.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("The file %1 could not be written.").arg(zipPath));
        return false;
    }
    // Set before any content is written, so the archive is readable by its owner alone from the
    // start.
    output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QSaveFile replaces an earlier archive only in commit(); on a failure before that, the
    // earlier one stays as it was.
    if (!archive.write(output) || !output.commit()) {
        setError(error, QStringLiteral("The file %1 could not be written.").arg(zipPath));
        return false;
    }
    return true;
}
