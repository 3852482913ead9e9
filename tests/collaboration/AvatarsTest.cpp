/*
 * Checks how pictures of people and the company logo are fetched from a test server, kept and
 * shown while none is there. Avatar tests ask the manager for an e-mail address, wait for its
 * update notification and then compare the picture, the stored objects and the number of requests
 * the server logged. The fixture's clock decides when a picture or a failure is old enough for a
 * new request. The logo tests set an address on a controller and wait until it is no longer
 * downloading. Request counts are the main evidence in both, so a test lets running downloads end
 * before it counts.
 */
#include "CollaborationFixture.h"
#include "tests/support/PngBytes.h"

#include "collaboration/AvatarManager.h"
#include "collaboration/CompanyAccountController.h"
#include "model/Avatar.h"
#include "platform/NotificationCenter.h"
#include "platform/UndoManager.h"

#include <QSignalSpy>

namespace {

class AvatarsTest : public CollaborationFixture
{
protected:
    void SetUp() override
    {
        CollaborationFixture::SetUp();
        // Bob is the one person with a picture from the start; a test that needs another person's
        // picture adds it itself.
        server.collaboration().avatars.insert(kBob, testsupport::pngOf(Qt::red));
        avatars = std::make_unique<AvatarManager>(*rest, *account, time.timing());
        // Listens to this manager alone, so updated holds its avatars in order of arrival. The
        // list carries plain managed objects, and the cast relies on this notification naming
        // nothing but avatars.
        NotificationCenter::defaultCenter().addObserver(
            &receiver, AvatarManager::kAvatarsUpdatedNotification,
            [this](const Notification& notice) {
                for (const QVariant& avatar : notice.userInfo.value(AvatarManager::kAvatarsUpdatedKey).toList())
                    updated.append(static_cast<Avatar*>(avatar.value<ManagedObject*>()));
            },
            avatars.get());
    }

    // Counts requests, not successes: one that brings no picture counts as well.
    int downloads() const { return server.requestLog().count("GET", "/avatar/*"); }
    qsizetype storedAvatars() const { return context->fetch(Avatar::fetchRequest()).size(); }

    // Asks for the avatar and waits until its picture has arrived.
    Avatar* downloaded(const QString& email)
    {
        // The count is taken before the request, so an earlier arrival cannot end the wait. Call
        // this only where a download is due, since without one no update comes and the wait fails.
        const qsizetype before = updated.size();
        Avatar* avatar = avatars->avatarForEmail(email);
        EXPECT_TRUE(testsupport::waitUntil([&] { return updated.size() > before; }));
        return avatar;
    }

    std::unique_ptr<AvatarManager> avatars;
    QObject receiver;
    QList<Avatar*> updated;
};

TEST_F(AvatarsTest, EmptyTextsAndTextsThatAreNoEmailGetNoAvatarAndStoreNothing)
{
    EXPECT_EQ(avatars->avatarForEmail(QString()), nullptr);
    EXPECT_EQ(avatars->avatarForEmail(QStringLiteral("not an e-mail")), nullptr);
    EXPECT_EQ(storedAvatars(), 0);
}

TEST_F(AvatarsTest, AClosedStoreTakesItsCachedAvatarsWithIt)
{
    ASSERT_NE(downloaded(kBob), nullptr);
    ASSERT_NE(avatars->cachedAvatarForEmail(kBob), nullptr);
    // The avatars live in the document's context, so closing it leaves the manager's cache with
    // objects that are gone. It must then answer null instead of handing out old pointers; the
    // fixture's own context pointer is cleared for the same reason.
    document.reset();
    context = nullptr;
    EXPECT_EQ(avatars->cachedAvatarForEmail(kBob), nullptr);
    EXPECT_EQ(avatars->avatarForEmail(kBob), nullptr);
}

TEST_F(AvatarsTest, ANewAvatarShowsTheSandClockUntilItsOneDownloadBringsThePicture)
{
    // Empties the undo stack, so that canUndo() further down speaks only of what the download did.
    context->undoManager()->removeAllActions();
    QList<Avatar*> answered;
    Avatar* avatar = avatars->avatarForEmail(kBob, false, [&](Avatar* arrived) { answered.append(arrived); });
    ASSERT_NE(avatar, nullptr);
    EXPECT_FALSE(avatar->isImageLoaded());
    EXPECT_EQ(avatar->image(), Avatar::sandClockImage());
    EXPECT_TRUE(answered.isEmpty()) << "the callback waits for the download";

    EXPECT_EQ(avatars->avatarForEmail(kBob, false, [&](Avatar* arrived) { answered.append(arrived); }), avatar);
    EXPECT_EQ(answered, QList<Avatar*>{avatar}) << "a second request while one runs is answered at once";

    ASSERT_TRUE(testsupport::waitUntil([&] { return updated.size() == 1; }));
    EXPECT_EQ(updated.first(), avatar);
    // The second request was answered at once and the first on arrival, which makes two answers
    // from a single download.
    EXPECT_EQ(answered.size(), 2);
    EXPECT_EQ(downloads(), 1);
    const auto request = server.requestLog().last("GET", "/avatar/*");
    EXPECT_TRUE(request->missingClientHeaders.isEmpty());
    EXPECT_TRUE(avatar->isImageLoaded());
    EXPECT_EQ(avatar->image().size(), QSize(40, 40));
    EXPECT_EQ(avatar->smallestImage().size(), QSize(20, 20));
    // The date comes from the fixture's clock, the same one that later decides whether the picture
    // is too old.
    EXPECT_EQ(avatar->qx_download_date(), time.now());
    EXPECT_FALSE(context->undoManager()->canUndo()) << "a downloaded picture is no user edit";

    // The picture is in the store for the next run.
    ASSERT_TRUE(context->save());
    // The manager works on the document's objects, so it goes first. The new document opens the
    // same file, and the static lookup needs no manager, so the picture can only come from the
    // store.
    avatars.reset();
    document.reset();
    document = std::make_unique<MyDocument>(folder.file(QStringLiteral("store.sqlite")));
    Avatar* stored = AvatarManager::avatarWithEmail(kBob, document->managedObjectContext());
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->isImageLoaded());
    EXPECT_EQ(stored->image().size(), QSize(40, 40));
}

