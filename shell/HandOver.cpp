/*
 * Turns command-line arguments or copied data into at most one request. Arguments are tried in
 * order and the first that yields a request or is an inbox option decides; the rest are ignored.
 */
#include "shell/HandOver.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

std::optional<HandOver> inboxFile(const QString& pathOrAddress)
{
    // A plain path has no "file" scheme, so it is used as it stands.
    const QUrl url(pathOrAddress);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrAddress;
    if (path.isEmpty())
        return std::nullopt;
    // Made absolute because the copy that receives it may run in another working directory.
    return HandOver{QStringLiteral("inbox-file"), QFileInfo(path).absoluteFilePath()};
}

std::optional<HandOver> inboxCopied(const QMimeData* copied)
{
    if (!copied)
        return std::nullopt;
    // Copied files come with their addresses as text too: the files count.
    for (const QUrl& url : copied->urls()) {
        if (url.isLocalFile())
            return inboxFile(url.toString());
    }
    if (copied->hasText() && !copied->text().trimmed().isEmpty())
        return HandOver{QStringLiteral("inbox-text"), copied->text()};
    return std::nullopt;
}

} // namespace

std::optional<HandOver> HandOver::fromArguments(const QStringList& arguments,
                                                const std::function<const QMimeData*()>& copied)
{
    // Drops the program's name.
    const QStringList given = arguments.mid(1);
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QString& argument = given.at(i);
        const bool hasNext = i + 1 < given.size();
        if (argument == QLatin1String(kAddToInboxOption))
            return hasNext ? HandOver{QStringLiteral("inbox-text"), given.at(i + 1)} : inboxCopied(copied ? copied() : nullptr);
        if (argument == QLatin1String(kAddFileToInboxOption))
            return hasNext ? inboxFile(given.at(i + 1)) : std::nullopt;
        const QUrl url(argument, QUrl::StrictMode);
        // QUrl gives the scheme in lower case, so the capitals in a link do not matter.
        if (url.isValid() && url.scheme() == QLatin1String("quexel"))
            return HandOver{QStringLiteral("open"), argument};
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        // Folders, missing files and unknown options fail this test, and the loop moves on: with
        // "--x notes.txt" the file is still found.
        if (QFileInfo(path).isFile())
            return HandOver{QStringLiteral("file"), QFileInfo(path).absoluteFilePath()};
    }
    return std::nullopt;
}
