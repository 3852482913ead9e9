#pragma once

#include "platform/UrlCache.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

// Fetches a dropped web page in the background to name its item after the page's title. A page
// that does not answer in time, fails or cannot be decoded only costs the title.
class WebPageTitleFetcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 5000;
    // The title is near the top: more than this of a page is never read.
    static constexpr qint64 kMaxPageBytes = 2 * 1024 * 1024;

    // Pages are fetched as plain web requests: by default through the program's shared manager
    // and its cache.
    explicit WebPageTitleFetcher(QNetworkAccessManager& network = UrlCache::sharedAccessManager(),
                                 QObject* parent = nullptr);

    // Calls `done` on this object's thread with the title, or nothing.
    void fetchTitle(const QUrl& url, std::function<void(std::optional<QString>)> done);

    // The page's text by the character set its response names (UTF-8 when it names none or one
    // that is unknown); nothing when the bytes do not decode. A page cut at the size limit may
    // end inside a character, which is dropped.
    static std::optional<QString> decodePage(const QByteArray& bytes, const QString& contentType,
                                             bool truncated);

private:
    QNetworkAccessManager& m_network;
};
