/*
 * Puts a yes/no question to the user at most once per stored flag. Yes opens an address read from
 * the user defaults. Declining and a failed open both end in the same follow-up alert, which names
 * that address and differs only in its headline.
 */
#include "shell/BrowserExtensionOffer.h"

#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"
#include "shell/ShellDefaults.h"

BrowserExtensionOffer::BrowserExtensionOffer(UserDefaults& defaults, AlertPresenter& alerts,
                                             std::function<bool(const QUrl&)> open)
    : m_defaults(defaults), m_alerts(alerts), m_open(std::move(open))
{
}

void BrowserExtensionOffer::addChromeExtension(qint64 launchAmounts)
{
    // With kFirstLaunch at 3, counts 1 and 2 return before the flag is set, so the question stays
    // due; 3 or any higher count asks it.
    if (m_defaults.boolValue(ShellDefaults::kAskChromeExtension) || launchAmounts < kFirstLaunch)
        return;
    // Set before the modal alert runs, so the offer counts as made whatever the answer.
    m_defaults.setValue(ShellDefaults::kAskChromeExtension, true);

    Alert offer;
    offer.message = QStringLiteral("Install Quexel for Chrome?");
    offer.informativeText = QStringLiteral(
        "Do you want to install the Quexel extension for Chrome? With our extension, you can click to send links to "
        "your inbox. It also integrates with Gmail to make it easier to forward messages to your account.");
    offer.buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    if (m_alerts.runModal(offer) != AlertPresenter::kFirstButton) {
        tellWhereToInstallLater(QStringLiteral("No problem"));
        return;
    }
    if (!m_open(QUrl(m_defaults.stringValue(ShellDefaults::kBrowserExtensionAddress))))
        tellWhereToInstallLater(QStringLiteral("The extension's page could not be opened"));
}

void BrowserExtensionOffer::tellWhereToInstallLater(const QString& message)
{
    Alert later;
    later.message = message;
    later.informativeText = QStringLiteral("You can always go to ") + m_defaults.stringValue(ShellDefaults::kBrowserExtensionAddress)
                            + QStringLiteral(" and install at a later time.");
    later.buttons = {QStringLiteral("Ok")};
    m_alerts.runModal(later);
}
