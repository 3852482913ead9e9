#pragma once

#include <QString>

// Launch at login as XDG autostart entries: a "*.desktop" file in the user's autostart folder whose
// Exec starts the program.
class LoginItemController
{
public:
    // `autostartFolder` is the user's autostart folder; `programPath` the program file of this copy.
    LoginItemController(const QString& autostartFolder, const QString& programPath);

    // The autostart entry that starts this program file (the last one when several do), or empty.
    QString itemRefInLoginItems() const;
    bool isLaunchAtStartup() const { return !itemRefInLoginItems().isEmpty(); }
    // Adds or removes this program's entry; returns the new state (the negated old state, also when
    // the autostart folder is unavailable and nothing changed).
    bool toggleLaunchAtStartup();
    // Removes autostart entries that start this program from another file or a second time: the
    // first entry for this program file stays (once per process), entries of other programs are
    // never touched.
    void removeOthers();

    // The program file an autostart entry starts (resolved to its canonical path where it exists).
    static QString programOfEntry(const QString& entryPath);

private:
    QStringList entries() const;

    QString m_folder;
    QString m_programPath;
    bool m_leftOneInPlace = false;
};
