#pragma once

#include <QString>

// The user-defaults keys the shell reads and writes.
namespace ShellDefaults {

inline const QString kCrashOnExceptions = QStringLiteral("NSApplicationCrashOnExceptions");
inline const QString kNumberOfRuns = QStringLiteral("kNumberOfRuns");
inline const QString kLaunchAmounts = QStringLiteral("kLaunchAmounts");
inline const QString kFontSize = QStringLiteral("fontsize");
// The font tier of the item lists, as FontTier reads it.
inline const QString kFontTier = QStringLiteral("FONT_TIER");
inline const QString kStatusBarApp = QStringLiteral("kStatusBarApp");
inline const QString kLaunchOnStart = QStringLiteral("kLaunchOnStart");
inline const QString kAskTerminate = QStringLiteral("kAskTerminate");
inline const QString kIsRunning = QStringLiteral("qxIsRunning");
// Set while the program runs, removed by its quit: found at a start, the last run ended uncleanly.
inline const QString kRunInProgress = QStringLiteral("qxRunInProgress");
inline const QString kUpdateFeedURL = QStringLiteral("kUpdateFeedURL");
inline const QString kAltUpdateFeedURL = QStringLiteral("kAltUpdateFeedURL");
inline const QString kWebAppAddress = QStringLiteral("kWebAppAddress");
inline const QString kWebSiteAddress = QStringLiteral("kWebSiteAddress");
inline const QString kIncomingFilesAddress = QStringLiteral("kIncomingFilesAddress");
inline const QString kSupportEmail = QStringLiteral("kSupportEmail");
inline const QString kBugReportEmail = QStringLiteral("kBugReportEmail");
inline const QString kFacebookPageAddress = QStringLiteral("kFacebookPageAddress");
inline const QString kTwitterPageAddress = QStringLiteral("kTwitterPageAddress");
inline const QString kBrowserExtensionAddress = QStringLiteral("kBrowserExtensionAddress");
inline const QString kAskChromeExtension = QStringLiteral("ASK_CHROME_EXTENSION");
// The mail domain of the quadrants' e-mail-in addresses.
inline const QString kEmailInDomain = QStringLiteral("kEmailInDomain");
// The session value registered by the sync engine; never exported, removed by a reset.
inline const QString kCurrentSessionID = QStringLiteral("_currentSessionID");

} // namespace ShellDefaults
