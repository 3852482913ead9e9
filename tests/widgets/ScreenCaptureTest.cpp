/*
 * Checks the capture of a screen area, by way of the desktop portal or of an overlay drawn over
 * the screen, and the writing of the picture to a file. The capture tests run on a private session
 * bus, where a fake portal is registered or left out to choose the way taken. Answers come through
 * a callback into an optional, which the tests wait on while events run. The file tests need no
 * bus; they work in a folder below the cache location and read the written pictures back.
 */
#include "platform/widgets/DesktopScreenCapture.h"
#include "platform/widgets/ScreenSelectionOverlay.h"
#include "platform/widgets/ScreenshotFile.h"
#include "support/PrivateSessionBus.h"
#include "support/ScriptedScreenCapture.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A desktop portal that answers every screenshot request on the request object the caller chose,
// the way real portals do, with a picture file or with the given response code.
class FakeScreenshotPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    // The object is registered before the service name, so whoever finds the name also finds
    // something that answers.
    FakeScreenshotPortal(QDBusConnection bus, QString pictureFile) : m_bus(std::move(bus)), m_pictureFile(std::move(pictureFile))
    {
        m_bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this, QDBusConnection::ExportAllSlots);
        m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    // Read when the answer is sent. With 0 the capture yields the picture; a test sets 1 for a
    // user's cancel.
    uint response = 0;
    QVariantMap lastOptions;
    int requests = 0;

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options)
    {
        ++requests;
        lastOptions = options;
        // The request path is built from the caller's unique bus name and its token, so the caller
        // can work it out and listen before it asks. A sender ":1.42" with the token "t7" gives
        // ".../request/1_42/t7": the colon is cut off and the dots, which a D-Bus path may not
        // hold, become underscores.
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // Put off to the next turn of the event loop so that the method's reply leaves before the
        // signal. With the portal as context the timer is dropped if the portal is destroyed
        // first.
        QTimer::singleShot(0, this, [this, path] {
            QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            // The picture's address goes along with every response code, so a cancel has to be
            // recognised by the code alone.
            signal << response << QVariantMap{{QStringLiteral("uri"), QUrl::fromLocalFile(m_pictureFile).toString()}};
            m_bus.send(signal);
        });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
    QString m_pictureFile;
};

// The capturer gives no access to its overlay, so it is looked up by object name. A hidden one
// counts as gone.
QWidget* overlayShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("screenSelectionOverlay") && widget->isVisible())
            return widget;
    return nullptr;
}

class ScreenCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        QImage picture(30, 20, QImage::Format_ARGB32);
        picture.fill(Qt::magenta);
        ASSERT_TRUE(picture.save(pictureFile));
    }

    // Asks for a capture; the answer lands in `result`.
    void capture(DesktopScreenCapture& capturer)
    {
        capturer.captureSelection(&context, [this](const QList<QImage>& images) { result = images; });
    }

    testsupport::PrivateSessionBus bus;
    testsupport::TempFolder folder;
    // Made from the folder above, so it has to stay declared after it.
    QString pictureFile = folder.file(QStringLiteral("portal.png"));
    QObject context;
    // Empty until the callback has run, which tells "no answer yet" apart from the empty list that
    // means a cancel.
    std::optional<QList<QImage>> result;
};

TEST_F(ScreenCaptureTest, APortalThatAnswersGivesItsPictureOrTheUsersCancel)
{
    // Portal and program get a connection each, so they talk as two separate clients of the bus.
    FakeScreenshotPortal portal(bus.connect(QStringLiteral("portal")), pictureFile);
    DesktopScreenCapture capturer(bus.connect(QStringLiteral("program")));

    capture(capturer);
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    ASSERT_EQ(result->size(), 1);
    EXPECT_EQ(result->first().size(), QSize(30, 20));
    EXPECT_EQ(result->first().pixelColor(5, 5), QColor(Qt::magenta));
    EXPECT_TRUE(portal.lastOptions.value(QStringLiteral("interactive")).toBool());
    EXPECT_EQ(overlayShown(), nullptr);

    // Without this the next wait would end at once on the earlier answer.
    result.reset();
    portal.response = 1; // the user closed the portal's dialog
    capture(capturer);
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->isEmpty());
    EXPECT_EQ(overlayShown(), nullptr);
    EXPECT_EQ(portal.requests, 2);
}

