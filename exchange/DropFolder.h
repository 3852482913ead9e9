#pragma once

#include <QString>

#include <optional>

// The program's private temporary folder where files of drops are written, and where a file
// moves into the item's own subfolder once uploaded. Names that come with a drag never leave it.
class DropFolder
{
public:
    explicit DropFolder(QString path);

    // The path for a file of that name: the name reduced to its last path component; nothing
    // for a name that reduces to nothing, "." or "..", or whose path would lead outside the
    // folder (through a link).
    std::optional<QString> fileForName(const QString& name) const;

    // Moves the file into the item's subfolder (named by the item's local id, made when
    // missing), keeping its name. False when the move failed.
    bool moveIntoItemFolder(const QString& filePath, const QString& localId) const;

private:
    bool staysInside(const QString& path) const;

    QString m_path;
};
