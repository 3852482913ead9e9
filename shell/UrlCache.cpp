/*
 * Builds one network access manager with a disk cache on the first install() and hands out the
 * same one afterwards.
 */
#include "shell/UrlCache.h"

#include "platform/PrivateFolder.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>

namespace {
QNetworkAccessManager* shared = nullptr;
}

QNetworkAccessManager* UrlCache::install(const QString& cacheFolder)
{
    // The folder passed to a later call is ignored.
    if (shared)
        return shared;
    const QString folder = cacheFolder + QStringLiteral("/nsurlcache");
    PrivateFolder::make(folder);
    // The application object owns the manager, which in turn owns the cache.
    shared = new QNetworkAccessManager(QCoreApplication::instance());
    auto* cache = new QNetworkDiskCache(shared);
    cache->setCacheDirectory(folder);
    cache->setMaximumCacheSize(kCapacity);
    shared->setCache(cache);
    return shared;
}

QNetworkAccessManager* UrlCache::sharedAccessManager()
{
    return shared;
}
