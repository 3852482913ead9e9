#pragma once

#include <QMenu>
#include <QUrl>

#include <functional>

class UserDefaults;

// The Help menu: pages of the maker's web site and of the sync server opened in the user's browser,
// and e-mails to support (feedback, a bug) or to a friend opened in the user's mail program. The
// addresses of the sites, the social pages and the mailboxes are settings; the paths and the
// query markers (telling the site where a link was opened from) are fixed.
class HelpMenu : public QMenu
{
    Q_OBJECT
public:
    // `userFullName` names the signed-in user in the subjects of the e-mails to support.
    HelpMenu(UserDefaults& defaults, std::function<QString()> userFullName, QWidget* parent = nullptr);

    // The address of each page: the site's address, the path, and "?marker" when there is one.
    QUrl facebookPage() const;
    QUrl twitterPage() const;
    QUrl webSite() const;
    QUrl getStartedPage() const;
    QUrl getStartedFromExitMenuPage() const;
    QUrl useTagsPage() const;
    QUrl shareFilesPage() const;
    QUrl collaboratePage() const;
    QUrl shareCalendarsPage() const;
    QUrl itemInboxPage() const;
    QUrl managerTipsPage() const;
    QUrl otherProductivityTipsPage() const;
    QUrl knowledgebasePage() const;
    QUrl createNestedProjectsPage() const;
    QUrl downloadPage() const;
    QUrl bookDemoPage() const;
    QUrl incomingFilesPage() const;

    // The e-mails, as the links handed to the mail program.
    QUrl feedbackEmail() const;
    QUrl bugEmail() const;
    QUrl recommendEmail() const;
    // "mailto:<recipient>?subject=<subject>&body=<body>", each part percent-encoded by itself, so
    // that a "&" or "?" in a name or text stays inside its part. Empty when no link can be made.
    static QUrl emailLink(const QString& recipient, const QString& subject, const QString& body);

    // How a link leaves the program (the desktop by default; tests record instead).
    void setOpener(std::function<bool(const QUrl&)> open) { m_open = std::move(open); }
    // The training page, as the keep-running dialog asks for it.
    void openGetStartedFromExitMenu() { open(getStartedFromExitMenuPage()); }

private:
    QAction* addLink(const QString& title, const QString& objectName, QUrl (HelpMenu::*page)() const);
    QString setting(const QString& key) const;
    void open(const QUrl& url);
    static QUrl page(const QString& site, const QString& path, const QString& marker);
    QString supportSubject(const QString& format) const;

    UserDefaults& m_defaults;
    std::function<QString()> m_userFullName;
    std::function<bool(const QUrl&)> m_open;
};
