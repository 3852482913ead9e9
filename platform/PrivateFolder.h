#pragma once

#include <QString>

// Folders that only the user can enter.
class PrivateFolder
{
public:
    // Creates every missing folder of `path` with permissions 0700; folders that exist are left as
    // they are. Returns whether the folder exists afterwards.
    static bool make(const QString& path);

    // The program's temporary folder, private to the user: "tmp" inside the program's per-user cache
    // folder (0700), followed by `subFolder` when one is given. The sub-folder is one name: path
    // separators in it become "_", and "." or ".." become "_", so it never leads elsewhere. The path
    // is returned even when the folder could not be made; writing into it then fails.
    static QString temporaryFolder(const QString& subFolder = {});
};
