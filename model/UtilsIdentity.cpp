/*
 * Builds the texts that describe this computer and program, along with the hash, hex and image
 * conversions kept beside them. The device identifier comes from a chain: a machine id is read
 * from the system or from a stored file, or created, then joined with the host name and the app
 * type and hashed with a salt. The finished identifier and the OS version are computed once per
 * process and kept in function-local statics. Changing the salt, the app type or the order of the
 * joined parts changes the resulting identifier.
 */
#include "model/Utils.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>
#include <QVersionNumber>

#include <sys/utsname.h>

#include <cstdlib>
#include <cstring>

Q_LOGGING_CATEGORY(lcIdentity, "quexel.model.identity")

namespace {

// Part of every device identifier; it never changes, or every computer would get a new identifier.
const QString kDeviceIDSalt = QStringLiteral("kvelmotarspindex");
const QString kStoredMachineIDFile = QStringLiteral("device_id");

// Accepts exactly 32 lower-case hex digits, the form QUuid::Id128 writes, so an id created by
// stableMachineID passes when it is read back.
bool isMachineID(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(text).hasMatch();
}

QString readMachineID(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // At most 256 bytes are read. Trimming removes the line end that stableMachineID writes, and
    // lowering the case lets an upper-case id pass the pattern.
    const QString text = QString::fromLatin1(file.read(256)).trimmed().toLower();
    return isMachineID(text) ? text : QString();
}

// A character that is not a hex digit counts as 0, so the in-place hexToBinary has no error
// result.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

} // namespace

// Part of the text hashed in deviceUIDFor, so a different value here gives a different device
// identifier.
QString Utils::appType()
{
    return QStringLiteral("RurOrazovavudav");
}

QString Utils::deviceType()
{
    return QStringLiteral("Rur Orazovavudav");
}

QString Utils::osVersion()
{
    // The lambda runs on the first call only. Kernel 6.1.20 gives "Linux-6.1"; the third number is
    // dropped.
    static const QString version = [] {
        int major = 0, minor = 0, bugFix = 0;
        getSystemVersionMajor(major, minor, bugFix);
        return QStringLiteral("Linux-%1.%2").arg(major).arg(minor);
    }();
    return version;
}

void Utils::getSystemVersionMajor(int& major, int& minor, int& bugFix)
{
    // Parsing stops at the first part that is not numeric: "5.10.0-8-amd64" gives 5, 10 and 0.
    // Numbers the text lacks come back as 0.
    const QVersionNumber kernel = QVersionNumber::fromString(QSysInfo::kernelVersion());
    major = kernel.majorVersion();
    minor = kernel.minorVersion();
    bugFix = kernel.microVersion();
}

QString Utils::appUserAgent()
{
    // The two-argument form of arg fills both places in one pass, so a "%2" inside the application
    // name is left alone.
    return QStringLiteral("%1/%2").arg(QCoreApplication::applicationName(),
                                       QCoreApplication::applicationVersion());
}

float Utils::offsetFromUTC()
{
    // Dividing by 3600.0 keeps fractions of an hour: an offset of 19800 seconds gives 5.5. Summer
    // time is included because the offset is that of the current moment.
    return float(QDateTime::currentDateTime().offsetFromUtc() / 3600.0);
}

QString Utils::machineName()
{
    struct utsname info;
    if (uname(&info) != 0)
        return QString();
    return QString::fromUtf8(info.machine);
}

QString Utils::getDeviceUID()
{
    // Fixed at the first call: a host name changed while the program runs has no effect until the
    // next start.
    static const QString identifier = deviceUIDFor(QSysInfo::machineHostName(), stableMachineID());
    return identifier;
}

QString Utils::deviceUIDFor(const QString& hostName, const QString& machineID)
{
    // Host names alone repeat across machines ("debian", "localhost"); the machine id tells them apart.
    return HashAndSalt(hostName.toLower() + machineID + appType());
}

// Tries the system's id first, then the one stored in the data folder, and creates a new one last.
// A file that is missing or holds no valid id reads as empty and leads to the next step.
QString Utils::stableMachineID(const QString& dataFolder, const QString& machineIDFile)
{
    const QString systemID = readMachineID(machineIDFile);
    if (!systemID.isEmpty())
        return systemID;

    const QString folder = dataFolder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        : dataFolder;
    const QString storedPath = QDir(folder).filePath(kStoredMachineIDFile);
    const QString storedID = readMachineID(storedPath);
    if (!storedID.isEmpty())
        return storedID;

    const QString newID = QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(folder);
    // QSaveFile replaces the target only on commit, so an interrupted write leaves no half-written
    // id behind.
    QSaveFile file(storedPath);
    // A failed store is only logged. The new id is still returned, and getDeviceUID keeps the
    // identifier made from it for the rest of the process.
    if (!file.open(QIODevice::WriteOnly) || file.write(newID.toLatin1() + '\n') < 0 || !file.commit())
        qCWarning(lcIdentity) << "Could not store the machine id in" << folder;
    return newID;
}

