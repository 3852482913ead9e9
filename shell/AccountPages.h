#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QMenu;

// The sync server's account pages (account and team, collaborators, password, personal and business
// details, e-mail preferences, calendar feeds, the note-taking account, the hot list, the avatar)
// and its downloads page. Most open in the program's account-page browser; the downloads page and
// the deletion of every avatar open in the user's browser. Pages the server can show in its reduced,
// embedded layout are asked for with the client's query. Each command records its usage event as
// soon as the address is handed over.
class AccountPages : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        // The account-page browser, shown above the main window.
        std::function<void(const QUrl&)> showInInternalBrowser;
        // The user's browser.
        std::function<bool(const QUrl&)> openInBrowser;
    };

    explicit AccountPages(Services services, QObject* parent = nullptr);

    // The address followed by "?embedded&app_type=...&type=...&version=..." (the platform value,
    // the device identifier, the program's version); given only addresses without a query.
    static QString embeddedURLString(const QString& address);
    // The sync server's address without path, where the pages are.
    static QString baseAddress();

    void showAccountManagementPage();
    void showCollaboratorsManagementPage();
    void showDownloadsPage();
    void openResetPassword();
    void openPersonalInfo();
    void openBusinessInfo();
    void openEmailPreferences();
    void showCalendarFeeds();
    void associateEvernoteAccount();
    void showHotList();
    void changeAvatar();
    void deleteAvatar();
    void deleteAvatars();

    // The commands as entries of the account menu.
    void addTo(QMenu* menu);

private:
    void showInside(const QString& address, const QString& event);
    void showOutside(const QString& address, const QString& event);

    Services m_services;
};
