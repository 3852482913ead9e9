#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

namespace fakeserver {

// Selects requests by method and path, for failure injection and log queries.
// The method is matched exactly ("PUT"); an empty method or "*" matches any. The path is a glob where
// "*" stands for any run of characters (slashes included) and "?" for one; a path that does not start
// with "/" is taken relative to the REST API base "/api/v1/", so "item/*" matches "/api/v1/item/" and
// "/api/v1/item/12/".
class RequestPattern
{
public:
    RequestPattern(const QByteArray& method, const QString& pathGlob);

    bool matches(const QByteArray& method, const QString& path) const;

private:
    QByteArray m_method;
    QRegularExpression m_path;
};

} // namespace fakeserver
