/*
 * Calls the helpers of Utils, and SupportAddress::current, with fixed inputs and compares the
 * results with literal expectations. The tests for overdue colours, remembered upload answers, the
 * support address and A/B groups go through the shared UserDefaults store, so they remove the keys
 * they used; a key left behind could change what a later test reads. Questions to the user pass
 * through a replaceable presenter, which the UtilsAlerts fixture swaps for a lambda that records
 * the alert and returns a preset button code. Tests that need real files build them inside a
 * TempFolder.
 */
#include "model/Utils.h"

#include "model/SupportAddress.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace {

// ASSERT_TRUE returns from the function it stands in, so this helper has to return void, and a
// failed open ends only the helper: the calling test carries on.
void writeFile(const QString& path, qsizetype size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The data may still be buffered here; the QFile destructor closes the file and writes it out
    // before the caller measures sizes.
    file.write(QByteArray(size, 'x'));
}

TEST(UtilsHelpers, HexColourStrings)
{
    struct Case
    {
        const char* text;
        QColor expected;
    };
    // Parsing skips leading blanks and an optional 0x, then stops at the first character that is
    // not a hex digit. "2C3539" gives 0x2C, 0x35, 0x39, which is 44, 53, 57; "0000ffzz" keeps the
    // blue read before the z. "#FF0000" stops at once and gives black, as does empty text. Ten F
    // digits are more than 32 bits hold, and white is still expected.
    const Case cases[] = {
        {"2C3539", QColor(44, 53, 57)},   {"", QColor(0, 0, 0)},       {"zz", QColor(0, 0, 0)},
        {"#FF0000", QColor(0, 0, 0)},     {"0xFF0000", QColor(255, 0, 0)}, {" 00ff00", QColor(0, 255, 0)},
        {"0000ffzz", QColor(0, 0, 255)},  {"FFFFFFFFFF", QColor(255, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utils::colorWithHexColorString(QLatin1String(c.text)), c.expected) << c.text;
    EXPECT_EQ(Utils::colorWithHexColorString(QString()), QColor(0, 0, 0));
}

TEST(UtilsHelpers, OverdueColoursFollowTheIconSetting)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setValue(QStringLiteral("kHidingItemIcons"), true);
    // QColor keeps 16 bits per channel, so the expected value is built from the same fraction;
    // QColor(179, 0, 0) would hold a slightly different red and compare unequal.
    EXPECT_EQ(Utils::textColorForOverdue(), QColor::fromRgbF(0.7f, 0, 0));
    EXPECT_EQ(Utils::notesTextColorForOverdue(), QColor::fromRgbF(0.7f, 0, 0));
    defaults.setValue(QStringLiteral("kHidingItemIcons"), false);
    EXPECT_EQ(Utils::textColorForOverdue(), QColor(Qt::black));
    EXPECT_EQ(Utils::notesTextColorForOverdue(), QColor(44, 53, 57));
    defaults.removeValue(QStringLiteral("kHidingItemIcons"));
}

TEST(UtilsHelpers, FontSizeIsTheLargestThatFits)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The font is captured by reference, so each call changes its size and measures again. The
    // default font differs between machines, which is why the test checks the rule of the largest
    // fitting size and not fixed numbers.
    auto heightAt = [&](int size) {
        font.setPointSize(size);
        return QFontMetricsF(font).height();
    };
    for (qreal points : {8.0, 13.5, 20.0, 40.0}) {
        const qreal size = Utils::fontSizeForPoints(points);
        // Zero means that not even size 1 fits, so that is what gets checked instead.
        if (size == 0) {
            EXPECT_GT(heightAt(1), points);
            continue;
        }
        EXPECT_LE(heightAt(int(size)), points) << points;
        // The next size up must be too tall, but only while it is within the whole part of the
        // given points, since the result may be capped there. For 13.5 points a result of 13 skips
        // the check, because 14 is above 13, while a result of 10 requires size 11 to be taller
        // than 13.5.
        if (size + 1 <= int(points)) {
            EXPECT_GT(heightAt(int(size) + 1), points) << points;
        }
    }
    EXPECT_EQ(Utils::fontSizeForPoints(0.5), 0);
}

