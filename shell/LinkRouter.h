#pragma once

#include <QObject>
#include <QUrl>

#include <functional>

class MainWindowController;

// Takes a link handed to the program from outside (the desktop, another start of the program) to
// its place in the main window: a project or an item is selected (what the store lacks is fetched
// from the sync server), a tag link narrows the item filter or the project list to that tag, and
// the navigation links show the welcome text, start a sync, or show the master list or the inbox.
// A tag link only ever finds a tag: a link never makes a row of the store. Any other link goes to
// the desktop, and only when it is a web page or an e-mail address: any process of the user can
// hand the program a link, and none may start another program or come back into this one.
class LinkRouter : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kWelcomeMessage = "Welcome to Quexel!";

    struct Services
    {
        // A sync (the sign-in first when needed) with nothing to run after it.
        std::function<void()> startSync;
        // Brings the program's window to the front, out of the status area too.
        std::function<void()> showApplication;
        // Hands a web page or an e-mail address to the desktop; DesktopLinks::open when none is given.
        std::function<bool(const QUrl&)> openUrl;
    };

    LinkRouter(MainWindowController& window, Services services, QObject* parent = nullptr);

    void openURL(const QUrl& url);

private:
    void bringWindowForward();

    MainWindowController& m_window;
    Services m_services;
};
