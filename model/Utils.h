#pragma once

#include "platform/FetchRequest.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <compare>
#include <functional>
#include <optional>

class ManagedObject;
class TODOItem;
class TODOList;
class User;

// Helpers shared by every part of the program: dates, client identity and hashing, links of the
// "quexel" scheme, colours, images, text and file helpers. Class operations only.
class Utils
{
public:
    Utils() = delete;

    // ---- Dates ----

    // The one date text of the server protocol: UTC, "yyyy-MM-dd'T'HH:mm:ss", no fraction, no zone.
    // Safe to use from several threads.
    class DateFormatter
    {
    public:
        QString stringFromDate(const QDateTime& date) const; // empty for an invalid date
        QDateTime dateFromString(const QString& text) const; // invalid unless the whole text matches
    };
    static const DateFormatter& dateFormatter();

    // A repeating item needs both a due date and a frequency other than "Never".
    static bool itemIsRecurrent(const QDateTime& dueDate, const QString& frequency);

    // Short texts and colours of item icons and date buttons ("soon", "5h", "2d", "4w", "1m", "1y").
    static QString timeUntil(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());
    static QColor warningcolorForDate(const QDateTime& date,
                                      const QDateTime& now = QDateTime::currentDateTime());

    // Fixed at their first use for the rest of the process (not moved on at midnight).
    static QDateTime today();
    static QDateTime todayWithTimeZone(); // seconds removed

    static QDateTime beginningOfDay(const QDateTime& date);
    static QDateTime endOfDay(const QDateTime& date); // 23:59:59
    static QDateTime stripTimeOfDay(const QDateTime& date);
    static QDateTime stripSeconds(const QDateTime& date);
    static QDateTime addHour(int hour, const QDateTime& date); // the date's day at that hour sharp
    static QDateTime convertDate(const QDateTime& date, int sharpHour);
    static QDateTime addYear(int years, const QDateTime& date); // day precision
    static QDateTime update(const QDateTime& date, int hour, int minute, int second);

    // Orders two dates with their all-day flags; absent dates go last. less means ascending.
    static std::weak_ordering compare(const QDateTime& first, bool firstAllDay, const QDateTime& second,
                                      bool secondAllDay);
    // A date less than one second after 1970-01-01T00:00:00Z counts as absent.
    static bool isAbsentDate(const QDateTime& date);

    // Calendar days from the first date's day to the second date's day (negative when earlier).
    static qint64 daysFromDate(const QDateTime& from, const QDateTime& to);
    static qint64 daysBetweenDate(const QDateTime& from, const QDateTime& to);
    static qint64 hoursFromDate(const QDateTime& from, const QDateTime& to);
    static qint64 minutesFromDate(const QDateTime& from, const QDateTime& to);

    static int dayOfTheWeek(const QDateTime& date); // 1 Sunday .. 7 Saturday
    static bool dateIsWeekend(const QDateTime& date);

    static QString dateToText(const QDateTime& date, bool isAllDay);
    static QString dateToTextDelta(const QDateTime& date, bool isAllDay,
                                   const QDateTime& now = QDateTime::currentDateTime());
    static QString secondsToText(quint64 seconds, bool shortStyle);

    // ---- Client identity and hashing ----

    static QString appType();    // the platform value sent to the server
    static QString deviceType();
    static QString osVersion();  // "Linux-<major>.<minor>" of the running kernel, computed once
    static void getSystemVersionMajor(int& major, int& minor, int& bugFix);
    static QString appUserAgent();  // "<application name>/<version>"
    static float offsetFromUTC();   // hours east of UTC now, 5.5 for +05:30
    static QString machineName();   // the hardware name, e.g. x86_64

    // The stable identifier of this computer: 40 lower-case hex digits, computed once per process
    // from the lower-cased host name and the machine's stable id.
    static QString getDeviceUID();
    static QString deviceUIDFor(const QString& hostName, const QString& machineID);
    // /etc/machine-id, or a random id stored once in the data folder (the application's data
    // location when none is given) where that file is missing.
    static QString stableMachineID(const QString& dataFolder = QString(),
                                   const QString& machineIDFile = QStringLiteral("/etc/machine-id"));

