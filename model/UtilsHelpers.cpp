/*
 * Gathers small shared services: palette colours, image changes, questions to the user, text
 * cleaning, file and folder checks, mail and random choices. Questions go through one replaceable
 * presenter: setAlertPresenter installs it, runAlert calls it, and the upload questions interpret
 * its answer and keep lasting choices in UserDefaults. Until a presenter is installed, runAlert
 * logs a warning and returns 0, which the upload questions treat as a no. Apart from that
 * presenter and constants built at first use, state that outlasts a call lives in UserDefaults,
 * where abTest also keeps its draws.
 */
#include "model/Utils.h"

#include "model/SupportAddress.h"
#include "platform/UserDefaults.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLocale>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrlQuery>

#include <algorithm>

Q_LOGGING_CATEGORY(lcHelpers, "quexel.model.helpers")

namespace {

// These names identify stored settings: after a change of key, answers saved under the old one are
// no longer read.
const QString kAlwaysUploadFileKey = QStringLiteral("_always_upload_url_file");
const QString kAlwaysUploadMailKey = QStringLiteral("_always_upload_apple_mail");
const QString kHidingItemIconsKey = QStringLiteral("kHidingItemIcons");
const QString kMarketingPage = QStringLiteral("https://quexel.app");

// A local static, so it exists from the first call on, whether the setter or a question comes
// first. The reference is not const because setAlertPresenter assigns through it.
Utils::AlertPresenter& alertPresenter()
{
    static Utils::AlertPresenter presenter;
    return presenter;
}

// Callers read the result as 1000 plus the index of the pressed button in the alert's list, so 0
// matches no button.
int runAlert(const Utils::Alert& alert)
{
    const Utils::AlertPresenter& presenter = alertPresenter();
    if (!presenter) {
        qCWarning(lcHelpers) << "No one to show the alert" << alert.messageText;
        return 0;
    }
    return presenter(alert);
}

// The -1 tells colorWithHexColorString where the number ends.
int hexDigitValue(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

QColor rgb(int red, int green, int blue)
{
    return QColor(red, green, blue);
}

bool isUnderFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // Cleaning works on the text alone: it removes "." and ".." parts and doubled slashes but
    // follows no links.
    const QString cleanPath = QDir::cleanPath(path);
    const QString cleanFolder = QDir::cleanPath(folder);
    // The added slash keeps out neighbours with the same beginning: /optical is not under /opt.
    // The folder itself counts as inside.
    return cleanPath == cleanFolder || cleanPath.startsWith(cleanFolder + QLatin1Char('/'));
}

// One closing line for a message. The query is appended to kMarketingPage, the tagline describes
// the program, and getBeforeLink puts the word "Get" in front of the link in the HTML form.
struct Signature
{
    const char* query;
    const char* tagline;
    bool getBeforeLink;
};

const Signature kSignatures[] = {
    {"/qxe?b2", "the task manager for managers", false},
    {"/qxe?b3", "the to do list app for every platform", false},
    {"/qxe?b4", "the best task manager out there", true},
    {"/qxe?c1", "your second brain for tasks", false},
};

const Signature& randomSignature()
{
    // bounded(4) gives 0 to 3, so the number must follow the size of kSignatures when entries are
    // added or removed.
    return kSignatures[QRandomGenerator::global()->bounded(4)];
}

} // namespace

// ---- Colours and fonts ----

const QColor& Utils::mainBluePaletteColor() { static const QColor c = rgb(41, 164, 193); return c; }
// Each of these colours is built at its first call and then kept, so callers may hold on to the
// reference while the program runs.
const QColor& Utils::accentBluePaletteColor() { static const QColor c = rgb(10, 119, 196); return c; }
const QColor& Utils::darkGrayPaletteColor() { static const QColor c = rgb(83, 83, 83); return c; }
const QColor& Utils::mediumGrayPaletteColor() { static const QColor c = rgb(196, 196, 196); return c; }
const QColor& Utils::lightGrayPaletteColor() { static const QColor c = rgb(228, 228, 228); return c; }
const QColor& Utils::superLightGrayPaletteColor() { static const QColor c = rgb(245, 245, 245); return c; }
const QColor& Utils::systemBlueColor() { static const QColor c = rgb(27, 173, 248); return c; }
const QColor& Utils::systemBrownColor() { static const QColor c = rgb(162, 142, 145); return c; }
const QColor& Utils::systemGrayColor() { static const QColor c = rgb(142, 142, 145); return c; }
const QColor& Utils::systemGreenColor() { static const QColor c = rgb(99, 218, 56); return c; }
const QColor& Utils::systemOrangeColor() { static const QColor c = rgb(255, 149, 0); return c; }
const QColor& Utils::systemPinkColor() { static const QColor c = rgb(255, 41, 104); return c; }
const QColor& Utils::systemPurpleColor() { static const QColor c = rgb(204, 115, 225); return c; }
const QColor& Utils::systemRedColor() { static const QColor c = rgb(255, 59, 48); return c; }
const QColor& Utils::systemYellowColor() { static const QColor c = rgb(255, 204, 0); return c; }

