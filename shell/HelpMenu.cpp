/*
 * Builds the Help menu and the addresses behind its entries. Each entry holds a pointer to a
 * method that makes a URL; choosing it calls that method and passes the result to open(), which
 * hands it to a replaceable opener. Web addresses are joined by page() from a site and a fixed
 * path, and e-mails are made by emailLink() as mailto URLs, so both kinds take the same way out.
 * An empty URL is the shared sign that there is nothing to open.
 */
#include "shell/HelpMenu.h"

#include "model/Utils.h"
#include "platform/DesktopLinks.h"
#include "platform/UserDefaults.h"
#include "shell/ShellDefaults.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// Passed to page() as the query of links opened from the menu; a few links use a marker of their
// own or none.
const QString kMenuMarker = QStringLiteral("qx-mac-menu");

} // namespace

// The opener starts as the desktop's; setOpener() can replace it later, because the actions reach
// it through open() when they are triggered.
HelpMenu::HelpMenu(UserDefaults& defaults, std::function<QString()> userFullName, QWidget* parent)
    : QMenu(QStringLiteral("&Help"), parent), m_defaults(defaults), m_userFullName(std::move(userFullName)),
      m_open(DesktopLinks::open)
{
    setObjectName(QStringLiteral("helpMenu"));
    addLink(QStringLiteral("Get Started with Quexel"), QStringLiteral("openWWWgetStarted"), &HelpMenu::getStartedPage);
    addLink(QStringLiteral("Quexel Help Center"), QStringLiteral("openWWWknowledgebase"), &HelpMenu::knowledgebasePage);
    addSeparator();
    addLink(QStringLiteral("Using Tags"), QStringLiteral("openWWWuseTags"), &HelpMenu::useTagsPage);
    addLink(QStringLiteral("Sharing Files"), QStringLiteral("openWWWshareFiles"), &HelpMenu::shareFilesPage);
    addLink(QStringLiteral("Sharing Projects"), QStringLiteral("openWWWcollaborate"), &HelpMenu::collaboratePage);
    addLink(QStringLiteral("Syncing Your Calendar"), QStringLiteral("openWWWshareCalendars"), &HelpMenu::shareCalendarsPage);
    addLink(QStringLiteral("Setting Up Your Account"), QStringLiteral("openWWWitemInbox"), &HelpMenu::itemInboxPage);
    addLink(QStringLiteral("Nesting Projects"), QStringLiteral("openWWWcreateNestedProjects"),
            &HelpMenu::createNestedProjectsPage);
    addSeparator();
    addLink(QStringLiteral("Management Tips"), QStringLiteral("openWWWmanagerTips"), &HelpMenu::managerTipsPage);
    addLink(QStringLiteral("More Productivity Tips"), QStringLiteral("openWWWotherProductivityTips"),
            &HelpMenu::otherProductivityTipsPage);
    addLink(QStringLiteral("Book a Coaching Demo"), QStringLiteral("openWWWbookDemo"), &HelpMenu::bookDemoPage);
    addSeparator();
    addLink(QStringLiteral("Send Feedback…"), QStringLiteral("emailFeedbackToVornhalt"), &HelpMenu::feedbackEmail);
    addLink(QStringLiteral("Report a Bug…"), QStringLiteral("emailBugToVornhalt"), &HelpMenu::bugEmail);
    addLink(QStringLiteral("Recommend Quexel…"), QStringLiteral("emailRecommendQuexel"), &HelpMenu::recommendEmail);
    addLink(QStringLiteral("Upload Files for Support"), QStringLiteral("openIncomingFiles"), &HelpMenu::incomingFilesPage);
    addSeparator();
    addLink(QStringLiteral("Quexel Website"), QStringLiteral("openWWW"), &HelpMenu::webSite);
    addLink(QStringLiteral("Download Quexel"), QStringLiteral("openWWWopenDownloadPage"), &HelpMenu::downloadPage);
    addLink(QStringLiteral("Quexel on Facebook"), QStringLiteral("openFacebook"), &HelpMenu::facebookPage);
    addLink(QStringLiteral("Vornhalt on Twitter"), QStringLiteral("openTwitter"), &HelpMenu::twitterPage);
}