TEST(UtilsHelpers, ImageTransforms)
{
    QImage source(40, 20, QImage::Format_ARGB32);
    source.fill(QColor(200, 30, 30));
    source.setPixelColor(0, 0, QColor(0, 0, 0, 0));

    // The target is square although the source is 2:1, so the resize must stretch to the exact
    // size and not keep the proportions.
    const QImage resized = Utils::imageResize(source, QSize(10, 10));
    EXPECT_EQ(resized.size(), QSize(10, 10));
    EXPECT_EQ(source.size(), QSize(40, 20));
    EXPECT_TRUE(Utils::imageResize(QImage(), QSize(10, 10)).isNull());

    // Tinting replaces the colour but keeps the alpha: the clear pixel at (0, 0) stays clear. An
    // invalid QColor leaves the picture's own colours.
    const QImage tinted = Utils::image(source, QColor(0, 0, 255));
    EXPECT_EQ(tinted.pixelColor(5, 5), QColor(0, 0, 255));
    EXPECT_EQ(tinted.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(Utils::image(source, QColor()).pixelColor(5, 5), QColor(200, 30, 30));

    // QImage shares its pixels until one copy is written to, so setting this pixel detaches the
    // copy and leaves source as it was.
    QImage halfTransparent = source;
    halfTransparent.setPixelColor(3, 3, QColor(255, 0, 0, 128));
    const QImage grey = Utils::imageToGreyImage(halfTransparent);
    // Equal channels are all that is asked of a grey pixel; the weighting of red, green and blue
    // is left open.
    const QColor greyPixel = grey.pixelColor(5, 5);
    EXPECT_EQ(greyPixel.red(), greyPixel.green());
    EXPECT_EQ(greyPixel.green(), greyPixel.blue());
    EXPECT_EQ(grey.pixelColor(3, 3).alpha(), 128);
    EXPECT_EQ(grey.pixelColor(0, 0).alpha(), 0);
}

TEST(UtilsHelpers, RoundedCornersClipWithRadiiOfASixth)
{
    QImage source(60, 30, QImage::Format_ARGB32);
    source.fill(QColor(10, 120, 200));
    const QImage rounded = Utils::roundCorners(source);
    ASSERT_EQ(rounded.size(), source.size());
    for (const QPoint corner : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 29), QPoint(59, 29)})
        EXPECT_EQ(rounded.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
    EXPECT_EQ(rounded.pixelColor(30, 15), QColor(10, 120, 200));
    // Radii of 10 across and 5 down: the top edge is clear 10 pixels in, the side edge 5 down.
    EXPECT_EQ(rounded.pixelColor(10, 0).alpha(), 255);
    EXPECT_EQ(rounded.pixelColor(0, 5).alpha(), 255);
    // The centre of this pixel is (2.5, 0.5) and the corner ellipse is centred on (10, 5):
    // (7.5/10)² + (4.5/5)² is about 1.37, above 1 and so outside the curve. Asking only for less
    // than 255 leaves room for smoothed edges.
    EXPECT_LT(rounded.pixelColor(2, 0).alpha(), 255);
    EXPECT_TRUE(Utils::roundCorners(QImage()).isNull());
}

// Stands in for the user: a test sets answer, calls a helper and then looks in shown to see what
// was asked. GoogleTest builds a new fixture object for each test, so both fields start afresh,
// while the presenter and the stored answers outlive the object and need explicit resetting.
class UtilsAlerts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearRememberedAnswers();
        Utils::setAlertPresenter([this](const Utils::Alert& alert) {
            shown.append(alert);
            return answer;
        });
    }
    void TearDown() override
    {
        // The presenter lambda holds this fixture's address, so it has to be dropped before the
        // fixture is destroyed.
        Utils::setAlertPresenter(nullptr);
        clearRememberedAnswers();
    }
    static void clearRememberedAnswers()
    {
        for (const char* key : {"_always_upload_url_file", "_always_upload_apple_mail"})
            UserDefaults::standardUserDefaults().removeValue(QLatin1String(key));
    }

    QList<Utils::Alert> shown;
    // Button code handed back to the helper. Codes start at 1000 for the first button, and what
    // each one means depends on the question asked.
    int answer = 0;
};