    static QString SHA1(const char* text);      // of the bytes before the first NUL
    static QString SHA1fromString(const QString& text);
    static QString HashAndSalt(const QString& text);

    static bool isHex(const QString& text); // looks at the first five characters only
    static void hexToBinary(char* buffer, int length); // decodes in place into the first length/2 bytes
    static QByteArray hexToBinary(const QString& text);

    static QString imagetoPNGBase64(const QByteArray& imageData); // a data URL; empty when unreadable
    static QString getDeviceInfo(); // HTML block appended to feedback e-mails
    // The hardware address of the named interface (the first active non-loopback one when no name
    // is given) as "AA:BB:CC:DD:EE:FF", or a failure text.
    static QString getMacAddress(const QString& interfaceName = QString());

    // ---- Links ----

    // The sync server's address: the setting "sync_server_url", else the built-in address.
    static QUrl syncServerURL();
    static QString syncServerHost(); // with ":port" when the address names a port

    static QString urlPrefixForItems();
    static QString urlPrefixForProjects();
    static QString urlPrefixForItemTag();
    static QString urlPrefixForProjectTag();
    static QString urlPrefixForItemDiff();
    static QString webUrlPrefix();
    static QString webUrlPrefixForItems();
    static QString webUrlPrefixForProjects();
    static QString QXWebUrlPrefixForProjects();

    // Empty URLs for ids the server does not know (item 0, project 0 or negative).
    static QUrl urlForItem(qint64 serverID);
    static QUrl urlForProject(qint64 projectID);
    static QUrl urlForItemDiffView(qint64 serverID);
    static QUrl webUrlForItemServerID(qint64 serverID, bool noredirect = false);
    static QUrl webUrlForProject(qint64 projectID);
    static QUrl QXWebUrlForProject(qint64 projectID);

    static bool isQXProtocolURL(const QUrl& url);
    // A link of the sync server's host or one of its subdomains (whatever the scheme).
    static bool isQXURL(const QUrl& url);
    static bool isBlankProtocolURL(const QUrl& url);
    static bool isSyncProtocolURL(const QUrl& url);
    static bool isMasterListProtocolURL(const QUrl& url);
    static bool isInboxProtocolURL(const QUrl& url);
    static bool isIncomingProjectsProtocolURL(const QUrl& url);
    static bool isProjectCommentsProtocolURL(const QUrl& url);
    static bool isItemCommentsProtocolURL(const QUrl& url);
    static bool isNoredirectURL(const QUrl& url);

    enum NavigationKind { NotNavigation = 0, WelcomeNavigation = 1, SyncNavigation = 2,
                          MasterListNavigation = 3, InboxNavigation = 4 };
    static NavigationKind detectQXNavigationURLfromURL(const QUrl& url);

    static std::optional<qint64> itemIDFromURL(const QUrl& url);
    static std::optional<qint64> projectIDFromURL(const QUrl& url);
    static QString itemTagFromURL(const QUrl& url); // null when the link holds no tag
    static QString listTagFromURL(const QUrl& url);
    static std::optional<qint64> idFromURI(const QString& resourceURI);
    static QString getQueryComponentWithName(const QString& name, const QUrl& url);

    // Path components as the link parser sees them: "/" first for an absolute path, then the
    // non-empty segments, each percent-decoded on its own.
    static QStringList pathComponents(const QUrl& url);

    // ---- Colours and fonts ----

    static const QColor& mainBluePaletteColor();
    static const QColor& accentBluePaletteColor();
    static const QColor& darkGrayPaletteColor();
    static const QColor& mediumGrayPaletteColor();
    static const QColor& lightGrayPaletteColor();
    static const QColor& superLightGrayPaletteColor();
    static const QColor& systemBlueColor();
    static const QColor& systemBrownColor();
    static const QColor& systemGrayColor();
    static const QColor& systemGreenColor();
    static const QColor& systemOrangeColor();
    static const QColor& systemPinkColor();
    static const QColor& systemPurpleColor();
    static const QColor& systemRedColor();
    static const QColor& systemYellowColor();
    static QColor textColorForOverdue();
    static QColor notesTextColorForOverdue();

