/*
 * Writes links to items, projects and tags and reads them back. Every prefix is built on the sync
 * server address, which is looked up in the user defaults at each call and falls back to the
 * built-in one. In the other direction, a URL is split into decoded path components, and an id or
 * tag is the component right after a marker such as "item". The prefixes and the markers therefore
 * have to change together. Most readers of ids and tags first check that the host belongs to the
 * sync server, while several navigation tests look at the scheme instead.
 */
#include "model/Utils.h"

#include "platform/UserDefaults.h"

#include <QLocale>

namespace {

const QString kSyncServerKey = QStringLiteral("sync_server_url");
// The build decides the built-in address (the CMake setting QUEXEL_SYNC_SERVER).
const QString kDefaultSyncServer = QStringLiteral(QUEXEL_SYNC_SERVER);
const QString kSchemeName = QStringLiteral("quexel");
const QString kSchemePrefix = QStringLiteral("quexel://");
const QString kSecurePrefix = QStringLiteral("https://");

QString webBase()
{
    // Web links use https whatever scheme the configured server address has; only its host and
    // port are taken over.
    return kSecurePrefix + Utils::syncServerHost();
}

QUrl urlWithID(const QString& prefix, qint64 id)
{
    return QUrl(prefix + QString::number(id));
}

// Ids in links may carry the user's digit grouping; anything that is not a whole number is refused.
std::optional<qint64> parseNumber(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Nearly every id is a few plain digits (every merged server item's project passes here): read
    // at once, as every locale reads them. Eighteen digits cannot overflow.
    if (text.size() <= 18) {
        // "407" is read as 4, then 40, then 407. The largest value of this loop, eighteen nines,
        // is below the qint64 limit of about 9.22e18.
        qint64 digits = 0;
        bool plain = true;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9') {
                plain = false;
                break;
            }
            digits = digits * 10 + (c.unicode() - u'0');
        }
        if (plain)
            return digits;
    }
    // Otherwise the C locale first, then the user's.
    bool ok = false;
    // Longer numbers, signs and digit grouping get here. A value outside the qint64 range clears
    // ok and ends as no result.
    qint64 value = QLocale::c().toLongLong(text, &ok);
    if (!ok)
        value = QLocale().toLongLong(text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// For "/api/v1/item/42" the components are "/", "api", "v1", "item" and "42", so the marker "item"
// gives "42". The first occurrence of the marker counts. A missing marker, or one in last place,
// gives a null string, which parseNumber refuses.
QString componentAfter(const QUrl& url, const QString& marker)
{
    const QStringList components = Utils::pathComponents(url);
    const qsizetype index = components.indexOf(marker);
    if (index < 0 || index + 1 >= components.size())
        return QString();
    return components.at(index + 1);
}

// Compares whole components: "syncing" does not count as "sync".
bool hasComponent(const QUrl& url, const QString& component)
{
    return Utils::pathComponents(url).contains(component);
}

// A query split at "&" and "=" as links of the program write it; key and value percent-decoded.
QList<std::pair<QString, QString>> queryPairs(const QUrl& url)
{
    QList<std::pair<QString, QString>> pairs;
    if (!url.hasQuery())
        return pairs;
    // The query is taken still encoded and split before decoding, so an escaped "&" or "=" remains
    // part of its key or value.
    const QStringList parts = url.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
    for (const QString& part : parts) {
        // A part without "=" has a single piece, which is first and last at once: "noredirect"
        // becomes a pair with the same key and value.
        const QStringList pieces = part.split(QLatin1Char('='));
        pairs.append({QUrl::fromPercentEncoding(pieces.first().toUtf8()),
                      QUrl::fromPercentEncoding(pieces.last().toUtf8())});
    }
    return pairs;
}

} // namespace

QUrl Utils::syncServerURL()
{
    const QString configured = UserDefaults::standardUserDefaults().stringValue(kSyncServerKey).trimmed();
    const QUrl url(configured);
    // The host test matters because a bare name such as "myserver" is a valid relative URL without
    // a host; the built-in address is used then.
    if (!configured.isEmpty() && url.isValid() && !url.host().isEmpty())
        return url;
    return QUrl(kDefaultSyncServer);
}

QString Utils::syncServerHost()
{
    const QUrl server = syncServerURL();
    const QString host = server.host();
    // port() is -1 when the address names none. An explicit port is kept, as in "myserver:8443".
    return server.port() >= 0 ? QStringLiteral("%1:%2").arg(host).arg(server.port()) : host;
}

QString Utils::urlPrefixForItems()
{
    // Must end in "item/" followed by the id, since itemIDFromURL looks for the component after
    // "item".
    return kSchemePrefix + syncServerHost() + QStringLiteral("/api/v1/item/");
}

QString Utils::urlPrefixForProjects()
{
    return kSchemePrefix + syncServerHost() + QStringLiteral("/api/v1/project/");
}

QString Utils::urlPrefixForItemTag()
{
    // The component "itag" is the marker that itemTagFromURL searches for.
    return kSchemePrefix + syncServerHost() + QStringLiteral("/itag/");
}

QString Utils::urlPrefixForProjectTag()
{
    // The component "ptag" is the marker that listTagFromURL searches for.
    return kSchemePrefix + syncServerHost() + QStringLiteral("/ptag/");
}

QString Utils::urlPrefixForItemDiff()
{
    return webBase() + QStringLiteral("/chat/item_diff/");
}

QString Utils::webUrlPrefix()
{
    return webBase() + QStringLiteral("/native/api/v1/");
}

QString Utils::webUrlPrefixForItems()
{
    return webBase() + QStringLiteral("/native/api/v1/item/");
}

QString Utils::webUrlPrefixForProjects()
{
    return webBase() + QStringLiteral("/native/api/v1/project/");
}

QString Utils::QXWebUrlPrefixForProjects()
{
    return webBase() + QStringLiteral("/qxwebng/");
}

QUrl Utils::urlForItem(qint64 serverID)
{
    // Only 0 means no id here; negative item ids still get a link, unlike project ids.
    return serverID == 0 ? QUrl() : urlWithID(urlPrefixForItems(), serverID);
}

QUrl Utils::urlForProject(qint64 projectID)
{
    return projectID <= 0 ? QUrl() : urlWithID(urlPrefixForProjects(), projectID);
}

QUrl Utils::urlForItemDiffView(qint64 serverID)
{
    return serverID == 0 ? QUrl() : urlWithID(urlPrefixForItemDiff(), serverID);
}

QUrl Utils::webUrlForItemServerID(qint64 serverID, bool noredirect)
{
    if (serverID == 0)
        return QUrl();
    QUrl url = urlWithID(webUrlPrefixForItems(), serverID);
    // Adds a bare key, giving ".../item/42?noredirect", which isNoredirectURL recognises.
    if (noredirect)
        url.setQuery(QStringLiteral("noredirect"));
    return url;
}

QUrl Utils::webUrlForProject(qint64 projectID)
{
    return projectID <= 0 ? QUrl() : urlWithID(webUrlPrefixForProjects(), projectID);
}

QUrl Utils::QXWebUrlForProject(qint64 projectID)
{
    if (projectID <= 0)
        return QUrl();
    // The id stands behind "#" and so belongs to the fragment. QUrl reports no query for this
    // link, and getQueryComponentWithName does not find "pidd" in it.
    return QUrl(QXWebUrlPrefixForProjects() + QStringLiteral("#?pidd=%1").arg(projectID));
}

QStringList Utils::pathComponents(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    QStringList components;
    // An absolute path begins with a "/" component of its own, so "/" alone gives one component
    // and an empty path gives none. isBlankProtocolURL relies on this difference.
    if (path.startsWith(QLatin1Char('/')))
        components.append(QStringLiteral("/"));
    // Segments are split before decoding, so an escaped "/" stays inside its segment.
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& segment : segments)
        components.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    return components;
}

