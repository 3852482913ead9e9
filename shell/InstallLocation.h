#pragma once

#include <QString>

// Whether a program file runs from an installed location (below /usr, /usr/local, /opt or the
// user's ~/.local) rather than from a build tree, a download or a mounted image.
class InstallLocation
{
public:
    static bool isInstalled(const QString& programPath, const QString& homeFolder);
    // This copy's program file and the user's home folder.
    static bool currentProgramIsInstalled();
};
