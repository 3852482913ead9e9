#pragma once

#include <QString>
#include <QStringList>

// Packs what support needs to look into a problem into one ZIP file: a consistent copy of the store,
// the user defaults without anything that signs the user in, and the program's own logs. The
// session cookie, the keychain entry and the session value are never packed.
class SessionExporter
{
public:
    // `storePath` is the store file, `defaultsFile` the user-defaults file, `logFiles` the logs to
    // add where they exist; the store copy is made in `scratchFolder`.
    SessionExporter(const QString& storePath, const QString& defaultsFile, const QStringList& logFiles,
                    const QString& scratchFolder);

    // Writes the archive to `zipPath` (replacing an earlier one); false with `error` on failure.
    bool exportTo(const QString& zipPath, QString* error = nullptr) const;

    // Whether a user-defaults key holds sign-in state that must not leave the machine.
    static bool isSecretKey(const QString& key);

private:
    QByteArray defaultsText() const;

    QString m_storePath;
    QString m_defaultsFile;
    QStringList m_logFiles;
    QString m_scratchFolder;
};