TEST_F(AvatarsTest, TheEmailTravelsAsOnePathSegment)
{
    const QString slashed = QStringLiteral("a/b?c@example.com");
    server.collaboration().avatars.insert(slashed, testsupport::pngOf(Qt::blue));
    Avatar* avatar = downloaded(slashed);
    EXPECT_TRUE(avatar->isImageLoaded());
    // The slash becomes %2F and the question mark %3F. Unescaped, the first would split the
    // address into two path segments and the second would start a query.
    EXPECT_EQ(server.requestLog().last("GET", "/avatar/*")->request.rawPath,
              QStringLiteral("/avatar/a%2Fb%3Fc@example.com/"));
}

TEST_F(AvatarsTest, AStoredPictureIsLoadedAgainOnlyWhenOlderThanThreeHundredSecondsAndNeverOffline)
{
    downloaded(kBob);
    // At an age of exactly 300 s the picture still counts as fresh. At 301 s it is due, but the
    // connection is offline by then, so the count stays at 1.
    time.advanceSeconds(300);
    avatars->avatarForEmail(kBob);
    time.advanceSeconds(1);
    rest->setIsOnline(false);
    avatars->avatarForEmail(kBob);
    EXPECT_EQ(avatars->avatarForEmail(QStringLiteral("carol@example.com"))->image(), Avatar::sandClockImage());
    // Gives a request sent by mistake time to reach the server's log before the count is read.
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(downloads(), 1);

    rest->setIsOnline(true);
    downloaded(kBob);
    EXPECT_EQ(downloads(), 2);
}

TEST_F(AvatarsTest, AFailedDownloadKeepsThePictureAndAReplyWithoutAPictureStoresTheBrokenOne)
{
    Avatar* bob = downloaded(kBob);
    const QImage picture = bob->image();
    server.collaboration().avatars.remove(kBob);
    time.advanceSeconds(301);
    avatars->avatarForEmail(kBob);
    // A failed download posts no update, so the wait watches the running state. The one update
    // counted below is that of the first download.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !avatars->isDownloading(kBob); }));
    EXPECT_EQ(bob->image(), picture);
    EXPECT_EQ(updated.size(), 1);

    const QString broken = QStringLiteral("broken@example.com");
    // The server does answer here, only with bytes that are no image. Unlike a failure this counts
    // as loaded, and the broken picture is what gets stored.
    server.collaboration().avatars.insert(broken, QByteArrayLiteral("no picture in here"));
    Avatar* avatar = downloaded(broken);
    EXPECT_TRUE(avatar->isImageLoaded());
    EXPECT_EQ(avatar->image(), Avatar::brokenPictureImage());
}

