/*
 * Checks the helpers that turn bytes and machine data into text or back: SHA-1 digests, device and
 * machine ids, hex decoding, PNG data URLs, the UTC offset and the values that describe the
 * client. Where the input is fixed the exact result is compared; where it depends on a salt or on
 * the running machine, only the form, the repeatability or a difference is checked. The machine id
 * test passes its own file and folder paths, so it does not depend on the system's id.
 */
#include "model/Utils.h"

#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>

namespace {

// A SHA-1 digest has 20 bytes, written as two lower-case hex digits each, hence 40 characters.
bool isDigest(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{40}$"));
    return pattern.match(text).hasMatch();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(UtilsIdentity, Sha1MatchesReferenceDigests)
{
    struct Case
    {
        QByteArray message;
        const char* digest;
    };
    // SHA-1 works on 64-byte blocks and appends one marker byte and an 8-byte length. 55 + 1 + 8
    // is exactly 64, so 55 bytes fit one block, 56 spill into a second, and 64 fill one block and
    // leave the padding to the next.
    const Case cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {QByteArray(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        // Lengths around the padding boundary of one block.
        {QByteArray(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {QByteArray(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {QByteArray(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    };
    // SHA1 reads up to the terminating NUL, which constData supplies. The failure text is cut to
    // 20 characters because one message is a million long.
    for (const Case& c : cases)
        EXPECT_EQ(Utils::SHA1(c.message.constData()), QLatin1String(c.digest)) << c.message.left(20).constData();
}

TEST(UtilsIdentity, Sha1StopsAtTheFirstNulAndHashesUtf8)
{
    const char withNul[] = {'a', 'b', 'c', '\0', 'd', '\0'};
    EXPECT_EQ(Utils::SHA1(withNul), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    // In UTF-8 this letter is the two bytes C3 A9; hashing its single Latin-1 byte E9 would give
    // another digest.
    EXPECT_EQ(Utils::SHA1fromString(QStringLiteral("\u00e9")), QStringLiteral("bf15be717ac1b080b4f1c456692825891ff5073d"));
    EXPECT_TRUE(isDigest(Utils::HashAndSalt(QStringLiteral("x"))));
    EXPECT_NE(Utils::HashAndSalt(QStringLiteral("x")), Utils::SHA1fromString(QStringLiteral("x")));
}

TEST(UtilsIdentity, DeviceIdentifierFollowsHostAndMachine)
{
    const QString machine = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString id = Utils::deviceUIDFor(QStringLiteral("Debian"), machine);
    EXPECT_TRUE(isDigest(id));
    // Host names are compared without regard to case, so a change of case alone must not produce a
    // new device.
    EXPECT_EQ(id, Utils::deviceUIDFor(QStringLiteral("DEBIAN"), machine));
    EXPECT_NE(id, Utils::deviceUIDFor(QStringLiteral("debian2"), machine));
    // Two machines that share a host name still differ.
    EXPECT_NE(id, Utils::deviceUIDFor(QStringLiteral("debian"), QStringLiteral("fedcba9876543210fedcba9876543210")));

    EXPECT_TRUE(isDigest(Utils::getDeviceUID()));
    EXPECT_EQ(Utils::getDeviceUID(), Utils::getDeviceUID());
}

TEST(UtilsIdentity, MachineIdComesFromTheSystemFileOrIsStoredOnce)
{
    testsupport::TempFolder folder;
    const QString systemFile = folder.file(QStringLiteral("machine-id"));
    const QString dataFolder = folder.file(QStringLiteral("data"));

    // The mixed case and the line break are deliberate input: the id comes back in lower case and
    // trimmed.
    writeFile(systemFile, "0123456789ABCDEF0123456789abcdef\n");
    EXPECT_EQ(Utils::stableMachineID(dataFolder, systemFile), QStringLiteral("0123456789abcdef0123456789abcdef"));

    // A system file that is missing or not yet filled in falls back to an id kept in the data folder.
    writeFile(systemFile, "uninitialized\n");
    // The data folder has not been created at this point, so the call has to make it before it can
    // store device_id there.
    const QString stored = Utils::stableMachineID(dataFolder, systemFile);
    EXPECT_EQ(stored.size(), 32);
    EXPECT_TRUE(QFile::exists(dataFolder + QStringLiteral("/device_id")));
    // A different, missing system file is named here, yet the same id returns, which shows that it
    // was read from the data folder and not generated again.
    EXPECT_EQ(Utils::stableMachineID(dataFolder, folder.file(QStringLiteral("absent"))), stored);
}

TEST(UtilsIdentity, HexTest)
{
    // Empty text passes. In 12345zz the first z is the sixth character and the text passes; in
    // 1234z it is the fifth and the text fails.
    const std::pair<const char*, bool> cases[] = {
        {"", true}, {"0A1B", true}, {"c23e9f", true}, {"0x12", false}, {"12345zz", true}, {"1234z", false}, {" 12", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Utils::isHex(QLatin1String(text)), expected) << text;
}

TEST(UtilsIdentity, HexDecodingInPlace)
{
    struct Case
    {
        const char* text;
        int count;
        QByteArray expectedStart;
    };
    // The count is in characters, not bytes. A count of 1 is less than one pair, so the buffer
    // stays untouched, and a pair without hex digits becomes a zero byte. Lengths are given
    // explicitly because a NUL would otherwise end the expected bytes.
    const Case cases[] = {
        {"4142", 4, QByteArray("\x41\x42", 2)},
        {"41425", 5, QByteArray("\x41\x42", 2)},
        {"4142", 1, QByteArray("4142")},
        {"aBzz", 4, QByteArray("\xab\x00", 2)},
    };
    for (const Case& c : cases) {
        // Decoding overwrites its input, so it needs a writable copy of the literal. Only the
        // start is compared afterwards; the bytes behind it are left open.
        QByteArray buffer(c.text);
        Utils::hexToBinary(buffer.data(), c.count);
        EXPECT_EQ(buffer.left(c.expectedStart.size()), c.expectedStart) << c.text << " " << c.count;
    }
}

TEST(UtilsIdentity, HexDecodingOfText)
{
    // An unpaired last digit is dropped, so 414 gives only 0x41. A blank in front of a digit is
    // skipped within its pair: " 4" reads as 4.
    const std::pair<const char*, QByteArray> cases[] = {
        {"4142", QByteArray("AB")},
        {"414", QByteArray("A")},
        {"", QByteArray()},
        {"zz41", QByteArray("\x00\x41", 2)},
        {" 4ff", QByteArray("\x04\xff", 2)},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Utils::hexToBinary(QString::fromLatin1(text)), expected) << text;
}

TEST(UtilsIdentity, PngDataUrl)
{
    // The picture goes in as BMP, so the helper has to convert it; encoding the input bytes
    // unchanged would fail the PNG decoding below.
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "BMP"));

    const QString url = Utils::imagetoPNGBase64(bmp);
    const QString prefix = QStringLiteral("data:image/png;base64,");
    ASSERT_TRUE(url.startsWith(prefix));
    const QByteArray png = QByteArray::fromBase64(url.mid(prefix.size()).toLatin1());
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
    EXPECT_EQ(decoded.size(), QSize(3, 2));
    EXPECT_EQ(decoded.pixelColor(1, 1), QColor(10, 20, 30));

    EXPECT_TRUE(Utils::imagetoPNGBase64("not an image").isEmpty());
}

TEST(UtilsIdentity, OffsetFromUtcInHours)
{
    // POSIX zone strings and the Etc names count hours west of Greenwich as positive, so 3:30
    // means -3.5 and GMT+7 means -7. The zones have no daylight saving, and halves are exact in a
    // float, so equality holds on any date.
    const std::pair<const char*, float> cases[] = {
        {"UTC", 0.0f}, {"Asia/Kolkata", 5.5f}, {"<-0330>3:30", -3.5f}, {"Etc/GMT+7", -7.0f},
    };
    for (const auto& [zone, expected] : cases) {
        // The guard needs a name: an unnamed temporary would be destroyed before offsetFromUTC
        // runs.
        const ScopedTimeZone zoneOfCase(zone);
        EXPECT_EQ(Utils::offsetFromUTC(), expected) << zone;
    }
}

TEST(UtilsIdentity, ClientValues)
{
    EXPECT_EQ(Utils::appType(), QStringLiteral("RurOrazovavudav"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Linux-\\d+\\.\\d+$")).match(Utils::osVersion()).hasMatch());
    EXPECT_FALSE(Utils::machineName().isEmpty());
    EXPECT_TRUE(Utils::getDeviceInfo().startsWith(QStringLiteral("<br><ul><li>Quexel ")));
    // Failure is reported as text in the return value, not as an empty string.
    EXPECT_EQ(Utils::getMacAddress(QStringLiteral("no-such-interface0")), QStringLiteral("if_nametoindex failure"));
}

} // namespace