// The method pointer is called when the action is triggered, not while the menu is built, so a
// changed setting or user name shows up in the next click without rebuilding the menu.
QAction* HelpMenu::addLink(const QString& title, const QString& objectName, QUrl (HelpMenu::*page)() const)
{
    QAction* action = addAction(title, this, [this, page] { open((this->*page)()); });
    action->setObjectName(objectName);
    return action;
}

void HelpMenu::open(const QUrl& url)
{
    // An empty URL stops here without reaching the opener. The warning names only the scheme, such
    // as "mailto", not the whole address.
    if (url.isEmpty() || !m_open(url))
        qWarning().noquote() << QStringLiteral("The desktop did not open %1").arg(url.scheme());
}

QString HelpMenu::setting(const QString& key) const
{
    return m_defaults.stringValue(key);
}

// Joins the parts with exactly one slash between site and path, given that the path starts with
// one. A site "S//" with the path "/help/" and the marker "qx-mac-menu" gives
// "S/help/?qx-mac-menu"; an empty marker leaves out the "?" too.
QUrl HelpMenu::page(const QString& site, const QString& path, const QString& marker)
{
    QString address = site;
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    address += path;
    if (!marker.isEmpty())
        address += QLatin1Char('?') + marker;
    return QUrl(address);
}

QUrl HelpMenu::facebookPage() const
{
    // The setting is the complete address, so no path or marker is added. An empty setting gives
    // an empty URL, which open() refuses with a warning.
    return QUrl(setting(ShellDefaults::kFacebookPageAddress));
}

QUrl HelpMenu::twitterPage() const
{
    return QUrl(setting(ShellDefaults::kTwitterPageAddress));
}

QUrl HelpMenu::webSite() const
{
    // The path "/" puts back the slash that page() strips from the site.
    return page(setting(ShellDefaults::kWebSiteAddress), QStringLiteral("/"), QStringLiteral("qx-mac"));
}

QUrl HelpMenu::getStartedPage() const
{
    return page(setting(ShellDefaults::kWebSiteAddress), QStringLiteral("/help/how-to-use-quexel-on-linux/"), kMenuMarker);
}

// Leads to the same page as getStartedPage(); only the marker differs, which lets the site tell
// the two origins apart.
QUrl HelpMenu::getStartedFromExitMenuPage() const
{
    return page(setting(ShellDefaults::kWebSiteAddress), QStringLiteral("/help/how-to-use-quexel-on-linux/"),
                QStringLiteral("mac_keep_running"));
}

QUrl HelpMenu::useTagsPage() const
{
    return page(setting(ShellDefaults::kWebSiteAddress), QStringLiteral("/help/categorizing-projects-by-using-tags/"),
                kMenuMarker);
}

QUrl HelpMenu::shareFilesPage() const
{
    return page(setting(ShellDefaults::kWebSiteAddress), QStringLiteral("/help/how-to-share-and-upload-files-on-linux/"),
                kMenuMarker);
}

QUrl HelpMenu::collaboratePage() const
{
    return page(setting(ShellDefaults::kWebSiteAddress), QStringLiteral("/help/how-to-share-projects-on-mac/"), kMenuMarker);
}

QUrl HelpMenu::shareCalendarsPage() const
{
    return page(setting(ShellDefaults::kWebSiteAddress), QStringLiteral("/help/how-to-sync-your-calendar-with-quexel/"),
                kMenuMarker);
}

QUrl HelpMenu::itemInboxPage() const
{
    // Account setup lives on the sync server, so the base comes from Utils rather than from the
    // web site setting.
    return page(Utils::syncServerURL().toString(), QStringLiteral("/accounts/setup/"), kMenuMarker);
}

QUrl HelpMenu::managerTipsPage() const
{
    return page(setting(ShellDefaults::kWebSiteAddress),
                QStringLiteral("/productivity/management-essentials-series-be-proactive/"), kMenuMarker);
}