QString Utils::SHA1(const char* text)
{
    // A null pointer hashes like an empty text. The result is always 40 lower-case hex digits.
    const QByteArray bytes = text ? QByteArray(text, qsizetype(std::strlen(text))) : QByteArray();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QString Utils::SHA1fromString(const QString& text)
{
    // The temporary UTF-8 array lives until the full expression ends, so the pointer stays valid
    // during the call.
    return SHA1(text.toUtf8().constData());
}

QString Utils::HashAndSalt(const QString& text)
{
    return SHA1fromString(kDeviceIDSalt + text);
}

bool Utils::isHex(const QString& text)
{
    // No more than the first five characters are examined, and an empty text passes because the
    // loop does not run.
    const qsizetype count = qMin<qsizetype>(text.size(), 5);
    for (qsizetype i = 0; i < count; ++i) {
        const QChar c = text.at(i);
        const bool hexDigit = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hexDigit)
            return false;
    }
    return true;
}

// Decodes in place: "4a6F" becomes the two bytes 0x4a and 0x6f at the front of the buffer, and the
// bytes behind them keep their old content. The caller must take length / 2 as the new size. An
// odd last digit is ignored.
void Utils::hexToBinary(char* buffer, int length)
{
    if (!buffer || length < 2)
        return;
    // Writing at i never overtakes reading at 2 * i, so no digit is overwritten before it is used.
    for (int i = 0; i < length / 2; ++i)
        buffer[i] = char(16 * hexValue(buffer[2 * i]) + hexValue(buffer[2 * i + 1]));
}

QByteArray Utils::hexToBinary(const QString& text)
{
    QByteArray result;
    result.reserve(text.size() / 2);
    // The condition i + 1 < size drops an unpaired last character: "4a6" gives the single byte
    // 0x4a.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const QByteArray pair = text.mid(i, 2).toUtf8();
        result.append(char(std::strtoul(pair.constData(), nullptr, 16) & 0xff));
    }
    // The decoded bytes are user data: only their count goes to the log.
    qCDebug(lcIdentity) << "hexToBinary:" << result.size() << "bytes";
    return result;
}

QString Utils::imagetoPNGBase64(const QByteArray& imageData)
{
    // Any format QImage can decode is accepted and written again as PNG. A failure to decode or
    // encode gives a null string.
    QImage image;
    if (!image.loadFromData(imageData))
        return QString();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return QString();
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QString Utils::getDeviceInfo()
{
    int major = 0, minor = 0, bugFix = 0;
    getSystemVersionMajor(major, minor, bugFix);
    const QStringList languages = QLocale::system().uiLanguages();
    QString info = QStringLiteral("<br><ul>");
    // Texts from outside this method are HTML-escaped, since the result is markup and a "<" in a
    // name would break the list.
    info += QStringLiteral("<li>Quexel %1</li>").arg(QCoreApplication::applicationVersion().toHtmlEscaped());
    info += QStringLiteral("<li>%1, Linux %2.%3.%4</li>")
                .arg(QSysInfo::prettyProductName().toHtmlEscaped())
                .arg(major)
                .arg(minor)
                .arg(bugFix);
    info += QStringLiteral("<li>Device: %1</li>").arg(machineName().toHtmlEscaped());
    // value(0) gives an empty text when the system reports no language, where at(0) would need an
    // entry to exist.
    info += QStringLiteral("<li>Lang: %1</li>").arg(languages.value(0).toHtmlEscaped());
    info += QStringLiteral("</ul>");
    info += QStringLiteral("<p>Tip: A screen capture would be very useful. To get one, press the Print Screen "
                           "key. Most desktops save the screenshot as a .png file in your Pictures folder.</p>\n");
    return info;
}

// With a name, just that interface is considered, up or not. Without one, the first interface that
// is up, is not loopback and has a hardware address is taken.
QString Utils::getMacAddress(const QString& interfaceName)
{
    QNetworkInterface chosen;
    if (!interfaceName.isEmpty()) {
        chosen = QNetworkInterface::interfaceFromName(interfaceName);
    } else {
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& candidate : interfaces) {
            const auto flags = candidate.flags();
            if (flags.testFlag(QNetworkInterface::IsUp) && !flags.testFlag(QNetworkInterface::IsLoopBack)
                && !candidate.hardwareAddress().isEmpty()) {
                chosen = candidate;
                break;
            }
        }
    }
    if (!chosen.isValid() || chosen.hardwareAddress().isEmpty()) {
        const QString failure = QStringLiteral("if_nametoindex failure");
        qCWarning(lcIdentity).noquote() << "Error getting mac address:" << failure;
        // Failure comes back as this text and not as an empty string, so a caller has to compare
        // against it.
        return failure;
    }
    // The address identifies the computer: it is returned, never logged.
    return chosen.hardwareAddress().toUpper();
}
