// The one-time offer of the browser extension: from the third launch on, once, and accepting it
// opens the extension's page instead of writing into the browser's folders.
#include "tests/shell/ProgramInProcess.h"

#include "shell/BrowserExtensionOffer.h"
#include "shell/ShellDefaults.h"

#include <QDirIterator>

namespace {

// Tries the offer on its own, with defaults in a temporary folder, scripted alerts and an opener
// that only records addresses. Each test passes the launch number itself and then checks the
// alerts shown, the pages asked for and the stored ASK_CHROME_EXTENSION mark.
class BrowserExtensionOfferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        defaults.setValue(ShellDefaults::kBrowserExtensionAddress, QStringLiteral("https://site.example/extension"));
    }
    // Every call builds a new offer object, so only the mark in the defaults can carry over that
    // the question was already asked.
    void offer(qint64 launch) { BrowserExtensionOffer(defaults, alerts, open).addChromeExtension(launch); }

    testsupport::TempFolder folder;
    // The folder is declared first because the defaults file lies in it, and the alerts in turn
    // need the defaults.
    UserDefaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    ScriptedAlertPresenter alerts{&defaults};
    QList<QUrl> opened;
    bool opens = true;
    // Reads opens at the time of the call, so a test can make the next page fail by changing the
    // member alone.
    std::function<bool(const QUrl&)> open = [this](const QUrl& url) {
        opened.append(url);
        return opens;
    };
};

TEST_F(BrowserExtensionOfferTest, TheThirdLaunchOffersTheExtensionOnceAndYesOpensItsPage)
{
    offer(1);
    offer(2);
    EXPECT_TRUE(alerts.shown.isEmpty());
    // The early launches must leave the mark unset, or the third would count as already asked.
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("ASK_CHROME_EXTENSION")));

    // No answer is scripted here, and the presenter's own answer leads down the Yes path.
    offer(3);
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Install Quexel for Chrome?")});
    EXPECT_EQ(alerts.shown.first().buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://site.example/extension"))});
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("ASK_CHROME_EXTENSION")));

    offer(4);
    EXPECT_EQ(alerts.shown.size(), 1) << "the offer is made once";
}

TEST_F(BrowserExtensionOfferTest, NoOrAPageThatDoesNotOpenTellsWhereToInstallLater)
{
    const struct
    {
        const char* name;
        int answer;
        bool opens;
        QString message;
    } cases[] = {
        {"No", AlertPresenter::kSecondButton, true, QStringLiteral("No problem")},
        {"the page does not open", AlertPresenter::kFirstButton, false, QStringLiteral("The extension's page could not be opened")},
    };
    for (const auto& c : cases) {
        // The case before has set the mark, which would keep the offer from appearing again.
        defaults.removeValue(QStringLiteral("ASK_CHROME_EXTENSION"));
        alerts.shown.clear();
        alerts.answers = {c.answer};
        opened.clear();
        opens = c.opens;
        offer(3);
        // The question comes first and the message about installing later second.
        ASSERT_EQ(alerts.shown.size(), 2) << c.name;
        EXPECT_EQ(alerts.shown.at(1).message, c.message) << c.name;
        EXPECT_EQ(alerts.shown.at(1).informativeText,
                  QStringLiteral("You can always go to https://site.example/extension and install at a later time."))
            << c.name;
        // After No the opener is not called at all, while a page that fails to open was still
        // asked for once.
        EXPECT_EQ(opened.size(), c.answer == AlertPresenter::kFirstButton ? 1 : 0) << c.name;
        EXPECT_TRUE(defaults.boolValue(QStringLiteral("ASK_CHROME_EXTENSION"))) << c.name << ": whatever the answer";
    }
}

// Takes the offer through real starts of the program, where the launch number comes from the
// program's own count and not from the test.
class BrowserExtensionLaunchTest : public shelltest::ProgramInProcess
{
protected:
    // One more start of the program after a normal end of the one before (a start after a crash
    // asks about the crash alone).
    void launch()
    {
        if (delegate)
            quit();
        store = std::make_unique<DocumentStoreOpener>();
        // Every start gets a new delegate but the same defaults and alerts, so what one launch
        // stores is there for the next and the messages add up.
        delegate = std::make_unique<AppDelegate>(environment(), defaults, *store, alerts);
        delegate->setQuitApplication([this] { ++quits; });
        // Records the address and reports success, so no real browser opens during the test.
        delegate->setOpenUrl([this](const QUrl& url) {
            openedUrls.append(url);
            return true;
        });
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
    }
};

TEST_F(BrowserExtensionLaunchTest, TheOfferComesWithTheThirdLaunchAndWritesNothingOutsideTheProgram)
{
    for (int launch = 1; launch <= 3; ++launch) {
        // The loop variable hides the method of the same name, hence the explicit this.
        this->launch();
        EXPECT_EQ(alerts.messages().contains(QStringLiteral("Install Quexel for Chrome?")), launch == 3) << launch;
    }
    EXPECT_EQ(openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://quexel.app/chrome-extension"))});
    // Searches the test's home folder with all its subfolders. A path containing External
    // Extensions would mean that the program had written into a browser's folders.
    QDirIterator files(home.path(), {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        EXPECT_FALSE(files.next().contains(QStringLiteral("External Extensions")));
}

// "No" at the third start: the program says where the extension can be had later, opens nothing,
// and the starts after it ask no more.
TEST_F(BrowserExtensionLaunchTest, NoAtTheThirdLaunchTellsWhereToInstallLaterAndIsNotAskedAgain)
{
    launch();
    launch();
    // The answer is set just before the third start, so the first two cannot use it up.
    alerts.answers = {AlertPresenter::kSecondButton};
    launch();
    // Other alerts may stand before the offer in the list, so the check starts at the offer and
    // expects exactly two messages from there on.
    const qsizetype offer = alerts.messages().indexOf(QStringLiteral("Install Quexel for Chrome?"));
    ASSERT_GE(offer, 0);
    ASSERT_EQ(alerts.messages().mid(offer), (QStringList{"Install Quexel for Chrome?", "No problem"}));
    EXPECT_EQ(alerts.shown.last().informativeText,
              QStringLiteral("You can always go to https://quexel.app/chrome-extension and install at a later time."));
    EXPECT_TRUE(openedUrls.isEmpty());

    // The total is compared, so the fourth start may show no alert of any kind.
    const qsizetype before = alerts.shown.size();
    launch();
    EXPECT_EQ(alerts.shown.size(), before);
}

} // namespace
