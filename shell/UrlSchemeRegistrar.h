#pragma once

#include <QString>
#include <QStringList>

// Makes this program the desktop's handler of "quexel" links and of project files (".qxgrid"): a
// desktop entry for both MIME types in the user's applications folder, with an action that adds
// what was copied last to the inbox; the project files' type in the user's shared MIME database;
// the program made the default handler of both with xdg-mime, or in the user's mimeapps.list where
// xdg-mime is missing. The desktop's tools run in the background: nothing waits for them.
class UrlSchemeRegistrar
{
public:
    static constexpr const char* kDesktopFileName = "quexel.desktop";
    static constexpr const char* kMimeType = "x-scheme-handler/quexel";
    static constexpr const char* kProjectFileMimeType = "application/x-qxgrid";
    static constexpr const char* kAddToInboxAction = "add-to-inbox";

    // `dataFolder` is the user's data folder (XDG_DATA_HOME), home of the MIME database.
    UrlSchemeRegistrar(const QString& applicationsFolder, const QString& configFolder, const QString& dataFolder,
                       const QString& programPath);

    // 0 on success, else the failing step's status.
    int registerDefaultHandler() const;

private:
    bool writeProjectFileType() const;
    bool writeMimeAppsList() const;
    static bool startInTheBackground(const QString& tool, const QStringList& arguments);

    QString m_applicationsFolder;
    QString m_configFolder;
    QString m_dataFolder;
    QString m_programPath;
};