TEST_F(UtilsAlerts, UploadFileQuestion)
{
    // With false as the second argument the answer is no without any question.
    EXPECT_FALSE(Utils::askUploadFile(QStringLiteral("a.txt"), false));
    EXPECT_TRUE(shown.isEmpty());

    // The code 0 belongs to none of the three buttons and has to count as a refusal.
    const std::pair<int, bool> answers[] = {{1000, true}, {1002, false}, {0, false}};
    for (const auto& [button, expected] : answers) {
        answer = button;
        EXPECT_EQ(Utils::askUploadFile(QStringLiteral("a.txt"), true), expected) << button;
    }
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.first().messageText, QStringLiteral("Upload file?"));
    EXPECT_EQ(shown.first().informativeText, QStringLiteral("Do you want to upload file 'a.txt' and attach it to an item?"));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(shown.first().buttons,
              (QStringList{QStringLiteral("Upload"), QStringLiteral("Always upload"), QStringLiteral("Don't upload")}));
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolValue(QStringLiteral("_always_upload_url_file")));

    // "Always upload" is remembered: the next file is uploaded without asking.
    answer = 1001;
    EXPECT_TRUE(Utils::askUploadFile(QStringLiteral("b.txt"), true));
    shown.clear();
    // This code would refuse if the question were shown, so the true below can only come from the
    // stored answer.
    answer = 1002;
    EXPECT_TRUE(Utils::askUploadFile(QStringLiteral("c.txt"), true));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(UtilsAlerts, MailMessageQuestion)
{
    EXPECT_FALSE(Utils::askUploadAppleMail(false));
    // The codes run differently from the file question: 1000 refuses, 1001 uploads this once and
    // 1002 uploads and remembers. Only the last may set the stored key.
    const std::pair<int, bool> answers[] = {{1000, false}, {1001, true}};
    for (const auto& [button, expected] : answers) {
        answer = button;
        EXPECT_EQ(Utils::askUploadAppleMail(true), expected) << button;
    }
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolValue(QStringLiteral("_always_upload_apple_mail")));
    answer = 1002;
    EXPECT_TRUE(Utils::askUploadAppleMail(true));
    shown.clear();
    answer = 1000;
    EXPECT_TRUE(Utils::askUploadAppleMail(true));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(UtilsAlerts, BigFileAndTeamFeatures)
{
    answer = 1000;
    // The qint64 cast selects the overload that takes a size; a plain int converts equally well to
    // the bool of the other overload.
    EXPECT_TRUE(Utils::askUploadFile(QStringLiteral("big.zip"), qint64(10000000)));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.last().informativeText,
              QStringLiteral("The size of file big.zip is bigger than 10.0 MB. Do you want to upload the file?"));
    answer = 1001;
    EXPECT_FALSE(Utils::askUploadFile(QStringLiteral("big.zip"), qint64(10000000)));

    shown.clear();
    EXPECT_TRUE(Utils::teamFeaturesCheck(true));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(Utils::teamFeaturesCheck(false));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.last().messageText, QStringLiteral("Team features disabled."));
    EXPECT_EQ(shown.last().style, Utils::Alert::Style::Warning);
}

TEST_F(UtilsAlerts, WithoutAPresenterNothingIsUploaded)
{
    Utils::setAlertPresenter(nullptr);
    EXPECT_FALSE(Utils::askUploadFile(QStringLiteral("a.txt"), true));
    // Even a single byte is refused, so a small size does not stand for consent in this overload.
    EXPECT_FALSE(Utils::askUploadFile(QStringLiteral("a.txt"), qint64(1)));
}

