// The Help menu's pages and e-mails, and which links the program hands to the desktop.
#include "tests/shell/ShellTestSupport.h"
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"
#include "tests/support/TestSupport.h"

#include "model/Utils.h"
#include "platform/DesktopLinks.h"
#include "platform/UserDefaults.h"
#include "shell/HelpMenu.h"
#include "shell/ShellDefaults.h"

#include <QAction>
#include <QApplication>
#include <QSet>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Drives a HelpMenu by itself, with settings in a temporary file and an opener that records links
// instead of passing them on. The members are built before SetUp() runs, so the menu has to pick
// up the addresses after its construction.
class HelpMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        defaults.setValue(ShellDefaults::kWebSiteAddress, QStringLiteral("https://site.example/"));
        defaults.setValue(ShellDefaults::kIncomingFilesAddress, QStringLiteral("https://site.example/incoming-files"));
        defaults.setValue(ShellDefaults::kSupportEmail, QStringLiteral("support@site.example"));
        defaults.setValue(ShellDefaults::kBugReportEmail, QStringLiteral("bugs@site.example"));
        defaults.setValue(ShellDefaults::kFacebookPageAddress, QStringLiteral("https://social.example/quexel"));
        defaults.setValue(ShellDefaults::kTwitterPageAddress, QStringLiteral("https://other.example/vornhalt"));
        // This one goes to the program-wide settings, not to the fixture's own file; the inbox and
        // download pages are expected under it.
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), QStringLiteral("https://sync.example"));
        // Returning true tells the menu that the link was opened.
        menu.setOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
    }

    // The link an entry of the menu hands to the desktop: the menu popped up, the entry clicked.
    QUrl choose(const QString& entry)
    {
        opened.clear();
        // Entries are found by object name, not by their visible text, so a changed label does not
        // break the tests.
        auto* action = menu.findChild<QAction*>(entry);
        // The failure is returned as a link, such as "missing:openWWW", so that the caller's
        // comparison fails and prints the reason.
        if (!action)
            return QUrl(QStringLiteral("missing:") + entry);
        menu.popup(QPoint(0, 0));
        if (!testsupport::waitUntil([&] { return menu.isVisible(); }))
            return QUrl(QStringLiteral("not shown:") + entry);
        // The click goes to the middle of the entry's rectangle, which is why the menu has to be
        // on screen first.
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
        // The next call pops the same menu up again, so this one waits for it to close.
        testsupport::waitUntil([&] { return !menu.isVisible(); });
        // value(0) gives an empty link when the click opened nothing, where at(0) would be out of
        // range.
        return opened.value(0);
    }

    testsupport::TempFolder folder;
    // Declared after the folder and before the menu, because the menu is built from it and its
    // file lies in the folder.
    UserDefaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    // The "&" and "?" have a meaning in links, so a name put into an e-mail unencoded would show
    // up as a broken query.
    QString fullName = QStringLiteral("Ann & Bob?");
    HelpMenu menu{defaults, [this] { return fullName; }};
    QList<QUrl> opened;
};