    static QColor colorWithHexColorString(const QString& text);
    static qreal fontSizeForPoints(qreal points);

    // ---- Images ----

    static QImage imageResize(const QImage& image, const QSize& newSize);
    static QImage roundCorners(const QImage& image);
    static QImage image(const QImage& source, const QColor& tintedWithColor); // covers opaque pixels
    static QImage imageToGreyImage(const QImage& image);

    // ---- Alerts and upload questions ----

    // A modal alert as the interface layer shows it. The answer is 1000 for the first button,
    // 1001 for the second and so on, or 0 when nobody could be asked.
    struct Alert
    {
        enum class Style { Informational, Warning };
        Style style = Style::Informational;
        QString messageText;
        QString informativeText;
        QStringList buttons;
    };
    using AlertPresenter = std::function<int(const Alert&)>;
    static void setAlertPresenter(AlertPresenter presenter);

    static void reportError(const QString& title, const QString& message);
    static bool teamFeaturesCheck(bool collaborationEnabled);
    static bool askUploadFile(const QString& fileName, bool collaborationEnabled);
    static bool askUploadAppleMail(bool collaborationEnabled);
    static bool askUploadFile(const QString& fileName, qint64 dependingOnSize);

    // ---- Text ----

    static QString firstLineWithContent(const QString& text);
    // Removes / \ ? % * | " < > ; and control characters.
    static QString sanitizeFileNameString(const QString& text);
    static QString JSONString(const QString& text);
    static bool validateEmail(const QString& text);
    static QString validateRichEmail(const QString& text); // the address of "Name <address>"
    static QString signatureMessage();
    static QString signatureMessageTextFormat();

    // ---- Files, folders and e-mail ----

    static QString MIMETypeForURL(const QUrl& url);
    static quint64 sizeForFileAtPath(const QString& path);   // 0 for a folder or a missing path
    static quint64 sizeForFolderAtPath(const QString& path); // 0 for a file or a missing path
    static bool IsInDownloadsFolder(const QString& path);
    // The one rule for whether a program file is installed: below /opt, in a program folder (bin,
    // libexec, lib, lib64, games) of /usr, /usr/local or the user's ~/.local, or inside a folder
    // named "Applications"; not in a build tree, a download or a mounted image.
    static bool IsInApplicationsFolder(const QString& path, const QString& homeFolder = QDir::homePath());
    static QString getScriptStringWithName(const QString& name); // the resource ":/scripts/<name>.sh"
    static bool emailWithRecipients(const QStringList& recipients, const QString& subject,
                                    const QString& body, const QStringList& attachmentPaths);

    // ---- Other ----

    // The A/B group of a test: drawn once, then kept in the user defaults under the key.
    static bool abTest(const QString& key, int percentage = 50);
    static bool chance(int percentage);    // a uniform 0-99 below the percentage
    static bool chance(double percentage); // the percentage above a uniform real in [0, 100)
    static QVariantList processOnDidLoadObjects(const QVariantList& objects); // flattens one level

    // ---- Items and projects ----

    static bool itemIsRecurrent(const TODOItem& item);
    // By due (start) date with the all-day flags, absent dates last; equal dates by completion
    // percentage, lower first.
    static std::weak_ordering compareDueDates(const TODOItem& first, const TODOItem& second);
    static std::weak_ordering compareStartDates(const TODOItem& first, const TODOItem& second);

    // Links of an item or a project; empty while the server does not know it.
    static QUrl urlForItem(const TODOItem& item);
    static QUrl urlForProject(const TODOList& project);
    static QUrl urlForItemDiffView(const TODOItem& item);
    static QUrl webUrlForItem(const TODOItem& item);
    static QUrl webUrlForProject(const TODOList& project);
    static QUrl QXWebUrlForProject(const TODOList& project);

    static Predicate filterForItemsThatHaveDueDate();
    static Predicate filterForItemsThatHaveStartDate();
    // Open items whose due date is not after `now`.
    static Predicate filterForOverdueItems(const QDateTime& now = QDateTime::currentDateTime());
    static Predicate filterForItemsThatHaveFiles();
    static Predicate filterForItemsThatHaveReminder(); // a reminder that is switched on

