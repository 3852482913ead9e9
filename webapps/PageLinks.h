#pragma once

#include <QUrl>

#include <optional>

class EmbeddedPageWindow;

// How a link clicked in an embedded page is followed; the page itself never navigates. A link into
// the sync server's native API ("<server>/native/api/v1/...") becomes the program's own link, web
// and mail addresses open with the desktop's handler, and anything else (local files, scripts,
// other schemes) is ignored.
class PageLinks
{
public:
    PageLinks() = delete;

    // "<server>/native/api/v1/item/12/" -> "quexel://<host>/api/v1/item/12/"; nothing for any
    // other address.
    static std::optional<QUrl> programLink(const QUrl& url);
    static bool opensInBrowser(const QUrl& url);
    static void follow(const QUrl& url, EmbeddedPageWindow& window);
    // The sync server's address, scheme and host only, without a trailing slash.
    static QString serverAddress();
};