// With item icons hidden, the text itself turns dark red; otherwise it stays black.
QColor Utils::textColorForOverdue()
{
    if (UserDefaults::standardUserDefaults().boolValue(kHidingItemIconsKey))
        return QColor::fromRgbF(0.7f, 0, 0);
    return QColor(Qt::black);
}

QColor Utils::notesTextColorForOverdue()
{
    if (UserDefaults::standardUserDefaults().boolValue(kHidingItemIconsKey))
        return QColor::fromRgbF(0.7f, 0, 0);
    return colorWithHexColorString(QStringLiteral("2C3539"));
}

// The text 2C3539 gives 0x2C, 0x35 and 0x39, that is red 44, green 53 and blue 57. A leading # is
// no digit, so such a text comes out black.
QColor Utils::colorWithHexColorString(const QString& text)
{
    // Read like a hexadecimal scanner: leading blanks, an optional 0x, then digits up to the
    // first other character; an overflow saturates. A text that starts with no digit is black.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (text.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0)
        i += 2;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigitValue(text.at(i));
        if (digit < 0)
            break;
        // Capping at each step keeps value * 16 within 64 bits however long the text is. A capped
        // value comes out white.
        value = qMin<quint64>(value * 16 + quint64(digit), 0xffffffffu);
    }
    // Only the low 24 bits are used, so of eight digits the first two have no effect.
    return QColor(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

// Finds the largest whole point size of the system font whose line height is at most the given
// number, trying downwards from that number. The result is 0 when no size fits or the number is
// below 1.
qreal Utils::fontSizeForPoints(qreal points)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (int size = int(points); size >= 1; --size) {
        font.setPointSize(size);
        if (QFontMetricsF(font).height() <= points)
            return size;
    }
    return 0;
}

// ---- Images ----

