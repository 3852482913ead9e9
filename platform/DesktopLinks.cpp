/*
 * Lets only http, https and mailto links through to QDesktopServices.
 */
#include "platform/DesktopLinks.h"

#include <QDebug>
#include <QDesktopServices>

bool DesktopLinks::isOpenable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

bool DesktopLinks::open(const QUrl& url)
{
    if (!isOpenable(url)) {
        // Only the scheme is logged, so the rest of the link, such as a mail address, stays out of
        // the log.
        qWarning().noquote() << QStringLiteral("Not handing a link of scheme '%1' to the desktop").arg(url.scheme());
        return false;
    }
    return QDesktopServices::openUrl(url);
}
