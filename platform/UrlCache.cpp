/*
 * Keeps one network access manager for the program and gives it a disk cache once.
 */
#include "platform/UrlCache.h"

#include "platform/PrivateFolder.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QPointer>

void UrlCache::install(const QString& cacheFolder)
{
    QNetworkAccessManager& manager = sharedAccessManager();
    if (manager.cache())
        return;
    const QString folder = cacheFolder + QStringLiteral("/nsurlcache");
    // Made before the cache learns its path, so that a new folder gets 0700 from here.
    PrivateFolder::make(folder);
    auto* cache = new QNetworkDiskCache(&manager);
    cache->setCacheDirectory(folder);
    cache->setMaximumCacheSize(kCapacity);
    manager.setCache(cache);
}

QNetworkAccessManager& UrlCache::sharedAccessManager()
{
    // Owned by the application, so it goes with it; a later application gets a new one.
    static QPointer<QNetworkAccessManager> shared;
    // The QPointer turns null when the application deletes the manager.
    if (!shared)
        shared = new QNetworkAccessManager(QCoreApplication::instance());
    return *shared;
}