// Every message that names the support address (quota, sync failures, unreadable files) takes it
// from here.
TEST(SupportAddress, IsTheSettingElseTheProgramsOwn)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("kSupportEmail");
    struct Case
    {
        const char* name;
        QVariant setting;
        QString address;
    };
    // An invalid QVariant acts as a missing setting. Surrounding whitespace, line breaks included,
    // is trimmed first, so a value of blanks only ends up empty and falls back to the default
    // address.
    const Case cases[] = {
        {"absent", QVariant(), QStringLiteral("support@quexel.app")},
        {"set", QStringLiteral("help@site.example"), QStringLiteral("help@site.example")},
        {"with spaces", QStringLiteral(" help@site.example\n"), QStringLiteral("help@site.example")},
        {"blank", QStringLiteral("  "), QStringLiteral("support@quexel.app")},
    };
    for (const Case& test : cases) {
        defaults.setValue(key, test.setting);
        EXPECT_EQ(SupportAddress::current(), test.address) << test.name;
    }
    defaults.removeValue(key);
}

TEST(UtilsHelpers, FirstLineWithContent)
{
    const std::pair<const char*, const char*> cases[] = {
        {"\n \t\n  third line \nfourth", "third line"},
        {"first\nsecond", "first"},
        {"\tindented\t", "indented"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Utils::firstLineWithContent(QLatin1String(text)), QLatin1String(expected)) << text;
    // isNull is stricter than isEmpty: text without content must give a null string, not merely an
    // empty one.
    EXPECT_TRUE(Utils::firstLineWithContent(QStringLiteral(" \n\t\n ")).isNull());
    EXPECT_TRUE(Utils::firstLineWithContent(QString()).isNull());
}

TEST(UtilsHelpers, FileNameSanitising)
{
    EXPECT_EQ(Utils::sanitizeFileNameString(QStringLiteral("a/b:c*d")), QStringLiteral("ab:cd"));
    // The raw string makes the backslash and the quote plain characters, so nine different ones
    // sit between x and y and all must go. The colon is not among them, because the line above
    // shows that it stays.
    EXPECT_EQ(Utils::sanitizeFileNameString(QStringLiteral(R"(x/\?%*|"<>y)")), QStringLiteral("xy"));
    // Nothing that could end a header parameter or start a new header line is left.
    EXPECT_EQ(Utils::sanitizeFileNameString(QStringLiteral("a\r\nContent-Type: x; name=\"b\"\tc\u0000d")),
              QStringLiteral("aContent-Type: x name=bcd"));
}

TEST(UtilsHelpers, JsonEscapesReadBackAsTheOriginal)
{
    EXPECT_EQ(Utils::JSONString(QStringLiteral("\\n")), QStringLiteral("\\\\n"));
    EXPECT_EQ(Utils::JSONString(QStringLiteral("a/b")), QStringLiteral("a\\/b"));
    const QString texts[] = {
        QStringLiteral("plain"),
        QStringLiteral("quote \" and backslash \\ and slash /"),
        QStringLiteral("lines\nand\rreturns\tand\bbell\fform"),
        QStringLiteral("\\\"\\n already escaped"),
        QStringLiteral("unicode \u00e9\u4e2d"),
    };
    for (const QString& text : texts) {
        // The escaped text carries no quotes of its own, so they are added here, and the array
        // provides a root that QJsonDocument accepts.
        const QByteArray json = "[\"" + Utils::JSONString(text).toUtf8() + "\"]";
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json.constData();
        EXPECT_EQ(document.array().first().toString(), text);
    }
}

TEST(UtilsHelpers, EmailValidation)
{
    // A quoted local part may hold an @ but no space, a domain name needs a dot, and the numbers
    // of a bracketed IPv4 address are range-checked, so 300 fails. The case with a final newline
    // matters because $ in a regular expression also matches just before one.
    const std::pair<const char*, bool> cases[] = {
        {"user@example.com", true},
        {"User@Example.COM", true},
        {"first.last+tag@sub.example.co.uk", true},
        {"o'brien@example.ie", true},
        {"\"quoted@name\"@example.com", true},
        {"\"quoted name\"@example.com", false},
        {"x@[192.168.0.1]", true},
        {"", false},
        {"plainaddress", false},
        {"@example.com", false},
        {"user@", false},
        {"user@localhost", false},
        {"user@@example.com", false},
        {"user name@example.com", false},
        {".user@example.com", false},
        {"user.@example.com", false},
        {"user@-example.com", false},
        {"user@example.com\n", false},
        {" user@example.com", false},
        {"x@[300.1.1.1]", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Utils::validateEmail(QLatin1String(text)), expected) << text;
}

TEST(UtilsHelpers, RichEmailAddresses)
{
    const std::pair<const char*, const char*> cases[] = {
        {"John Doe <john@example.com>", "john@example.com"},
        {"John <John@Example.com>", "John@Example.com"},
        {"plain@example.com", "plain@example.com"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Utils::validateRichEmail(QLatin1String(text)), QLatin1String(expected)) << text;
    // Anything after the closing bracket makes the whole text invalid, even though the address
    // inside is well formed.
    EXPECT_TRUE(Utils::validateRichEmail(QStringLiteral("John <john@example.com> extra")).isNull());
    EXPECT_TRUE(Utils::validateRichEmail(QStringLiteral("<not an address>")).isNull());
    EXPECT_TRUE(Utils::validateRichEmail(QString()).isNull());
}

TEST(UtilsHelpers, SignaturesAreOneOfTheFour)
{
    const QStringList taglines = {QStringLiteral("the task manager for managers"),
                                  QStringLiteral("the to do list app for every platform"),
                                  QStringLiteral("the best task manager out there"),
                                  QStringLiteral("your second brain for tasks")};
    // Repeated because the tagline can change from call to call. No draw may fall outside the
    // list, but the loop does not demand that all four turn up.
    for (int i = 0; i < 40; ++i) {
        const QString html = Utils::signatureMessage();
        const QString text = Utils::signatureMessageTextFormat();
        EXPECT_TRUE(html.startsWith(QStringLiteral("<p><br><br><i>"))) << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("/qxe?"))) << html.toStdString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Quexel, ")) && text.endsWith(QLatin1Char('\n')));
        EXPECT_TRUE(std::any_of(taglines.cbegin(), taglines.cend(), [&](const QString& t) {
            return html.contains(QStringLiteral(", ") + t + QLatin1Char('.')) && !text.isEmpty();
        })) << html.toStdString();
    }
}

TEST(UtilsHelpers, FileAndFolderSizes)
{
    testsupport::TempFolder folder;
    writeFile(folder.file(QStringLiteral("a")), 3);
    writeFile(folder.file(QStringLiteral("b")), 5);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    writeFile(folder.file(QStringLiteral("sub/c")), 7);
    // The folder total includes the entry of the subfolder itself, whose size depends on the file
    // system, so it is read here and added to 3 + 5 + 7 = 15.
    const quint64 subEntry = quint64(QFileInfo(folder.file(QStringLiteral("sub"))).size());

    EXPECT_EQ(Utils::sizeForFileAtPath(folder.file(QStringLiteral("b"))), 5u);
    EXPECT_EQ(Utils::sizeForFileAtPath(folder.path()), 0u);
    EXPECT_EQ(Utils::sizeForFileAtPath(folder.file(QStringLiteral("missing"))), 0u);
    EXPECT_EQ(Utils::sizeForFolderAtPath(folder.path()), 15u + subEntry);
    EXPECT_EQ(Utils::sizeForFolderAtPath(folder.file(QStringLiteral("a"))), 0u);
    EXPECT_EQ(Utils::sizeForFolderAtPath(folder.file(QStringLiteral("missing"))), 0u);

    // A link back to the folder is neither followed nor counted.
    ASSERT_TRUE(QFile::link(folder.path(), folder.file(QStringLiteral("sub/loop"))));
    EXPECT_EQ(Utils::sizeForFolderAtPath(folder.path()), 15u + subEntry);
}

TEST(UtilsHelpers, FolderTests)
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    EXPECT_TRUE(Utils::IsInDownloadsFolder(downloads + QStringLiteral("/x.pdf")));
    // A sibling whose name merely begins with the downloads path must not match, so a plain prefix
    // comparison without the separator would fail here.
    EXPECT_FALSE(Utils::IsInDownloadsFolder(downloads + QStringLiteral("2/x.pdf")));
    EXPECT_FALSE(Utils::IsInDownloadsFolder(QStringLiteral("/tmp/x.pdf")));

}

TEST(UtilsHelpers, OnlyInstalledProgramFoldersCountAsInstalled)
{
    // Folder names have to match whole: /optional is not /opt, /usr/binaries is not /usr/bin and
    // .localbin is not .local/bin. An Applications folder also counts outside the home folder. The
    // home path is passed in, so the result does not depend on who runs the test.
    const struct
    {
        const char* path;
        bool installed;
    } cases[] = {{"/usr/bin/quexel", true},
                 {"/usr/local/bin/quexel", true},
                 {"/usr/lib/quexel/quexel", true},
                 {"/usr/libexec/quexel", true},
                 {"/opt/quexel/bin/quexel", true},
                 {"/home/me/.local/bin/quexel", true},
                 {"/home/me/Applications/Quexel.AppImage", true},
                 {"/mnt/disk/Applications/quexel", true},
                 {"/usr/src/quexel/build/app/quexel", false},
                 {"/home/me/src/quexel/build/app/quexel", false},
                 {"/tmp/build/quexel", false},
                 {"/optional/quexel", false},
                 {"/usr/binaries/quexel", false},
                 {"/media/me/disk/quexel", false},
                 {"/home/me/.localbin/quexel", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Utils::IsInApplicationsFolder(QLatin1String(c.path), QStringLiteral("/home/me")), c.installed) << c.path;

    // A program linked into a program folder counts where its file really is.
    testsupport::TempFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("home/.local/bin"))));
    QFile program(folder.file(QStringLiteral("build/quexel")));
    // Opening a file for writing does not create its folder, so this has to come before the open.
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("build"))));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    ASSERT_TRUE(QFile::link(program.fileName(), folder.file(QStringLiteral("home/.local/bin/quexel"))));
    EXPECT_FALSE(Utils::IsInApplicationsFolder(folder.file(QStringLiteral("home/.local/bin/quexel")),
                                               folder.file(QStringLiteral("home"))));
}

