#pragma once

#include <QString>
#include <QStringList>

// The folders and program file the shell works with; tests give folders of their own.
struct ShellEnvironment
{
    QString dataHome;           // XDG_DATA_HOME: the data folder "Vornhalt/Quexel" is made in it
    QString configHome;         // XDG_CONFIG_HOME: autostart entries, mimeapps.list
    QString applicationsFolder; // where the desktop entry of the link handler goes
    QString cacheFolder;        // the program's per-user cache folder (URL cache, temporary files)
    QString desktopFolder;      // where the support export is saved
    QString homeFolder;
    QString programPath;        // this copy's program file
    QString defaultsFile;       // the user-defaults file, read by the support export
    QStringList logFiles;       // the program's own logs, packed by the support export

    static ShellEnvironment forCurrentUser();
};