QImage Utils::imageResize(const QImage& image, const QSize& newSize)
{
    // A size with a zero or negative side counts as empty and gives a null image. Otherwise the
    // image is stretched to the exact size, without keeping its proportions.
    if (image.isNull() || newSize.isEmpty())
        return QImage();
    return image.scaled(newSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage Utils::roundCorners(const QImage& image)
{
    // A null image has height 0 as well and is handed back, so no painter is opened on an empty
    // one.
    if (image.height() == 0)
        return image;
    QImage rounded(image.size(), QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.setFillRule(Qt::OddEvenFill);
    // The radii are a sixth of each side: 120 by 60 gives 20 across and 10 down, so corners are
    // round only on a square image. What lies outside the path stays transparent.
    clip.addRoundedRect(QRectF(rounded.rect()), image.width() / 6.0, image.height() / 6.0);
    painter.setClipPath(clip);
    painter.drawImage(0, 0, image);
    return rounded;
}

QImage Utils::image(const QImage& source, const QColor& tintedWithColor)
{
    if (source.isNull() || !tintedWithColor.isValid())
        return source;
    // The conversion works on a copy, which leaves the source untouched, and gives it a format a
    // painter can draw on, which indexed images do not have.
    QImage tinted = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // SourceAtop colours only what the image already covers and keeps its alpha, so the shape
    // survives. A half-transparent tint mixes with the colours below it.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(tinted.rect(), tintedWithColor);
    return tinted;
}

QImage Utils::imageToGreyImage(const QImage& image)
{
    if (image.isNull())
        return QImage();
    // This format lets a scan line be read as QRgb values. Its alpha is not premultiplied, so the
    // grey level comes from a pixel's real colour even where it is partly transparent.
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int level = qGray(line[x]);
            line[x] = qRgba(level, level, level, qAlpha(line[x]));
        }
    }
    return grey;
}

// ---- Alerts and upload questions ----

void Utils::setAlertPresenter(AlertPresenter presenter)
{
    // Replaces the presenter set before; an empty one brings back the logged warning and the
    // answer 0.
    alertPresenter() = std::move(presenter);
}

void Utils::reportError(const QString& title, const QString& message)
{
    runAlert({Alert::Style::Informational, title, message, {QStringLiteral("OK")}});
}

// More than a test: with team features off it also shows an alert, so call it only where one may
// appear.
bool Utils::teamFeaturesCheck(bool collaborationEnabled)
{
    if (collaborationEnabled)
        return true;
    runAlert({Alert::Style::Warning, QStringLiteral("Team features disabled."),
              QStringLiteral("Team features are disabled for this account. Please contact ")
                  + SupportAddress::kBuiltIn + QStringLiteral(" for more information."),
              {QStringLiteral("OK")}});
    return false;
}

// No question appears when collaboration is off (the answer is no) or when "Always upload" was
// chosen earlier (the answer is yes). A refusal is not stored, so the next file asks again.
bool Utils::askUploadFile(const QString& fileName, bool collaborationEnabled)
{
    if (!collaborationEnabled)
        return false;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (defaults.boolValue(kAlwaysUploadFileKey))
        return true;
    const int answer = runAlert({Alert::Style::Warning, QStringLiteral("Upload file?"),
                                 QStringLiteral("Do you want to upload file '%1' and attach it to an item?").arg(fileName),
                                 {QStringLiteral("Upload"), QStringLiteral("Always upload"), QStringLiteral("Don't upload")}});
    // 1001 is the second button, "Always upload". It also means yes for the current file, so the
    // return below accepts both codes.
    if (answer == 1001) {
        defaults.setValue(kAlwaysUploadFileKey, true);
        defaults.synchronize();
    }
    return answer == 1000 || answer == 1001;
}

// True means linking the uploaded file, false keeping the local link. The buttons are ordered
// differently from askUploadFile: the first one (1000) is the no here, so yes is 1001 or 1002.
bool Utils::askUploadAppleMail(bool collaborationEnabled)
{
    if (!collaborationEnabled)
        return false;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (defaults.boolValue(kAlwaysUploadMailKey))
        return true;
    const int answer = runAlert(
        {Alert::Style::Warning, QStringLiteral("Local link or uploaded file?"),
         QStringLiteral("Do you want to keep a local link to this message, or just link to the uploaded file? A local "
                        "link is better if you use Apple Mail on Mac and iOS, but if you share this item with others, "
                        "they might not have access, so in that case we recommend linking the uploaded file.?"),
         {QStringLiteral("Link local"), QStringLiteral("Link uploaded file"), QStringLiteral("Always link uploaded file")}});
    if (answer == 1002) {
        defaults.setValue(kAlwaysUploadMailKey, true);
        defaults.synchronize();
    }
    return answer == 1001 || answer == 1002;
}

// The number is the limit named in the message, not the size of the file; comparing the two is up
// to the caller. The type of the second argument separates this overload from the one that takes a
// bool.
bool Utils::askUploadFile(const QString& fileName, qint64 dependingOnSize)
{
    // Sizes use steps of 1000, so 25000000 reads 25.0 MB in an English locale.
    const QString limit = QLocale().formattedDataSize(dependingOnSize, 1, QLocale::DataSizeSIFormat);
    const int answer = runAlert({Alert::Style::Warning, QStringLiteral("Big file warning"),
                                 QStringLiteral("The size of file %1 is bigger than %2. Do you want to upload the file?")
                                     .arg(fileName, limit),
                                 {QStringLiteral("Upload anyway"), QStringLiteral("Don't upload")}});
    return answer == 1000;
}

// ---- Text ----

QString Utils::firstLineWithContent(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        qsizetype begin = 0;
        qsizetype end = line.size();
        auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (begin < end && isBlank(line.at(begin)))
            ++begin;
        while (end > begin && isBlank(line.at(end - 1)))
            --end;
        // A line of blanks and tabs alone ends with begin equal to end and is passed over. Other
        // lines are returned without the blanks around them, while blanks between words stay.
        if (end > begin)
            return line.mid(begin, end - begin);
    }
    return QString();
}

// Characters are dropped, not replaced: a/b?.txt becomes ab.txt. A name made up of nothing else
// comes back empty, so callers should check for that.
QString Utils::sanitizeFileNameString(const QString& text)
{
    // Besides what file systems refuse, control characters (line breaks) and ";" go: a cleaned
    // name is also written into header parameters such as a form part's file name.
    static const QRegularExpression forbidden(QStringLiteral(R"([/\\?%*|"<>;\p{Cc}])"));
    return QString(text).remove(forbidden);
}

