#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

namespace fakeserver {

// One HTTP request as the fake server received it, kept by value so that it can be answered later
// (delayed replies) and logged.
struct FakeRequest
{
    QByteArray method; // "GET", "POST", ...
    QString path;      // decoded path, for example "/api/v1/item/12/"
    QString rawPath;   // the path as sent, percent-encoding kept
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // E-mail of the user whose session cookie the request carried; empty without a valid session.
    QString sessionEmail;

    // Header value by case-insensitive name; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // Value of a cookie of the "Cookie" header; empty when absent.
    QString cookie(const QString& name) const;
    QString queryValue(const QString& key) const;
    // The body parsed as JSON; a null document when it is not JSON.
    QJsonDocument json() const;
};

} // namespace fakeserver
