#include "sync/QueryEncoding.h"

#include <QStringList>
#include <QUrl>

namespace QueryEncoding {

QString encodeValue(const QString& value)
{
    // Besides the unreserved characters, the delimiters that mean nothing inside a query value stay.
    static const QByteArray kKeptAsTheyAre = QByteArrayLiteral("!$'()*,/:;?@");
    return QString::fromLatin1(QUrl::toPercentEncoding(value, kKeptAsTheyAre));
}

QString encodePairs(const QList<QPair<QString, QString>>& pairs)
{
    QStringList parts;
    parts.reserve(pairs.size());
    for (const auto& [name, value] : pairs)
        parts.append(encodeValue(name) + QLatin1Char('=') + encodeValue(value));
    return parts.join(QLatin1Char('&'));
}

} // namespace QueryEncoding
