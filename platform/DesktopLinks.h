#pragma once

#include <QUrl>

// Hands links to the desktop (the user's browser or mail program). Only web pages and e-mail
// addresses leave the program this way: any process of the user can hand the program a link, and
// a link of another scheme could start another program or come back into this one. The others
// are logged and ignored.
class DesktopLinks
{
public:
    DesktopLinks() = delete;

    static bool isOpenable(const QUrl& url);
    // True when the desktop took the link.
    static bool open(const QUrl& url);
};