TEST_F(HelpMenuTest, EveryPageIsTheSitesPathWithTheMarkerOfWhereItWasOpened)
{
    // The marker differs by entry: the home page carries "qx-mac" and the other marked pages
    // "qx-mac-menu". The two social pages and the incoming files page open exactly as they are
    // set, without one.
    const struct
    {
        const char* entry;
        const char* address;
    } pages[] = {
        {"openFacebook", "https://social.example/quexel"},
        {"openTwitter", "https://other.example/vornhalt"},
        {"openWWW", "https://site.example/?qx-mac"},
        {"openWWWgetStarted", "https://site.example/help/how-to-use-quexel-on-linux/?qx-mac-menu"},
        {"openWWWuseTags", "https://site.example/help/categorizing-projects-by-using-tags/?qx-mac-menu"},
        {"openWWWshareFiles", "https://site.example/help/how-to-share-and-upload-files-on-linux/?qx-mac-menu"},
        {"openWWWcollaborate", "https://site.example/help/how-to-share-projects-on-mac/?qx-mac-menu"},
        {"openWWWshareCalendars", "https://site.example/help/how-to-sync-your-calendar-with-quexel/?qx-mac-menu"},
        {"openWWWitemInbox", "https://sync.example/accounts/setup/?qx-mac-menu"},
        {"openWWWmanagerTips", "https://site.example/productivity/management-essentials-series-be-proactive/?qx-mac-menu"},
        {"openWWWotherProductivityTips", "https://site.example/productivity/?qx-mac-menu"},
        {"openWWWknowledgebase", "https://site.example/help/?qx-mac-menu"},
        {"openWWWcreateNestedProjects",
         "https://site.example/help/can-i-create-a-subproject-or-nest-projects-within-each-other-on-mac/?qx-mac-menu"},
        {"openWWWopenDownloadPage", "https://sync.example/manage/downloads/?qx-mac-menu"},
        {"openWWWbookDemo", "https://site.example/demo/demo_coaching.php?qx-mac-menu"},
        {"openIncomingFiles", "https://site.example/incoming-files"},
    };
    for (const auto& page : pages)
        EXPECT_EQ(choose(QString::fromLatin1(page.entry)).toString(), QString::fromLatin1(page.address)) << page.entry;
    // The same help page as openWWWgetStarted, but with a marker of its own. It is asked for
    // directly because it is not reached through an entry of this menu.
    EXPECT_EQ(menu.getStartedFromExitMenuPage().toString(),
              QStringLiteral("https://site.example/help/how-to-use-quexel-on-linux/?mac_keep_running"));
}

TEST_F(HelpMenuTest, EachPartOfAnEmailIsEncodedByItselfSoThatItsTextStaysInIt)
{
    const struct
    {
        const char* entry;
        QString recipient;
        QString subject;
        QString body;
    } emails[] = {
        {"emailFeedbackToVornhalt", QStringLiteral("support@site.example"),
         QStringLiteral("Feedback for %1 v%2, rom Ann & Bob?").arg(Utils::deviceType(), QCoreApplication::applicationVersion()),
         Utils::getDeviceInfo()},
        {"emailBugToVornhalt", QStringLiteral("bugs@site.example"),
         QStringLiteral("Bug for %1 v%2 from Ann & Bob?").arg(Utils::deviceType(), QCoreApplication::applicationVersion()),
         Utils::getDeviceInfo()},
        {"emailRecommendQuexel", QString(), QStringLiteral("Check out Quexel"),
         QStringLiteral("I'm using Quexel for Mac. It's a simple and effective task manager for busy people. It is based on "
                        "the Eisenhower Method, and it syncs between your iPhone, iPad, Mac and PC. https://site.example/macr")},
    };
    // The recommendation has no recipient, so its link's path must be empty while subject and body
    // are still there.
    for (const auto& email : emails) {
        const QUrl link = choose(QString::fromLatin1(email.entry));
        EXPECT_EQ(link.scheme(), QStringLiteral("mailto")) << email.entry;
        EXPECT_EQ(link.path(), email.recipient) << email.entry;
        const QUrlQuery query(link);
        // An unencoded "&" in "Ann & Bob?" would end the subject after "Ann" and start a third
        // item. Exactly two items show that the text stayed in its field.
        EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2) << email.entry;
        // Decoding happens after the query is split, so an encoded "%26" comes back as "&" without
        // acting as a separator.
        EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), email.subject) << email.entry;
        EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), email.body) << email.entry;
    }
}

// Stands in for the desktop: records the links it is handed.
class RecordingDesktop : public QObject
{
    Q_OBJECT
public:
    // QDesktopServices calls its handler by method name, so this has to be invokable and take a
    // single QUrl.
    Q_INVOKABLE void openUrl(const QUrl& url) { opened.append(url); }
    QList<QUrl> opened;
};

