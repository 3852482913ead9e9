/*
 * Fetches a release feed over the network, picks the highest version listed in it and compares
 * that with the version given at construction. check() starts the request and returns at once; the
 * answer arrives later in the finished handler, which hands the body to newestRelease() and emits
 * one signal. The parsing keeps no state in the object, so it can run on any feed text without a
 * request.
 */
#include "shell/SoftwareUpdateChecker.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QVersionNumber>
#include <QXmlStreamReader>

namespace {

constexpr int kTimeoutMs = 30000;

// Only a web address is shown as the place of a release.
QUrl webLink(const QString& text)
{
    // Text in a feed element often has line breaks around it, which strict parsing would reject,
    // so it is trimmed first.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) ? url : QUrl();
}

QString versionIn(const QString& text)
{
    // Takes the first run of digits and dots: "Quexel 2.25.1 is out" gives "2.25.1", and "Version
    // 3" gives "3".
    static const QRegularExpression number(QStringLiteral("\\d+(\\.\\d+)*"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured() : QString();
}

} // namespace

SoftwareUpdateChecker::SoftwareUpdateChecker(const QString& currentVersion, QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_currentVersion(currentVersion)
{
}

std::optional<SoftwareUpdateChecker::Release> SoftwareUpdateChecker::newestRelease(const QByteArray& feed)
{
    QXmlStreamReader xml(feed);
    std::optional<Release> newest;
    Release item;
    QString title;
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("item")) {
            inItem = true;
            item = Release{};
            title.clear();
        } else if (inItem && xml.isStartElement() && xml.name() == QLatin1String("title")) {
            title = xml.readElementText();
        } else if (inItem && xml.isStartElement() && xml.name() == QLatin1String("link")) {
            item.link = webLink(xml.readElementText());
        } else if (inItem && xml.isStartElement() && xml.name() == QLatin1String("enclosure")) {
            // Attributes are matched by local name, so a namespace prefix does not matter. The
            // short version wins whatever the attribute order: version="2250" with
            // shortVersionString="2.25" gives "2.25". The url only fills a link that is still
            // empty.
            QString shortVersion;
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                if (attribute.name() == QLatin1String("shortVersionString"))
                    shortVersion = attribute.value().toString();
                else if (attribute.name() == QLatin1String("version") && item.version.isEmpty())
                    item.version = attribute.value().toString();
                else if (attribute.name() == QLatin1String("url") && item.link.isEmpty())
                    item.link = webLink(attribute.value().toString());
            }
            if (!shortVersion.isEmpty())
                item.version = shortVersion;
        } else if (inItem && xml.isEndElement() && xml.name() == QLatin1String("item")) {
            inItem = false;
            if (item.version.isEmpty())
                item.version = versionIn(title);
            // Versions compare number by number, so 2.10 is above 2.9, which a text comparison
            // would reverse. An item without a leading number is skipped, and of two equal
            // versions the earlier item stays.
            const QVersionNumber version = QVersionNumber::fromString(item.version);
            if (!version.isNull() && (!newest || version > QVersionNumber::fromString(newest->version)))
                newest = item;
        }
    }
    // Releases already read are dropped too when the feed turns out to be malformed or cut short.
    if (xml.hasError())
        return std::nullopt;
    return newest;
}

void SoftwareUpdateChecker::check(const QUrl& feed)
{
    if (feed.isEmpty() || !feed.isValid())
        return;
    QNetworkRequest request(feed);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    // With this object as context the handler no longer runs once the checker is gone. The reply
    // is emitting the signal at that moment, so it is released through deleteLater() and not
    // deleted directly.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            Q_EMIT checkFailed(reply->errorString());
            return;
        }
        const std::optional<Release> newest = newestRelease(reply->readAll());
        if (newest && QVersionNumber::fromString(newest->version) > QVersionNumber::fromString(m_currentVersion))
            Q_EMIT newerVersionFound(newest->version, newest->link);
        else
            Q_EMIT upToDate();
    });
}