// Gives the inside of a JSON string; the surrounding quotes are left to the caller. The text a/b
// turns into a\/b.
QString Utils::JSONString(const QString& text)
{
    // Backslash first, so that the escapes added later are not doubled.
    QString escaped = text;
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    escaped.replace(QLatin1String("\""), QLatin1String("\\\""));
    escaped.replace(QLatin1String("/"), QLatin1String("\\/"));
    escaped.replace(QLatin1String("\n"), QLatin1String("\\n"));
    escaped.replace(QLatin1String("\b"), QLatin1String("\\b"));
    escaped.replace(QLatin1String("\f"), QLatin1String("\\f"));
    escaped.replace(QLatin1String("\r"), QLatin1String("\\r"));
    escaped.replace(QLatin1String("\t"), QLatin1String("\\t"));
    return escaped;
}

bool Utils::validateEmail(const QString& text)
{
    // The general RFC 5322 pattern, matched against the lower-cased text so capitals are accepted.
    static const QRegularExpression pattern(QStringLiteral(
        R"(\A(?:[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
        R"(|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*"))"
        R"(@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)"
        R"(|\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)"
        R"(|[a-z0-9-]*[a-z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\])\z)"));
    // The pattern is anchored at both ends, so a blank or line break around the address makes it
    // fail. A domain given by name needs at least one dot.
    return pattern.match(text.toLower()).hasMatch();
}

// Takes a bare address or one in angle brackets after a name. In the second case the split gives
// the name, the address and an empty last piece, and the search from the end stops at the address.
QString Utils::validateRichEmail(const QString& text)
{
    static const QRegularExpression brackets(QStringLiteral("[<>]"));
    const QStringList pieces = text.split(brackets);
    // The pieces hold names and addresses: only their number goes to the log.
    qCDebug(lcHelpers) << "components:" << pieces.size();
    for (auto it = pieces.crbegin(); it != pieces.crend(); ++it) {
        // Only the last piece with content is tried. If it is no valid address the result is
        // empty, with no return to the pieces before it.
        if (!it->isEmpty())
            return validateEmail(*it) ? *it : QString();
    }
    return QString();
}

QString Utils::signatureMessage()
{
    const Signature& signature = randomSignature();
    const QString link = QStringLiteral("<a href=\"%1%2\">Quexel</a>").arg(kMarketingPage, QLatin1String(signature.query));
    const QString before = signature.getBeforeLink ? QStringLiteral("Get ") : QString();
    // One arg call with several values fills the places in a single pass, so a percent sign inside
    // an inserted piece is not mistaken for a place.
    return QStringLiteral("<p><br><br><i>%1%2, %3.</i></p>\n").arg(before, link, QLatin1String(signature.tagline));
}

QString Utils::signatureMessageTextFormat()
{
    // Draws on its own, so the tagline need not match that of a signatureMessage call. The
    // getBeforeLink flag has no effect in this form.
    const Signature& signature = randomSignature();
    return QStringLiteral("Quexel, %1: %2%3\n")
        .arg(QLatin1String(signature.tagline), kMarketingPage, QLatin1String(signature.query));
}

// ---- Files, folders and e-mail ----

QString Utils::MIMETypeForURL(const QUrl& url)
{
    // The type follows from the name's ending alone, so the file need not exist. Only the part
    // after the last dot counts: archive.tar.gz is looked up as gz. A query in the address plays
    // no part.
    const QString suffix = QFileInfo(url.path()).suffix();
    if (!suffix.isEmpty()) {
        const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("file.") + suffix);
        if (!types.isEmpty())
            return types.first().name();
    }
    return QStringLiteral("application/octet-stream");
}

// A missing path, a folder and an empty file all give 0. A link counts with the size of its
// target, unlike the links inside a folder in sizeForFolderAtPath.
quint64 Utils::sizeForFileAtPath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return 0;
    return quint64(info.size());
}

quint64 Utils::sizeForFolderAtPath(const QString& path)
{
    const QFileInfo folder(path);
    if (!folder.isDir())
        return 0;
    quint64 total = 0;
    // Links are neither followed nor counted, so a link to a parent folder cannot loop.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // fileInfo() describes the entry that next() has just moved to, so this call must come
        // first.
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (!entry.isSymLink())
            total += quint64(entry.size());
    }
    return total;
}

// The system may name several download folders, and one match is enough. Links are not followed
// here, so a path counts where it is written, not where it leads.
bool Utils::IsInDownloadsFolder(const QString& path)
{
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    return std::any_of(folders.cbegin(), folders.cend(),
                       [&](const QString& folder) { return isUnderFolder(path, folder); });
}

