/*
 * Sorts clicked links into program links, addresses for the desktop and ignored ones; follow()
 * applies the tests in that order.
 */
#include "webapps/PageLinks.h"

#include "model/Utils.h"
#include "webapps/EmbeddedPageWindow.h"


QString PageLinks::serverAddress()
{
    // A port survives, since only the user info, path, query and fragment are cut:
    // host:8443/app?x=1 keeps host:8443.
    return Utils::syncServerURL()
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

std::optional<QUrl> PageLinks::programLink(const QUrl& url)
{
    QString text = url.toString();
    if (!text.startsWith(serverAddress() + QStringLiteral("/native/api/v1/")))
        return std::nullopt;
    text.remove(QStringLiteral("/native"));
    text.replace(QStringLiteral("https://"), QStringLiteral("quexel://"));
    text.replace(QStringLiteral("http://"), QStringLiteral("quexel://"));
    return QUrl(text);
}

bool PageLinks::opensInBrowser(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")
                             || scheme == QLatin1String("mailto"));
}

void PageLinks::follow(const QUrl& url, EmbeddedPageWindow& window)
{
    // The program link is tried first because a native API address is itself http or https, so
    // opensInBrowser() would accept it as well.
    if (const std::optional<QUrl> link = programLink(url))
        window.openProgramLink(*link);
    else if (opensInBrowser(url))
        window.openExternalURL(url);
    else
        qInfo("An embedded page asked to open a %s address; it is ignored", qUtf8Printable(url.scheme()));
}
