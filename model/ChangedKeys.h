#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class ManagedObject;

// What the change event being processed did to an item or a project, in the terms the sync and the
// views ask about. Items and projects answer through these, so that both follow one rule.
namespace ChangedKeys {

// Whether the change event changed any of `keys`.
bool anyOf(const ManagedObject& object, const QSet<QString>& keys);

// The keys the server keeps (any key but those in `keysNotUploaded`) that the change event changed.
QStringList uploaded(const ManagedObject& object, const QSet<QString>& keysNotUploaded);

// Whether the object has something for the server: the change event changed a key the server keeps,
// or the object has been edited once since its last upload (`editedSince` is its count of edits not
// yet sent).
bool needUpload(const ManagedObject& object, const QSet<QString>& keysNotUploaded, int editedSince);

} // namespace ChangedKeys
