/*
 * Looks up headers, cookies, query values and the JSON body of a stored request, parsing them anew
 * at each call.
 */
#include "tests/fakeserver/FakeRequest.h"

namespace fakeserver {

// The first match wins when a name is repeated. An empty result can also mean a header sent
// without a value; hasHeader tells the two apart.
QByteArray FakeRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool FakeRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString FakeRequest::cookie(const QString& name) const
{
    const QString cookies = QString::fromUtf8(header("Cookie"));
    for (const QString& part : cookies.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Only the first equals sign separates, so "a=b=c" gives the value "b=c".
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        if (part.left(equals).trimmed() == name)
            return part.mid(equals + 1).trimmed();
    }
    return {};
}

QString FakeRequest::queryValue(const QString& key) const
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QJsonDocument FakeRequest::json() const
{
    return QJsonDocument::fromJson(body);
}

} // namespace fakeserver