    // ---- Sorting and filter predicates ----

    // An id handed over as a number: the whole number it holds, which an id attribute equals when
    // a predicate says so; nothing for no value, a text, a flag or a fraction.
    static std::optional<qint64> wholeNumber(const QVariant& value);

    // The dates that stand for "no lower bound" and "no upper bound" in the date-range filters.
    static const QDateTime& distantPast();   // 0001-01-01T00:00:00Z
    static const QDateTime& distantFuture(); // 4001-01-01T00:00:00Z

    // Date ranges [minDate, maxDate) over one item date; an invalid date or the distant past
    // (future) is no bound. Without bounds: always true, except that due dates then still require
    // a due date and completion dates a completion date.
    static Predicate filterItemsWithCreationBetweenMinDate(const QDateTime& minDate, const QDateTime& maxDate);
    static Predicate filterItemsWithTimestampBetweenMinDate(const QDateTime& minDate, const QDateTime& maxDate);
    static Predicate filterItemsWithDelegationDatesBetweenMinDate(const QDateTime& minDate, const QDateTime& maxDate);
    static Predicate filterItemsWithCompletionDatesBetweenMinDate(const QDateTime& minDate, const QDateTime& maxDate);
    static Predicate filterItemsWithDueDatesBetweenMinDate(const QDateTime& minDate, const QDateTime& maxDate);

    static Predicate filterFollowedItems();
    // Items owned by (created by, completed by) one of the user names, or with negate by none of
    // them; no names: always true.
    static Predicate filterByOwnerUsernames(const QStringList& usernames, bool negate = false);
    static Predicate filterByCreators(const QStringList& usernames, bool negate = false);
    static Predicate filterByCompletedBy(const QStringList& usernames, bool negate = false);

    // Items whose name or notes contain the text, ignoring case and accents; nothing for no text.
    static std::optional<Predicate> filterBySearchString(const QString& text);
    using ItemDictionary = QMap<QString, QList<TODOItem*>>;
    // Narrows every list of the dictionary in place to the items matching the text, and returns
    // the keys whose lists are not empty. Nothing for an empty dictionary; the dictionary itself
    // for an empty text.
    static std::optional<ItemDictionary> filterItemsBySearchField(const QString& text, ItemDictionary& itemDictionary);
    static ItemDictionary filterItemsByOwner(const QString& username, const ItemDictionary& itemDictionary);
    static std::function<bool(const User&)> predicateToFilterUsersByEmailWithText(const QString& text);

    static QList<TODOItem*> olderFirst(const QList<TODOItem*>& items); // undated items last
    // By lower-cased name, nameless last; equal names by index, ascending.
    static QList<TODOItem*> alphabeticalByName(const QList<TODOItem*>& items);
    static QList<TODOList*> alphabeticalByName(const QList<TODOList*>& projects);
    static QList<TODOItem*> sortByIndex(const QList<TODOItem*>& items, bool ascending);
    static QList<TODOList*> sortByIndex(const QList<TODOList*>& projects, bool ascending);
    static QList<TODOItem*> sortByAlphabetical(const QList<TODOItem*>& items, bool ascending);
    static QList<TODOList*> sortByAlphabetical(const QList<TODOList*>& projects, bool ascending);
    // The first non-zero result of the descriptors in turn, 0 when all agree (or there are none).
    static int compareObject(const ManagedObject& first, const ManagedObject& second,
                             const QList<SortDescriptor>& sortDescriptors);
    // Orders collaborators: those whose e-mail (full name) begins with the text first, then Z to A.
    using UserOrder = std::function<bool(const User&, const User&)>;
    static UserOrder sortDescriptorsToSortUserByEmailWithText(const QString& text);
    static UserOrder sortDescriptorsToSortUserByFullnameWithText(const QString& text);
    // Whether the text begins with a non-empty prefix.
    static bool string(const QString& text, const QString& hasPrefix, bool caseInsensitive);
};
