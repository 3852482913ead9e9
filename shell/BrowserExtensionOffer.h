#pragma once

#include <QUrl>

#include <functional>

class AlertPresenter;
class UserDefaults;

// The one-time offer of the maker's browser extension, from the third launch on. Accepting opens
// the extension's page in the user's browser, where the browser itself installs it; the program
// writes nothing into the browser's folders.
class BrowserExtensionOffer
{
public:
    static constexpr qint64 kFirstLaunch = 3;

    // `open` hands the extension's page to the desktop; false when it could not.
    BrowserExtensionOffer(UserDefaults& defaults, AlertPresenter& alerts, std::function<bool(const QUrl&)> open);

    // Asks once per user (the answer is not kept, only that the offer was made).
    void addChromeExtension(qint64 launchAmounts);

private:
    void tellWhereToInstallLater(const QString& message);

    UserDefaults& m_defaults;
    AlertPresenter& m_alerts;
    std::function<bool(const QUrl&)> m_open;
};
