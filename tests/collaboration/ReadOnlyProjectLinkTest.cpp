/*
 * Drives the read-only project dialog through its real widgets against a test server, and checks
 * the label, progress bar, clipboard and recorded URLs. The fixture builds a fresh controller for
 * each test, on top of the REST client and server that the base fixture provides. Showing the
 * dialog starts the fetch and the answer arrives through the event loop, so the tests wait for a
 * visible result before they check the outcome.
 */
#include "CollaborationFixture.h"
#include "tests/support/TestSupport.h"

#include "collaboration/ReadOnlyProjectWindowController.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

class ReadOnlyProjectLinkTest : public CollaborationFixture
{
protected:
    void SetUp() override
    {
        CollaborationFixture::SetUp();
        parentWindow.resize(600, 400);
        parentWindow.show();
        sheet = std::make_unique<ReadOnlyProjectWindowController>(*rest, &parentWindow);
        // Records the URL instead of launching a browser. The lambda captures the fixture, so the
        // controller must not outlive it.
        sheet->setUrlOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        // A known starting text lets a test prove that nothing was copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    void TearDown() override
    {
        // The controller was built on *rest, so it goes before the base fixture is torn down.
        sheet.reset();
        CollaborationFixture::TearDown();
    }

    QString information() const
    {
        return sheet->window()->findChild<QLabel*>(QStringLiteral("readOnlyProjectInformation"))->text();
    }
    bool progressShown() const
    {
        // isHidden() reports the bar's own hidden flag, whereas isVisible() would also be false
        // whenever the dialog itself is closed.
        return !sheet->window()->findChild<QProgressBar*>(QStringLiteral("readOnlyProjectProgress"))->isHidden();
    }
    // Must return void because of ASSERT_NE. A missing button ends only this helper; the calling
    // test records the failure and carries on.
    void press(const QString& name)
    {
        auto* button = sheet->window()->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        EXPECT_FALSE(button->accessibleName().isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The count is cumulative over the test and the wildcard matches any project id.
    int linkRequests() const { return server.requestLog().count("GET", "project/*/readonly/*"); }
    QString clipboard() const { return QGuiApplication::clipboard()->text(); }

    QWidget parentWindow;
    std::unique_ptr<ReadOnlyProjectWindowController> sheet;
    QList<QUrl> opened;
};

TEST_F(ReadOnlyProjectLinkTest, EachShowingFetchesTheLinkCopiesItAndOffersToOpenIt)
{
    server.projects().seed({{"idd", 2001}, {"name", "Home"}});
    sheet->setProject(storedProject());
    sheet->window()->open();
    // open() returns without blocking, so the waiting state can be checked before the reply is
    // handled.
    EXPECT_EQ(information(), QStringLiteral("Getting the link to share project..."));
    EXPECT_TRUE(progressShown());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->shareURLString().isEmpty(); }));
    const QString link = server.baseUrl().toString() + QStringLiteral("/qxwebng/read_only/#?format=json&projectIdd=2001&fastproject=fast2001");
    EXPECT_EQ(sheet->shareURLString(), link);
    EXPECT_EQ(information(), QStringLiteral("Link to sharing has been copied to the clipboard"));
    EXPECT_EQ(clipboard(), link);
    EXPECT_FALSE(progressShown());

    QDir().mkpath(testsupport::artifactsDirectory());
    sheet->window()->grab().save(testsupport::artifactsDirectory() + QStringLiteral("/read-only-link-sheet.png"));

    // Emptied first, so the automatic copy made earlier cannot satisfy the check on the button.
    QGuiApplication::clipboard()->clear();
    press(QStringLiteral("readOnlyProjectCopyButton"));
    EXPECT_EQ(clipboard(), link);
    press(QStringLiteral("readOnlyProjectOpenButton"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(link)});

    // Hidden, the sheet forgets the link; shown again, it fetches and copies a fresh one.
    sheet->window()->hide();
    // The wait below also relies on this: with the old link still set, it would end at once.
    EXPECT_TRUE(sheet->shareURLString().isEmpty());
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    sheet->window()->show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->shareURLString().isEmpty(); }));
    // One request for each of the two showings.
    EXPECT_EQ(linkRequests(), 2);
    EXPECT_EQ(clipboard(), link);

    QSignalSpy finished(sheet->window(), &QDialog::finished);
    press(QStringLiteral("readOnlyProjectDoneButton"));
    ASSERT_EQ(finished.size(), 1);
    // 0 is QDialog::Rejected.
    EXPECT_EQ(finished.first().first().toInt(), 0);
    EXPECT_FALSE(sheet->window()->isVisible());
}

TEST_F(ReadOnlyProjectLinkTest, AnUnsyncedProjectIsNeverSentAndWithoutALinkTheButtonsDoNothing)
{
    TODOList* local = storedProject(QStringLiteral("Local"), -4);
    sheet->setProject(local);
    sheet->window()->open();
    EXPECT_EQ(information(), QStringLiteral("The project is unsynced"));
    EXPECT_FALSE(progressShown()) << "the progress indicator stays as it was";
    press(QStringLiteral("readOnlyProjectCopyButton"));
    press(QStringLiteral("readOnlyProjectOpenButton"));
    // Gives a request sent by mistake time to reach the server's log before the count is checked.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(linkRequests(), 0);
    EXPECT_EQ(clipboard(), QStringLiteral("before"));
    EXPECT_TRUE(opened.isEmpty());

    // A failed request tells so and leaves nothing to copy or open.
    sheet->window()->hide();
    sheet->setProject(storedProject(QStringLiteral("Home"), 2001));
    // Armed before show(), because showing the dialog is what starts the request.
    server.failures().failNext("GET", "project/*/readonly/*", 500);
    sheet->window()->show();
    // Waits on the label, since the link stays empty after a failure and cannot signal the end.
    ASSERT_TRUE(testsupport::waitUntil([&] { return information() == QStringLiteral("Error getting link to sharing project"); }));
    EXPECT_FALSE(progressShown());
    press(QStringLiteral("readOnlyProjectCopyButton"));
    press(QStringLiteral("readOnlyProjectOpenButton"));
    EXPECT_EQ(clipboard(), QStringLiteral("before"));
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
