#pragma once

#include <QString>

class QNetworkAccessManager;

// The program's one access manager for plain web requests (a dropped web page fetched for its
// title), with the shared cache of their replies: 104,857,600 bytes on disk in the folder
// "nsurlcache" of the per-user cache folder. Requests to the sync server go through the REST
// client's own manager and are never cached. Main thread only.
class UrlCache
{
public:
    static constexpr qint64 kCapacity = 104857600;

    // Gives the shared manager its cache in `cacheFolder`; the first call decides the folder.
    static void install(const QString& cacheFolder);
    // The shared manager, made on first use; it caches replies once install() has run.
    static QNetworkAccessManager& sharedAccessManager();
};
