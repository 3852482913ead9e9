/*
 * Sorts a link into an action by its scheme and consults the file system only for "file:" links,
 * through the lookup passed in. The link is trimmed, parsed or repaired, and its scheme compared
 * in lower case. Schemes not handled here end in a question to the user.
 */
#include "exchange/ItemLinkPolicy.h"

#include "model/Utils.h"

#include <QFileInfo>

namespace {

QUrl urlFromLink(const QString& link)
{
    QUrl url(link, QUrl::StrictMode);
    if (url.isValid())
        return url;
    // Only ASCII text is repaired; other text that fails strict parsing gives an empty URL, which
    // decide() reports as invalid.
    for (const QChar c : link) {
        if (c.unicode() > 127)
            return {};
    }
    // Characters a URL cannot hold (spaces, quotes...) escaped; the URL's own delimiters kept.
    url = QUrl::fromEncoded(QUrl::toPercentEncoding(link, "!#$%&'()*+,/:;=?@[]~"), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

} // namespace

ItemLinkPolicy::Decision ItemLinkPolicy::decide(const QString& rawLink, const QString& title,
                                                const FileFactsLookup& facts)
{
    const QString link = rawLink.trimmed();
    if (link.isEmpty()) {
        if (title.startsWith(QLatin1String("mailto:")) && title.contains(QLatin1Char('@'))
            && title.contains(QLatin1Char('.')))
            return {Action::OpenDirectly, QUrl(title)};
        return {};
    }

    const QUrl url = urlFromLink(link);
    if (url.isEmpty() || url.scheme().isEmpty())
        return {Action::ReportInvalid, url};

    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")
        || Utils::isQXProtocolURL(url))
        return {Action::OpenDirectly, url};
    if (scheme == QLatin1String("file")) {
        const QString path = url.toLocalFile();
        // With a host, toLocalFile() gives a network path such as "//server/share", so the host is
        // tested separately and refused before the lookup.
        if (path.isEmpty() || !url.host().isEmpty())
            return {Action::RefuseFile, url};
        const FileFacts file = facts(path);
        const auto isLauncher = [](const QString& name) {
            return name.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
        };
        // Both names count: "notes.txt" resolving to "tool.desktop" is a launcher too.
        const bool launcher = isLauncher(path) || isLauncher(file.resolvedPath);
        if (!file.isRegularFile || file.isExecutable || launcher)
            return {Action::RefuseFile, url};
        return {Action::OpenFile, url};
    }
    return {Action::AskFirst, url};
}

ItemLinkPolicy::FileFacts ItemLinkPolicy::factsOf(const QString& path)
{
    const QFileInfo info(path);
    // For a missing path isFile() is false and canonicalFilePath() empty, so decide() refuses it.
    return {info.isFile(), info.isExecutable(), info.canonicalFilePath()};
}