// Views ask for the avatars they show at every paint; a person the server has no picture for (or
// whose download failed) must not cost a request per paint, yet a picture that comes later shows.
TEST_F(AvatarsTest, AMissingPictureThatFailedIsAskedForAgainOnlyAfterThreeHundredSecondsOrBackOnline)
{
    const QString carol = QStringLiteral("carol@example.com");
    const auto askLikeThePaints = [&] {
        // Five paints with three lookups each make 15 lookups, which may cost one request at most.
        // The wait after them lets that request end, so the next count is settled.
        for (int paint = 0; paint < 5; ++paint) {
            avatars->avatarForEmail(carol);
            avatars->cachedAvatarForEmail(carol);
            avatars->avatarIcon(carol, true);
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return !avatars->isDownloading(carol); }));
    };
    const auto carolsDownloads = [&] { return server.requestLog().count("GET", QStringLiteral("/avatar/") + carol + QLatin1Char('/')); };

    askLikeThePaints();
    EXPECT_EQ(carolsDownloads(), 1);
    EXPECT_EQ(avatars->avatarForEmail(carol)->image(), Avatar::sandClockImage());
    time.advanceSeconds(300);
    askLikeThePaints();
    EXPECT_EQ(carolsDownloads(), 1) << "not within 300 s of the failed one";
    // The failure is now 301 s old; at 300 s the manager still held back.
    time.advanceSeconds(1);
    askLikeThePaints();
    EXPECT_EQ(carolsDownloads(), 2);

    // A failure without any answer is remembered the same way.
    server.failures().dropNext("GET", QStringLiteral("/avatar/*"), 2);
    time.advanceSeconds(301);
    askLikeThePaints();
    // The count is read here instead of being fixed, because what matters is that further paints
    // do not raise it.
    const int afterTheDrop = carolsDownloads();
    askLikeThePaints();
    EXPECT_EQ(carolsDownloads(), afterTheDrop);

    // Back online (a sign-in, a reconnection), the picture the server now has is asked for and shows.
    server.collaboration().avatars.insert(carol, testsupport::pngOf(Qt::blue));
    rest->setIsOnline(false);
    askLikeThePaints();
    EXPECT_EQ(carolsDownloads(), afterTheDrop);
    // No time has passed since the last failure, so only the return of the connection can lift the
    // 300 s wait.
    rest->setIsOnline(true);
    Avatar* shown = downloaded(carol);
    EXPECT_EQ(carolsDownloads(), afterTheDrop + 1);
    EXPECT_TRUE(shown->isImageLoaded());
    EXPECT_EQ(updated, QList<Avatar*>{shown});
    askLikeThePaints();
    EXPECT_EQ(carolsDownloads(), afterTheDrop + 1);
}

TEST_F(AvatarsTest, ForgettingMyAvatarLoadsItAgainAndUsersShowTheirPictures)
{
    server.collaboration().avatars.insert(kMe, testsupport::pngOf(Qt::green));
    Avatar* mine = downloaded(kMe);
    ASSERT_NE(mine, nullptr);
    avatars->removeCachedAvatarForMe();
    // The stored object itself is deleted, so from here on the old pointer serves only for
    // comparison with the new avatar.
    EXPECT_TRUE(mine->isDeleted());

    const qsizetype before = updated.size();
    Avatar* again = avatars->avatarForEmail(kMe);
    ASSERT_TRUE(testsupport::waitUntil([&] { return updated.size() > before; }));
    EXPECT_NE(again, mine);
    EXPECT_EQ(downloads(), 2);

    User me = *account->signedInUser();
    EXPECT_TRUE(me.getAvatarIcon().isNull()) << "no source installed";
    User::setAvatarIconSource([this](const QString& email, bool small) { return avatars->avatarIcon(email, small); });
    EXPECT_EQ(me.getAvatarIcon(), again->image());
    EXPECT_EQ(me.getAvatarIconSmall(), again->smallImage());
    // The source is static and its lambda captures this test, so it is taken out before the test
    // object goes.
    User::setAvatarIconSource({});
}

class CompanyLogoTest : public CollaborationFixture
{
protected:
    void SetUp() override
    {
        CollaborationFixture::SetUp();
        // The server address is passed as a function, so the controller can ask for the current
        // one when it judges a logo's scheme.
        logos = std::make_unique<CompanyAccountController>(rest->manager().networkAccess(),
                                                           [this] { return rest->syncServerAddress(); });
    }

    QString address(const QString& name) const { return server.baseUrl().toString() + QStringLiteral("/media/") + name; }
    void serve(const QString& name, const QByteArray& bytes, const QByteArray& type = QByteArrayLiteral("image/png"))
    {
        server.state().media.insert(name, {type, bytes});
    }