TEST_F(ScreenCaptureTest, WithoutAPortalTheUserDrawsTheAreaOverTheScreen)
{
    // Nothing on this bus owns the portal's name, which is what leads to the overlay.
    DesktopScreenCapture capturer(bus.connect(QStringLiteral("program")));

    capture(capturer);
    ASSERT_TRUE(testsupport::waitUntil([] { return overlayShown() != nullptr; }));
    QWidget* overlay = overlayShown();
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(overlay, QPoint(60, 40));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(60, 40));
    // No waiting here: the answer must be there by the time the release has been handled.
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->size(), 1);
    const qreal ratio = result->first().devicePixelRatio();
    // The drag from (10, 10) to (60, 40) covers 50 by 30 logical pixels; at a pixel ratio of 2 the
    // picture is 100 by 60.
    EXPECT_EQ(result->first().size(), QSize(qRound(50 * ratio), qRound(30 * ratio)));
    EXPECT_TRUE(testsupport::waitUntil([] { return overlayShown() == nullptr; }));

    // Escape and a click without a drag both cancel.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escape" : "click");
        result.reset();
        capture(capturer);
        ASSERT_TRUE(testsupport::waitUntil([] { return overlayShown() != nullptr; }));
        if (escape)
            QTest::keyClick(overlayShown(), Qt::Key_Escape);
        else
            QTest::mouseClick(overlayShown(), Qt::LeftButton, {}, QPoint(20, 20));
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->isEmpty());
    }
}

TEST_F(ScreenCaptureTest, ACallerThatIsGoneIsNotCalled)
{
    FakeScreenshotPortal portal(bus.connect(QStringLiteral("portal")), pictureFile);
    DesktopScreenCapture capturer(bus.connect(QStringLiteral("program")));
    bool called = false;
    {
        // Destroyed at the end of this block, before the event loop has run to bring the portal's
        // answer.
        QObject shortLived;
        capturer.captureSelection(&shortLived, [&](const QList<QImage>&) { called = true; });
    }
    // A callback that stays silent cannot be waited for, so a second capture is run to its end and
    // the flag is looked at after that.
    capture(capturer);
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(called);
}

TEST(ScreenshotFileTest, WritesIntoThePrivateTemporaryFolderUnderTheTimeOfTheCapture)
{
    const QDateTime moment(QDate(2024, 3, 5), QTime(16, 7, 9));
    // The hour is on the twelve-hour clock without a leading zero, while minutes and seconds keep
    // two digits: 16:07:09 becomes 4.07.09 PM. Half past midnight, below, has to read 12.30.00 AM
    // and not 0.30.
    EXPECT_EQ(ScreenshotFile::fileName(moment), QStringLiteral("Screen Shot 2024-03-05 at 4.07.09 PM.png"));
    EXPECT_EQ(ScreenshotFile::fileName(QDateTime(QDate(2024, 3, 5), QTime(0, 30, 0))),
              QStringLiteral("Screen Shot 2024-03-05 at 12.30.00 AM.png"));

    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    const std::optional<QString> path = ScreenshotFile::write(picture, moment);
    ASSERT_TRUE(path.has_value());
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp");
    EXPECT_EQ(QFileInfo(*path).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_EQ(QFileInfo(*path).fileName(), ScreenshotFile::fileName(moment));
    // The mask keeps just the read bits of group and others, and neither may be set.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_EQ(QImage(*path).pixelColor(1, 1), QColor(Qt::blue));
}

TEST(ScreenshotFileTest, OnlyACaptureOfOneAreaMakesAFile)
{
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    const struct {
        const char* name;
        QList<QImage> pictures;
        bool written;
    } cases[] = {
        {"a cancelled capture", {}, false},
        {"one area", {picture}, true},
        {"two areas", {picture, picture}, false},
    };
    for (const auto& c : cases) {
        const std::optional<QString> path = ScreenshotFile::writeCapture(c.pictures);
        EXPECT_EQ(path.has_value(), c.written) << c.name;
        if (path) {
            EXPECT_EQ(QImage(*path).pixelColor(1, 1), QColor(Qt::blue)) << c.name;
        }
    }
}

TEST(ScreenshotFileTest, AFileThatCannotBeWrittenIsReportedAndNoPathIsGiven)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp");
    // The parent folder must exist for the blocking file to be created, and a folder left by an
    // earlier test must go first.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QDir(folder).removeRecursively();
    QFile blocker(folder); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    EXPECT_FALSE(ScreenshotFile::write(picture).has_value());
    EXPECT_FALSE(ScreenshotFile::write(QImage()).has_value());
    // Clears the way again, so that a later write can make its folder here.
    QFile::remove(folder);
}

} // namespace

#include "ScreenCaptureTest.moc"