bool Utils::isQXProtocolURL(const QUrl& url)
{
    // QUrl stores schemes in lower case, so a link typed with capitals matches too.
    return url.scheme() == kSchemeName;
}

bool Utils::isQXURL(const QUrl& url)
{
    // Only the sync server and its subdomains: a host that merely contains the name, or a file
    // URL without host, must not be able to open or select objects of the program.
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    const QString serverHost = syncServerURL().host().toLower();
    // The dot in front keeps out hosts that merely end in the same letters: for "myserver.test",
    // "a.myserver.test" passes and "notmyserver.test" does not.
    return host == serverHost || host.endsWith(QLatin1Char('.') + serverHost);
}

bool Utils::isBlankProtocolURL(const QUrl& url)
{
    return isQXProtocolURL(url) && pathComponents(url).isEmpty();
}

bool Utils::isSyncProtocolURL(const QUrl& url)
{
    // Tests the host and not the scheme, so an https link to the sync server with a "sync"
    // component counts as well.
    return isQXURL(url) && hasComponent(url, QStringLiteral("sync"));
}

bool Utils::isMasterListProtocolURL(const QUrl& url)
{
    return isQXProtocolURL(url) && hasComponent(url, QStringLiteral("master"));
}

bool Utils::isInboxProtocolURL(const QUrl& url)
{
    return isQXProtocolURL(url) && hasComponent(url, QStringLiteral("inbox"));
}