    int downloads() const { return server.requestLog().count("GET", "/media/*"); }

    void waitForDownload()
    {
        EXPECT_TRUE(testsupport::waitUntil([&] { return !logos->isDownloading(); }));
    }

    std::unique_ptr<CompanyAccountController> logos;
};

TEST_F(CompanyLogoTest, NoAddressShowsTheUserGroupPictureAtOnce)
{
    EXPECT_EQ(logos->companyLogoImage(), CompanyAccountController::userGroupImage());
    logos->setCompanyLogoURL(QString());
    logos->setCompanyLogoURL(QStringLiteral(""));
    EXPECT_FALSE(logos->isDownloading());
    EXPECT_EQ(logos->companyLogoImage(), CompanyAccountController::userGroupImage());
}

TEST_F(CompanyLogoTest, TheLogoOfTheServersAddressIsLoadedOnceAndAnotherAddressWaitsForTheRunningDownload)
{
    serve(QStringLiteral("logo"), testsupport::pngOf(Qt::blue, QSize(30, 30)));
    serve(QStringLiteral("other"), testsupport::pngOf(Qt::yellow, QSize(20, 20)));
    QSignalSpy changed(logos.get(), &CompanyAccountController::companyLogoImageChanged);

    logos->setCompanyLogoURL(address(QStringLiteral("logo")));
    // Set while the first logo is still loading: the new address is stored at once, but the
    // running download goes on and its 30 by 30 picture is the one shown.
    logos->setCompanyLogoURL(address(QStringLiteral("other")));
    EXPECT_EQ(logos->companyLogoURL(), address(QStringLiteral("other")));
    waitForDownload();
    EXPECT_EQ(logos->companyLogoImage().size(), QSize(30, 30));
    EXPECT_EQ(changed.size(), 1);

    logos->setCompanyLogoURL(address(QStringLiteral("other")));
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(downloads(), 1) << "the same address again is no new download";
}

TEST_F(CompanyLogoTest, OnlyHttpsOrTheServersSchemeIsLoadedAndOnlyAPictureOfBoundedSizeIsShown)
{
    for (const QString& refused : {QStringLiteral("file:///etc/hostname"), QStringLiteral("ftp://example.com/logo.png"),
                                   QStringLiteral("not a url")}) {
        logos->setCompanyLogoURL(refused);
        EXPECT_FALSE(logos->isDownloading()) << refused.toStdString();
        EXPECT_EQ(logos->companyLogoImage(), CompanyAccountController::userGroupImage()) << refused.toStdString();
    }

    serve(QStringLiteral("text"), QByteArrayLiteral("plain words"), QByteArrayLiteral("text/plain"));
    logos->setCompanyLogoURL(address(QStringLiteral("text")));
    waitForDownload();
    // Data that cannot be read give a null image, while a refused address or an oversized reply
    // falls back to the user group picture.
    EXPECT_TRUE(logos->companyLogoImage().isNull()) << "data that are no picture show no logo";

    // One byte over the limit. The bytes are no image either, so getting the user group picture
    // and not a null image shows that the size was what decided.
    serve(QStringLiteral("huge"), QByteArray(CompanyAccountController::kMaximumLogoBytes + 1, 'x'));
    logos->setCompanyLogoURL(address(QStringLiteral("huge")));
    waitForDownload();
    EXPECT_EQ(logos->companyLogoImage(), CompanyAccountController::userGroupImage());
}

TEST_F(AvatarsTest, MyAvatarForgottenWhileItsPictureIsOnTheWayIsLeftAlone)
{
    server.collaboration().avatars.insert(kMe, testsupport::pngOf(Qt::green));
    // The delay of 200 ms keeps the download running while the avatar is forgotten and the
    // deletion saved. When the picture arrives there is no object left to take it.
    server.failures().delayNext("GET", "/avatar/*", std::chrono::milliseconds(200));
    int answered = 0;
    ASSERT_NE(avatars->avatarForEmail(kMe, false, [&](Avatar*) { ++answered; }), nullptr);
    ASSERT_TRUE(avatars->isDownloading(kMe));
    avatars->removeCachedAvatarForMe(); // no undo step keeps it
    ASSERT_TRUE(context->save());

    ASSERT_TRUE(testsupport::waitUntil([&] { return !avatars->isDownloading(kMe); }));
    EXPECT_EQ(downloads(), 1);
    EXPECT_EQ(answered, 0) << "no picture for an avatar that is gone";
    EXPECT_TRUE(updated.isEmpty());
    EXPECT_EQ(storedAvatars(), 0);
}

} // namespace
