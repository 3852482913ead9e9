#pragma once

#include <QString>

class QNetworkAccessManager;

// The program's shared cache of web replies: 104,857,600 bytes on disk in the folder "nsurlcache" of
// the per-user cache folder, behind one network access manager that web requests share.
class UrlCache
{
public:
    static constexpr qint64 kCapacity = 104857600;

    // Sets up the shared manager with its cache in `cacheFolder` (once; later calls return it).
    static QNetworkAccessManager* install(const QString& cacheFolder);
    // The shared manager, or null before install().
    static QNetworkAccessManager* sharedAccessManager();
};