TEST(UtilsHelpers, MimeTypesByExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"file:///tmp/a.pdf", "application/pdf"},
        {"https://h/y.png", "image/png"},
        {"file:///tmp/noextension", "application/octet-stream"},
        {"file:///tmp/a.qxunknownext", "application/octet-stream"},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(Utils::MIMETypeForURL(QUrl(QLatin1String(url))), QLatin1String(expected)) << url;
}

TEST(UtilsHelpers, AbTestGroupIsDrawnOnce)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString never = QStringLiteral("test_ab_never");
    const QString always = QStringLiteral("test_ab_always");
    // 0 and 100 are the percentages with a certain outcome, which makes the random draw testable.
    // These first calls also store the group that the next two rely on.
    EXPECT_FALSE(Utils::abTest(never, 0));
    EXPECT_TRUE(Utils::abTest(always, 100));
    // The stored group wins over a later percentage.
    EXPECT_FALSE(Utils::abTest(never, 100));
    EXPECT_TRUE(Utils::abTest(always, 0));
    // With the groups still stored, a repeated run would read them back and no longer exercise the
    // draw.
    defaults.removeValue(never);
    defaults.removeValue(always);

    EXPECT_FALSE(Utils::chance(0));
    EXPECT_TRUE(Utils::chance(100));
    EXPECT_FALSE(Utils::chance(0.0));
    EXPECT_TRUE(Utils::chance(100.0));
}

TEST(UtilsHelpers, FlattensOneLevel)
{
    // Only the outer level is opened: {2, 3} becomes two elements, while the list holding {4}
    // gives up just its wrapper and {4} stays a list.
    const QVariantList nested{1, QVariantList{2, 3}, QStringLiteral("x"), QVariantList{QVariantList{4}}};
    const QVariantList expected{1, 2, 3, QStringLiteral("x"), QVariantList{4}};
    EXPECT_EQ(Utils::processOnDidLoadObjects(nested), expected);
}

TEST(UtilsHelpers, MissingScriptReadsAsNothing)
{
    EXPECT_TRUE(Utils::getScriptStringWithName(QStringLiteral("no-such-script")).isNull());
}

} // namespace