QUrl HelpMenu::otherProductivityTipsPage() const
{
    return page(setting(ShellDefaults::kWebSiteAddress), QStringLiteral("/productivity/"), kMenuMarker);
}

QUrl HelpMenu::knowledgebasePage() const
{
    return page(setting(ShellDefaults::kWebSiteAddress), QStringLiteral("/help/"), kMenuMarker);
}

QUrl HelpMenu::createNestedProjectsPage() const
{
    return page(setting(ShellDefaults::kWebSiteAddress),
                QStringLiteral("/help/can-i-create-a-subproject-or-nest-projects-within-each-other-on-mac/"), kMenuMarker);
}

QUrl HelpMenu::downloadPage() const
{
    // Like the account setup page, this is served by the sync server, so changing the web site
    // setting does not move it.
    return page(Utils::syncServerURL().toString(), QStringLiteral("/manage/downloads/"), kMenuMarker);
}

QUrl HelpMenu::bookDemoPage() const
{
    return page(setting(ShellDefaults::kWebSiteAddress), QStringLiteral("/demo/demo_coaching.php"), kMenuMarker);
}

QUrl HelpMenu::incomingFilesPage() const
{
    // The page the support export sends the user to as well.
    return QUrl(setting(ShellDefaults::kIncomingFilesAddress));
}

QString HelpMenu::supportSubject(const QString& format) const
{
    // All three values go in with a single arg() call, so a "%1" inside a user's name is not taken
    // for a placeholder. With type "T", version 3.1 and name "N", the bug format gives "Bug for T
    // v3.1 from N". Without a name function the name is empty.
    return format.arg(Utils::deviceType(), QCoreApplication::applicationVersion(),
                      m_userFullName ? m_userFullName() : QString());
}

// Differs from bugEmail() in mailbox and subject; both carry the device information as the body.
QUrl HelpMenu::feedbackEmail() const
{
    return emailLink(setting(ShellDefaults::kSupportEmail), supportSubject(QStringLiteral("Feedback for %1 v%2, rom %3")),
                     Utils::getDeviceInfo());
}

QUrl HelpMenu::bugEmail() const
{
    return emailLink(setting(ShellDefaults::kBugReportEmail), supportSubject(QStringLiteral("Bug for %1 v%2 from %3")),
                     Utils::getDeviceInfo());
}

// The empty recipient gives "mailto:?subject=…", leaving the user to fill in the address. The web
// address at the end of the body has no marker and is percent-encoded with the rest of the text by
// emailLink().
QUrl HelpMenu::recommendEmail() const
{
    return emailLink(QString(), QStringLiteral("Check out Quexel"),
                     QStringLiteral("I'm using Quexel for Mac. It's a simple and effective task manager for busy people. "
                                    "It is based on the Eisenhower Method, and it syncs between your iPhone, iPad, Mac "
                                    "and PC. ")
                         + page(setting(ShellDefaults::kWebSiteAddress), QStringLiteral("/macr"), QString()).toString());
}

QUrl HelpMenu::emailLink(const QString& recipient, const QString& subject, const QString& body)
{
    // Only "@" is exempt from encoding, and only in the recipient. A subject "Q&A now" becomes
    // "Q%26A%20now", so its "&" cannot start a new field. The result is plain ASCII, which makes
    // the Latin-1 conversion for the log lossless.
    const QByteArray text = "mailto:" + QUrl::toPercentEncoding(recipient, "@") + "?subject="
                            + QUrl::toPercentEncoding(subject) + "&body=" + QUrl::toPercentEncoding(body);
    qInfo().noquote() << QStringLiteral("urlString = '%1'").arg(QString::fromLatin1(text));
    // The bytes are already encoded, so they are parsed as such; building the URL from a plain
    // string would treat the percent signs differently.
    const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!url.isValid()) {
        qWarning() << "ERROR: Failed to create email url";
        // The empty URL makes open() report the failure instead of starting the mail program.
        return {};
    }
    return url;
}