bool Utils::isIncomingProjectsProtocolURL(const QUrl& url)
{
    return isQXProtocolURL(url) && hasComponent(url, QStringLiteral("incoming_project"));
}

bool Utils::isProjectCommentsProtocolURL(const QUrl& url)
{
    // Both words may stand anywhere in the path and in either order.
    const QStringList components = pathComponents(url);
    return isQXProtocolURL(url) && components.contains(QStringLiteral("project"))
        && components.contains(QStringLiteral("comments"));
}

bool Utils::isItemCommentsProtocolURL(const QUrl& url)
{
    const QStringList components = pathComponents(url);
    return isQXProtocolURL(url) && components.contains(QStringLiteral("item"))
        && components.contains(QStringLiteral("comments"));
}

bool Utils::isNoredirectURL(const QUrl& url)
{
    const auto pairs = queryPairs(url);
    for (const auto& [key, value] : pairs) {
        Q_UNUSED(value);
        // The mere presence of the key decides; "noredirect=0" counts too.
        if (key == QLatin1String("noredirect"))
            return true;
    }
    return false;
}

// The first match wins: a URL with both "sync" and "master" on the sync server is reported as
// SyncNavigation.
Utils::NavigationKind Utils::detectQXNavigationURLfromURL(const QUrl& url)
{
    if (isBlankProtocolURL(url))
        return WelcomeNavigation;
    if (isSyncProtocolURL(url))
        return SyncNavigation;
    if (isMasterListProtocolURL(url))
        return MasterListNavigation;
    if (isInboxProtocolURL(url))
        return InboxNavigation;
    return NotNavigation;
}

std::optional<qint64> Utils::itemIDFromURL(const QUrl& url)
{
    if (!isQXURL(url))
        return std::nullopt;
    // The returned component is a temporary that lives until parseNumber is done, so viewing it is
    // fine.
    return parseNumber(componentAfter(url, QStringLiteral("item")));
}

std::optional<qint64> Utils::projectIDFromURL(const QUrl& url)
{
    if (!isQXURL(url))
        return std::nullopt;
    return parseNumber(componentAfter(url, QStringLiteral("project")));
}

QString Utils::itemTagFromURL(const QUrl& url)
{
    return isQXURL(url) ? componentAfter(url, QStringLiteral("itag")) : QString();
}

QString Utils::listTagFromURL(const QUrl& url)
{
    return isQXURL(url) ? componentAfter(url, QStringLiteral("ptag")) : QString();
}

std::optional<qint64> Utils::idFromURI(const QString& resourceURI)
{
    // The last non-empty path component; every merged server item passes here.
    QStringView path(resourceURI);
    // Only the view gets shorter: "/api/v1/project/17/" loses its last slash and then yields 17.
    while (path.endsWith(u'/'))
        path.chop(1);
    if (path.isEmpty())
        return std::nullopt;
    // Without any slash lastIndexOf gives -1, so mid starts at 0 and the whole text is read as the
    // number.
    return parseNumber(path.mid(path.lastIndexOf(u'/') + 1));
}

// A null result means that no part has this key. Keys are compared after decoding, with case
// respected, and a part without "=" returns its own key as the value.
QString Utils::getQueryComponentWithName(const QString& name, const QUrl& url)
{
    if (url.isEmpty() || name.isNull())
        return QString();
    QString found;
    const auto pairs = queryPairs(url);
    for (const auto& [key, value] : pairs) {
        if (key == name)
            found = value; // a later part with the same key wins
    }
    return found;
}