bool Utils::IsInApplicationsFolder(const QString& path, const QString& homeFolder)
{
    // Links are followed, so a program linked into a program folder counts where it really is.
    const auto real = [](const QString& given) {
        // canonicalFilePath is empty for a path that does not exist; the cleaned text is used in
        // its place.
        const QString resolved = QFileInfo(given).canonicalFilePath();
        return resolved.isEmpty() ? QDir::cleanPath(given) : resolved;
    };
    const QString clean = real(path);
    if (isUnderFolder(clean, QStringLiteral("/opt")))
        return true;
    // Self-contained program images are kept in a folder named "Applications".
    if (clean.split(QLatin1Char('/')).contains(QStringLiteral("Applications")))
        return true;
    // Below the other prefixes only the folders that hold installed programs count, so a build
    // tree somewhere under /usr/src or the home folder is not taken for an installation.
    QStringList prefixes{QStringLiteral("/usr"), QStringLiteral("/usr/local")};
    // The home folder is resolved in the same way as the path; otherwise a home folder reached
    // through a link would not match. Without a home folder, only the system prefixes are tried.
    if (!homeFolder.isEmpty())
        prefixes.append(real(homeFolder) + QStringLiteral("/.local"));
    for (const QString& prefix : prefixes) {
        for (const char* folder : {"bin", "libexec", "lib", "lib64", "games"}) {
            // For /usr/local/bin/tool the match comes from the prefix /usr/local with the folder
            // bin.
            if (isUnderFolder(clean, prefix + QLatin1Char('/') + QLatin1String(folder)))
                return true;
        }
    }
    return false;
}

// Reads a script from the program's Qt resources, not from disk. An unknown name gives a null
// string, which the caller has to tell from a script's text.
QString Utils::getScriptStringWithName(const QString& name)
{
    QFile file(QStringLiteral(":/scripts/%1.sh").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// True means that a mail helper or mailto handler was launched, not that a message was sent.
// xdg-email is tried first because it can attach files; without it, a call with attachments fails
// before anything opens.
bool Utils::emailWithRecipients(const QStringList& recipients, const QString& subject, const QString& body,
                                const QStringList& attachmentPaths)
{
    // Recipients travel inside one mailto address, so none of them can pass for an option.
    QUrl mailto;
    mailto.setScheme(QStringLiteral("mailto"));
    mailto.setPath(recipients.join(QLatin1Char(',')));

    const QString mailer = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (!mailer.isEmpty()) {
        QStringList arguments = {QStringLiteral("--utf8")};
        if (!subject.isEmpty())
            arguments << QStringLiteral("--subject") << subject;
        if (!body.isEmpty())
            arguments << QStringLiteral("--body") << body;
        // Absolute paths let the helper find the attachments whatever folder it works in.
        for (const QString& attachment : attachmentPaths)
            arguments << QStringLiteral("--attach") << QFileInfo(attachment).absoluteFilePath();
        arguments << mailto.toString(QUrl::FullyEncoded);
        return QProcess::startDetached(mailer, arguments);
    }
    if (!attachmentPaths.isEmpty())
        return false; // a plain mailto address cannot carry files
    QUrlQuery query;
    // Subject and body are encoded before they go in, so a & or % in them stays part of the text
    // instead of starting a new field or an escape.
    if (!subject.isEmpty())
        query.addQueryItem(QStringLiteral("subject"), QString::fromUtf8(QUrl::toPercentEncoding(subject)));
    if (!body.isEmpty())
        query.addQueryItem(QStringLiteral("body"), QString::fromUtf8(QUrl::toPercentEncoding(body)));
    mailto.setQuery(query);
    return QDesktopServices::openUrl(mailto);
}

// ---- Other ----

bool Utils::abTest(const QString& key, int percentage)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The draw is made once for a key and stored. Later calls return that result, so a changed
    // percentage affects only keys without a stored value.
    if (!defaults.value(key).isValid())
        defaults.setValue(key, chance(percentage));
    return defaults.boolValue(key);
}

// bounded(100) gives 0 to 99, so 30 is met by the draws 0 to 29. A percentage of 0 is never met
// and 100 always is.
bool Utils::chance(int percentage)
{
    return QRandomGenerator::global()->bounded(100) < percentage;
}

// Draws a fraction from 0 up to, but not including, 100, so parts of a percent count: 0.5 is met
// about once in 200 calls.
bool Utils::chance(double percentage)
{
    return percentage > QRandomGenerator::global()->bounded(100.0);
}

QVariantList Utils::processOnDidLoadObjects(const QVariantList& objects)
{
    QVariantList flat;
    for (const QVariant& object : objects) {
        // Opens one level and keeps the order: a, [b, [c]], d becomes a, b, [c], d. An empty inner
        // list disappears, and other list types such as QStringList stay whole.
        if (object.typeId() == QMetaType::QVariantList)
            flat.append(object.toList());
        else
            flat.append(object);
    }
    return flat;
}