TEST(DesktopLinksTest, OnlyWebPagesAndEmailAddressesLeaveForTheDesktop)
{
    RecordingDesktop desktop;
    // The refused schemes get a handler too. If one slipped through it would be recorded here and
    // fail the test, instead of reaching the real desktop.
    const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                              QStringLiteral("quexel"), QStringLiteral("file"), QStringLiteral("javascript")};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &desktop, "openUrl");
    const struct
    {
        const char* link;
        bool opened;
    } cases[] = {
        {"https://quexel.app/help/", true},
        {"HTTP://quexel.app/", true},
        {"mailto:support@quexel.app?subject=Hi", true},
        {"quexel://h/item/7", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"not a link", false},
    };
    for (const auto& c : cases) {
        desktop.opened.clear();
        const QUrl url(QString::fromLatin1(c.link));
        // The return value and the recorded links are checked separately, so open() can neither
        // claim a link it did not hand over nor hand one over and deny it.
        EXPECT_EQ(DesktopLinks::open(url), c.opened) << c.link;
        EXPECT_EQ(desktop.opened.size(), c.opened ? 1 : 0) << c.link;
    }
    // The handlers are global and point to a local object, so they must be gone before it is
    // destroyed.
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

// The whole program's Help menu, chosen entry by entry from the window's menu bar: every page and
// e-mail entry hands one link of its own to the desktop.
class HelpMenuJourneyTest : public shelltest::WindowProgram
{
protected:
    // The order matters: the server has to run before it is seeded, and the session, store and
    // link handlers have to be in place before the test starts the program.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail);
        keepSessionOn(server, kEmail);
        // The store gets the same project as the server, with the same id, name and owner, so the
        // two sides agree when the program starts.
        saveStore(kEmail, [this](MyDocument& store) { shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail); });
        for (const QString& scheme : kSchemes)
            QDesktopServices::setUrlHandler(scheme, &desktop, "openUrl");
    }
    // This runs even when an assertion ends the test early. The handlers go first, since they
    // refer to the desktop member, which is destroyed with the fixture.
    void TearDown() override
    {
        for (const QString& scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
        WindowProgram::TearDown();
    }

    const QString kEmail = QStringLiteral("tester@example.com");
    static constexpr qint64 kLaunch = 2001;
    // The account pages are the sync server's, which is a plain local one here.
    const QStringList kSchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
    fakeserver::FakeSyncServer server;
    RecordingDesktop desktop;
};

TEST_F(HelpMenuJourneyTest, EveryLinkOfTheHelpMenuLeavesForTheDesktop)
{
    MainWindowController& window = startProgram();
    window.resize(1200, 760);
    QApplication::setActiveWindow(&window);
    // The entries are chosen through the window's menu bar, so the test stops here if the window
    // never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The two "http" entries are the pages on the sync server's address; the web pages on other
    // addresses use "https".
    const struct
    {
        const char* entry;
        const char* scheme;
    } links[] = {
        {"openWWWgetStarted", "https"},           {"openWWWknowledgebase", "https"},
        {"openWWWuseTags", "https"},              {"openWWWshareFiles", "https"},
        {"openWWWcollaborate", "https"},          {"openWWWshareCalendars", "https"},
        {"openWWWitemInbox", "http"},            {"openWWWcreateNestedProjects", "https"},
        {"openWWWmanagerTips", "https"},          {"openWWWotherProductivityTips", "https"},
        {"openWWWbookDemo", "https"},             {"emailFeedbackToVornhalt", "mailto"},
        {"emailBugToVornhalt", "mailto"},         {"emailRecommendQuexel", "mailto"},
        {"openIncomingFiles", "https"},           {"openWWW", "https"},
        {"openWWWopenDownloadPage", "http"},     {"openFacebook", "https"},
        {"openTwitter", "https"},
    };
    QSet<QUrl> distinct;
    for (const auto& link : links) {
        // Links pile up over the loop, so each entry is measured against the count just before it:
        // with 6 links recorded, the next entry must bring the count to 7.
        const qsizetype before = desktop.opened.size();
        shelltest::chooseFromMenuBar(window, QStringLiteral("helpMenu"), QString::fromLatin1(link.entry));
        ASSERT_TRUE(testsupport::waitUntil([&] { return desktop.opened.size() == before + 1; })) << link.entry;
        EXPECT_EQ(desktop.opened.last().scheme(), QString::fromLatin1(link.scheme)) << link.entry;
        distinct.insert(desktop.opened.last());
    }
    // A set drops duplicates. If two of the 19 entries opened the same link, only 18 would be left
    // and the sizes would differ.
    EXPECT_EQ(distinct.size(), qsizetype(std::size(links)));
}

} // namespace

#include "HelpMenuTest.moc"
