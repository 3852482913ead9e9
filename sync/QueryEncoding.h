#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The one way values go into the query of an address to the sync server (and into a form body):
// only what would change the query's meaning is percent-encoded ("&", "+", "#", "%", "=", blanks,
// control characters, non-ASCII), with the few characters an address can never hold as they are;
// everything else, "@" among it, goes as it is, which is what the server reads.
namespace QueryEncoding {

QString encodeValue(const QString& value);
// "name=value&name=value", names and values encoded as above.
QString encodePairs(const QList<QPair<QString, QString>>& pairs);

} // namespace QueryEncoding
