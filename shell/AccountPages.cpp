/*
 * Builds the addresses of the sync server's account pages and hands them to one of two browser
 * callbacks given at construction. Each command joins its path to the base address, adds a query,
 * and passes the result with an event name to showInside or showOutside. The base address is asked
 * for anew by each command, so none of them holds on to an earlier server. addTo offers the
 * commands in a menu, with this object as their receiver.
 */
#include "shell/AccountPages.h"

#include "model/Utils.h"
#include "platform/Analytics.h"
#include "platform/widgets/MenuCommand.h"

#include <QCoreApplication>
#include <QMenu>

namespace {

// The format needs the places %1 to %4. One arg call with four values fills them in a single pass,
// so a percent sequence inside the path, such as %20, is not taken for a place as it could be with
// chained calls.
QString clientValues(const QString& format, const QString& path)
{
    return format.arg(path, Utils::appType(), Utils::getDeviceUID(), QCoreApplication::applicationVersion());
}

} // namespace

AccountPages::AccountPages(Services services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
}

QString AccountPages::baseAddress()
{
    // Scheme, host and port stay. The path is cleared and a trailing slash stripped because the
    // callers append paths that begin with a slash.
    QUrl server = Utils::syncServerURL();
    server.setPath(QString());
    server.setQuery(QString());
    server.setFragment(QString());
    return server.toString(QUrl::StripTrailingSlash);
}

QString AccountPages::embeddedURLString(const QString& address)
{
    return clientValues(QStringLiteral("%1?embedded&app_type=%2&type=%3&version=%4"), address);
}

void AccountPages::showInside(const QString& address, const QString& event)
{
    // The event does not depend on the callback: it is recorded even when none is set. An empty
    // event name records nothing.
    if (m_services.showInInternalBrowser)
        m_services.showInInternalBrowser(QUrl(address));
    if (!event.isEmpty())
        Analytics::recordEvent(event);
}

void AccountPages::showOutside(const QString& address, const QString& event)
{
    // The callback's bool result has no influence on the event, which counts the request and not
    // its success.
    if (m_services.openInBrowser)
        m_services.openInBrowser(QUrl(address));
    if (!event.isEmpty())
        Analytics::recordEvent(event);
}

void AccountPages::showAccountManagementPage()
{
    showInside(embeddedURLString(baseAddress() + QStringLiteral("/manage/account/")), QStringLiteral("Show Team"));
}

void AccountPages::showCollaboratorsManagementPage()
{
    showInside(embeddedURLString(baseAddress() + QStringLiteral("/manage/edit_collaborators/")),
               QStringLiteral("Show Collaborators"));
}

void AccountPages::showDownloadsPage()
{
    // Opens in the user's browser, yet carries the same embedded query as the pages shown inside.
    showOutside(embeddedURLString(baseAddress() + QStringLiteral("/manage/downloads/")), QStringLiteral("Show Download"));
}

void AccountPages::openResetPassword()
{
    showInside(embeddedURLString(baseAddress() + QStringLiteral("/accounts/password/reset/")),
               QStringLiteral("Reset Password"));
}

void AccountPages::openPersonalInfo()
{
    showInside(embeddedURLString(baseAddress() + QStringLiteral("/accounts/user/")), QStringLiteral("Show Personal Info"));
}

void AccountPages::openBusinessInfo()
{
    showInside(embeddedURLString(baseAddress() + QStringLiteral("/accounts/business/")), QStringLiteral("Show Business Info"));
}

void AccountPages::openEmailPreferences()
{
    showInside(embeddedURLString(baseAddress() + QStringLiteral("/accounts/unsubscribe/")),
               QStringLiteral("Show Email Preferences"));
}

void AccountPages::showCalendarFeeds()
{
    // The empty event name means that opening this page is not recorded.
    showInside(embeddedURLString(baseAddress() + QStringLiteral("/qxweb/feeds/")), QString());
}

void AccountPages::associateEvernoteAccount()
{
    // This page takes the client's values but not the embedded layout.
    showInside(clientValues(QStringLiteral("%1?app_type=%2&type=%3&version=%4"), baseAddress() + QStringLiteral("/evernote/import/")),
               QString());
}

void AccountPages::showHotList()
{
    // Sends the bare embedded flag without the client's values. The query is already part of the
    // address, so embeddedURLString must not be applied: it would add a second question mark.
    showInside(baseAddress() + QStringLiteral("/hot/?embedded"), QString());
}

void AccountPages::changeAvatar()
{
    showInside(baseAddress() + QStringLiteral("/avatar/change/?embedded"), QStringLiteral("Show Change Avatar"));
}

void AccountPages::deleteAvatar()
{
    showInside(baseAddress() + QStringLiteral("/avatar/delete/?embedded"), QString());
}

void AccountPages::deleteAvatars()
{
    // The address is the one deleteAvatar uses; only the browser it opens in differs.
    showOutside(baseAddress() + QStringLiteral("/avatar/delete/?embedded"), QString());
}

void AccountPages::addTo(QMenu* menu)
{
    // The titles are translated and the names are not, so code can refer to a name whatever the
    // language.
    const auto add = [this, menu](const QString& title, const QString& name, void (AccountPages::*command)()) {
        addMenuCommand(menu, title, name, this, command);
    };
    menu->addSeparator();
    add(tr("Account and Team…"), QStringLiteral("showAccountManagementPageAction"), &AccountPages::showAccountManagementPage);
    add(tr("Collaborators…"), QStringLiteral("showCollaboratorsManagementPageAction"),
        &AccountPages::showCollaboratorsManagementPage);
    add(tr("Personal Info…"), QStringLiteral("openPersonalInfoAction"), &AccountPages::openPersonalInfo);
    add(tr("Business Info…"), QStringLiteral("openBusinessInfoAction"), &AccountPages::openBusinessInfo);
    add(tr("Reset Password…"), QStringLiteral("openResetPasswordAction"), &AccountPages::openResetPassword);
    add(tr("Email Preferences…"), QStringLiteral("openEmailPreferencesAction"), &AccountPages::openEmailPreferences);
    add(tr("Calendar Feeds…"), QStringLiteral("showCalendarFeedsAction"), &AccountPages::showCalendarFeeds);
    add(tr("Link Evernote Account…"), QStringLiteral("associateEvernoteAccountAction"), &AccountPages::associateEvernoteAccount);
    add(tr("Hot List…"), QStringLiteral("showHotListAction"), &AccountPages::showHotList);
    menu->addSeparator();
    add(tr("Change Avatar…"), QStringLiteral("changeAvatarAction"), &AccountPages::changeAvatar);
    add(tr("Delete Avatar…"), QStringLiteral("deleteAvatarAction"), &AccountPages::deleteAvatar);
    add(tr("Delete All Avatars in Browser…"), QStringLiteral("deleteAvatarsAction"), &AccountPages::deleteAvatars);
    menu->addSeparator();
    add(tr("Downloads…"), QStringLiteral("showDownloadsPageAction"), &AccountPages::showDownloadsPage);
}
