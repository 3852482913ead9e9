// What reaches the main window from outside and from its menus, in the test's process with the
// whole program's wiring on a store of two projects: links handed to the program (one that comes
// before the start opens once the window has started, in place of the last project), project files
// opened with the program, the quick add's screenshot and file buttons, the sync and sign-out
// commands, the account pages and the shell's windows (tutorial, recent items, restore sheets)
// from the menus.
#include "tests/shell/WindowMenus.h"
#include "tests/shell/ProgramInProcess.h"
#include "tests/shell/WindowProgram.h"
#include "tests/support/ScriptedScreenCapture.h"
#include "tests/ui_signin/MemoryKeychain.h"
#include "tests/support/TestSupport.h"

#include "exchange/ProtoManager.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "platform/Analytics.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandle.h"
#include "platform/Scheduler.h"
#include "platform/widgets/Popover.h"
#include "shell/AccountPages.h"
#include "shell/HandOver.h"
#include "shell/InboxQuickAddViewController.h"
#include "shell/LinkRouter.h"
#include "shell/MainWindowWiring.h"
#include "shell/OnboardingWindowController.h"
#include "shell/RecentItemsManager.h"
#include "shell/RecentItemsViewController.h"
#include "shell/RecentItemsWindowController.h"
#include "shell/SignInCommands.h"
#include "shell/StoreInboxCommands.h"
#include "shell/WebBrowserWindowController.h"
#include "shell/WindowInboxCommands.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "ui/item/AdvancedFilterViewController.h"
#include "ui/main/FontTier.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/MainWindowItemCommands.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/NavigationController.h"
#include "ui/main/QXSearchField.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/QuadrantView.h"
#include "ui/lists/UndeleteViewController.h"
#include "ui/signin/SyncViewController.h"
#include "model/Utils.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTableView>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

constexpr qint64 kAlphaID = 501;
constexpr qint64 kBravoID = 502;
constexpr qint64 kTripID = 9001;

class LinksAndWindowCommandsTest : public shelltest::ProgramInProcess
{
protected:
    void SetUp() override
    {
        // No sync server answers: fetches of what the store lacks fail.
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), QStringLiteral("http://127.0.0.1:9"));
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        MyDocument store(storePath());
        ASSERT_TRUE(store.isOpen());
        int index = 20;
        for (const auto& [name, id] : {std::pair{"Alpha", kAlphaID}, std::pair{"Bravo", kBravoID}}) {
            TODOList* project = shelltest::syncedProject(store, id, QString::fromLatin1(name), QString());
            project->setIndex(index -= 10);
        }
        TODOList* alpha = TODOList::findWithID(kAlphaID, store.managedObjectContext());
        TODOItem* trip = store.newItemForProject(alpha, QStringLiteral("plan trip"), 1);
        trip->setServerID(kTripID);
        store.newTagWithName(QStringLiteral("urgent"), trip);
        store.newTagWithName(QStringLiteral("home"), alpha);
        ASSERT_TRUE(store.saveContext());
        defaults.setValue(MainWindowController::kAddedMyProject, true);
        // The tutorial does not open by itself in these tests.
        OnboardingWindowController::setShowOnStart(defaults, false);

        analyticsLog = home.file(QStringLiteral("logs/analytics.log"));
        Analytics::setLogFile(analyticsLog);
        UserDefaults::standardUserDefaults().registerDefaults(
            {{QString::fromLatin1(Analytics::kAnalyticsKeyDefault), QStringLiteral("local-key")}});
    }
    void TearDown() override
    {
        ProgramInProcess::TearDown();
        Analytics::stopSession();
        UserDefaults::standardUserDefaults().removeValue(QStringLiteral("sync_server_url"));
    }

    // A start of the whole program as far as its launch; `beforeLaunch` runs after the launch's
    // first half (links handed over at the start of the process come then).
    MainWindowController& startProgram(const std::function<void(AppDelegate&)>& beforeLaunch = {})
    {
        stop();
        store = std::make_unique<DocumentStoreOpener>();
        delegate = std::make_unique<AppDelegate>(environment(), defaults, *store, alerts);
        delegate->setQuitApplication([this] { ++quits; });
        delegate->setOpenUrl([this](const QUrl& url) {
            openedUrls.append(url);
            return true;
        });
        defaults.setValue(QStringLiteral("ASK_CHROME_EXTENSION"), true);
        wiring = new MainWindowWiring(*delegate, alerts, keychain);
        links = std::make_unique<QSignalSpy>(delegate.get(), &AppDelegate::urlReceived);
        delegate->applicationWillFinishLaunching();
        if (beforeLaunch)
            beforeLaunch(*delegate);
        delegate->applicationDidFinishLaunching();
        EXPECT_NE(wiring->window(), nullptr);
        return *wiring->window();
    }

    static QString link(const QString& path)
    {
        return QStringLiteral("quexel://127.0.0.1:9") + path;
    }
    TODOList* project(qint64 id) { return TODOList::findWithID(id, document().managedObjectContext()); }
    TODOItem* trip() { return TODOItem::findWithID(kTripID, document().managedObjectContext()); }
    // The tutorial windows showing, and the last of them.
    static int shownTutorials()
    {
        int shown = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* tutorial = qobject_cast<OnboardingWindowController*>(top); tutorial && tutorial->isVisible())
                ++shown;
        return shown;
    }
    static OnboardingWindowController* shownTutorial() { return shelltest::shownTopLevel<OnboardingWindowController>(); }
    template <class Tag> int count()
    {
        return int(document().managedObjectContext()->fetchObjects<Tag>(FetchRequest(Tag::entityName())).size());
    }
    // The project tags besides the tag filter's own "archived", which choosing any tag makes.
    int projectTagsBesidesArchived()
    {
        return count<ListTag>()
            - int(TagManager::sharedInstance().existsListTagForName(QStringLiteral("archived"),
                                                                    document().managedObjectContext()));
    }
    QStringList events() const
    {
        QStringList names;
        QFile file(analyticsLog);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (const QString name = QJsonDocument::fromJson(line).object().value(QStringLiteral("event")).toString();
                    !name.isEmpty())
                    names << name;
        return names;
    }
    static void savePicture(QWidget& window, const QString& name)
    {
        const QString artifacts = testsupport::artifactsDirectory();
        QDir().mkpath(artifacts);
        EXPECT_TRUE(window.grab().save(artifacts + QLatin1Char('/') + name));
    }

    MemoryKeychain keychain;
    MainWindowWiring* wiring = nullptr; // a child of the delegate
    std::unique_ptr<QSignalSpy> links;
    QString analyticsLog;
};

TEST_F(LinksAndWindowCommandsTest, ALinkThatCameBeforeTheStartOpensOnceAfterTheWindowsStartInPlaceOfTheLastProject)
{
    MainWindowController& first = startProgram();
    first.selectProject(project(kBravoID));
    quit();

    MainWindowController& window = startProgram([](AppDelegate& delegate) {
        // Two links while starting: only the last counts.
        delegate.handleURLEvent(link(QStringLiteral("/api/v1/project/%1/").arg(kBravoID)));
        delegate.handleURLEvent(link(QStringLiteral("/api/v1/item/%1/").arg(kTripID)));
    });
    EXPECT_EQ(links->count(), 1);
    EXPECT_EQ(window.getSelectedProject(), project(kAlphaID));
    EXPECT_EQ(window.getSelectedItem(), trip());
    // Bravo, the last project, was never shown again: the history holds only the link's item, once
    // the panel has shown it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.navigationController().entries().contains(trip()->objectID()); }));
    const QList<QUrl> history = window.navigationController().entries();
    EXPECT_FALSE(history.contains(project(kBravoID)->objectID()));
    EXPECT_EQ(history.count(trip()->objectID()), 1);
    // Visits fill the recent items.
    EXPECT_EQ(RecentItemsManager::shared().recentItemsArrayController().arrangedObjects().value(0), trip());
}

TEST_F(LinksAndWindowCommandsTest, LinksAfterTheStartSelectNavigateFilterOnlyByTagsThatExistAndLeaveOnlyForTheWeb)
{
    MainWindowController& window = startProgram();
    const int itemTags = count<ItemTag>();
    const int projectTags = projectTagsBesidesArchived();

    delegate->handleURLEvent(link(QString()));
    EXPECT_EQ(window.statusBarMessage(), QStringLiteral("Welcome to Quexel!"));
    delegate->handleURLEvent(link(QStringLiteral("/master/")));
    EXPECT_TRUE(window.isShowingMasterList());
    delegate->handleURLEvent(link(QStringLiteral("/inbox/")));
    EXPECT_TRUE(window.isShowingInbox());
    delegate->handleURLEvent(link(QStringLiteral("/api/v1/project/%1/").arg(kBravoID)));
    EXPECT_EQ(window.getSelectedProject(), project(kBravoID));
    EXPECT_TRUE(window.isShowingQuadrants());

    auto& filter = dynamic_cast<AdvancedFilterViewController&>(window.itemFilter());
    delegate->handleURLEvent(link(QStringLiteral("/itag/urgent/")));
    ASSERT_EQ(filter.selectedTags().size(), 1);
    EXPECT_EQ(filter.selectedTags().first()->name(), QStringLiteral("urgent"));
    // Tags that do not exist are never made by a link.
    delegate->handleURLEvent(link(QStringLiteral("/itag/nowhere/")));
    delegate->handleURLEvent(link(QStringLiteral("/ptag/nowhere/")));
    delegate->handleURLEvent(link(QStringLiteral("/ptag/home/")));
    EXPECT_EQ(filter.selectedTags().first()->name(), QStringLiteral("urgent"));
    EXPECT_EQ(count<ItemTag>(), itemTags);
    EXPECT_EQ(projectTagsBesidesArchived(), projectTags);

    // Web pages and e-mail go to the desktop; other links, the program's own unknown ones included,
    // go nowhere.
    for (const char* text : {"https://example.com/page", "mailto:someone@example.com", "file:///etc/passwd",
                             "quexel://127.0.0.1:9/unknown/", "javascript:alert(1)"})
        delegate->handleURLEvent(QString::fromLatin1(text));
    EXPECT_EQ(openedUrls, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/page")),
                                       QUrl(QStringLiteral("mailto:someone@example.com"))}));
}

TEST_F(LinksAndWindowCommandsTest, AnItemLinkToAnItemTheStoreLacksFetchesItAndWithNoredirectOpensNoPage)
{
    MainWindowController& window = startProgram();
    delegate->handleURLEvent(link(QStringLiteral("/api/v1/item/777/?noredirect")));
    EXPECT_EQ(window.statusBarMessage(), QStringLiteral("Syncing and searching for item..."));
    // The fetch's end, not a moment after the link: no server answers, so the item is not found.
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.messages().contains(QStringLiteral("Not found")); }));
    EXPECT_TRUE(window.statusBarMessage().isEmpty());
    EXPECT_TRUE(openedUrls.isEmpty());
    EXPECT_EQ(window.getSelectedItem(), nullptr);
}

TEST_F(LinksAndWindowCommandsTest, AProjectFileOpenedWithTheProgramIsImportedOnlyWhenTheUserSaysSo)
{
    startProgram();
    const QString file = home.file(QStringLiteral("Week plan.qxgrid"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(ProtoManager::sharedInstance().makeAllDataForTransferWithListArray({project(kAlphaID)}, true));
    }
    const auto projectsNamed = [this](const QString& name) {
        int found = 0;
        for (TODOList* each : document().managedObjectContext()->fetchObjects<TODOList>(FetchRequest(TODOList::entityName())))
            found += each->name() == name ? 1 : 0;
        return found;
    };

    alerts.answers = {AlertPresenter::kSecondButton};
    delegate->openFile(file);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.at(0).message, QStringLiteral("Import file?"));
    EXPECT_EQ(alerts.shown.at(0).informativeText, QStringLiteral("Do you want to import matrix file 'Week plan'?"));
    EXPECT_EQ(alerts.shown.at(0).buttons, (QStringList{QStringLiteral("Import"), QStringLiteral("Don't import")}));
    EXPECT_EQ(projectsNamed(QStringLiteral("Alpha")), 1);

    alerts.answers = {AlertPresenter::kFirstButton, AlertPresenter::kFirstButton};
    delegate->openFile(file);
    ASSERT_EQ(alerts.shown.size(), 3);
    EXPECT_EQ(alerts.shown.at(2).message, QStringLiteral("Loaded data file"));
    EXPECT_EQ(projectsNamed(QStringLiteral("Alpha")), 2);

    // Files of other kinds are left alone.
    delegate->openFile(home.file(QStringLiteral("notes.txt")));
    EXPECT_EQ(alerts.shown.size(), 3);
}

TEST_F(LinksAndWindowCommandsTest, FilesHandedOverWhileStartingAreOfferedOnceTheWindowIsThere)
{
    const QString file = home.file(QStringLiteral("later.qxgrid"));
    alerts.answers = {AlertPresenter::kSecondButton};
    startProgram([&](AppDelegate& delegate) {
        delegate.openFile(file);
        EXPECT_TRUE(alerts.shown.isEmpty());
    });
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.at(0).message, QStringLiteral("Import file?"));
}

TEST_F(LinksAndWindowCommandsTest, TextForTheInboxFromOutsideBecomesAnInboxItemTheWindowShowsUnfiltered)
{
    MainWindowController& window = startProgram();
    window.searchField()->setText(QStringLiteral("nothing matches this"));
    ASSERT_TRUE(window.itemFilter().isFiltering());
    delegate->receive({QStringLiteral("inbox-text"), QStringLiteral("Call Bob\nabout the offer\n")});
    EXPECT_TRUE(window.isShowingInbox());
    EXPECT_FALSE(window.itemFilter().isFiltering());
    const QList<TODOItem*> inbox = window.getAllTODOItemsInInbox();
    ASSERT_EQ(inbox.size(), 1);
    EXPECT_EQ(inbox.first()->name(), QStringLiteral("Call Bob"));
    EXPECT_EQ(inbox.first()->descriptionText(), QStringLiteral("\nabout the offer"));
}

// The status area's quick add hands its Screenshot and Upload File buttons to the window's inbox:
// the area captured and the file chosen become inbox items, as does a file another start hands over.
TEST_F(LinksAndWindowCommandsTest, TheQuickAddsScreenshotAndFileButtonsAddInboxItemsThroughTheWindow)
{
    ScriptedScreenCapture capture;
    const QString receipt = home.file(QStringLiteral("receipt.pdf"));
    {
        QFile file(receipt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
    }
    MainWindowController& window = startProgram();
    // The quick add as the status area holds it, on inbox commands made as the window's wiring
    // makes them.
    StoreInboxCommands storeInbox(*window.myDocument(), *window.services().rest);
    WindowInboxCommands inbox(window, storeInbox);
    Popover popover;
    auto* quickAdd = new InboxQuickAddViewController(Scheduler::system());
    quickAdd->setInboxCommands(&inbox);
    popover.setContentWidget(quickAdd);
    quickAdd->setStatusPopover(&popover);
    const auto press = [&](const char* button) {
        popover.showRelativeTo(QRect(200, 10, 22, 22), Qt::BottomEdge);
        QTest::mouseClick(quickAdd->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    };
    const auto inboxNames = [&] {
        QStringList names;
        for (const TODOItem* item : window.getAllTODOItemsInInbox())
            names.append(item->name());
        return names;
    };
    press("inboxButton");
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isShowingInbox(); }));

    press("captureButton");
    ASSERT_TRUE(testsupport::waitUntil([&] { return capture.pendingCount() == 1; }));
    QImage area(40, 30, QImage::Format_RGB32);
    area.fill(Qt::darkCyan);
    ASSERT_TRUE(capture.answer({area}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return inboxNames().size() == 1; }));
    EXPECT_TRUE(inboxNames().first().endsWith(QLatin1String(".png"))) << inboxNames().first().toStdString();

    shelltest::answerFileDialog(receipt);
    press("uploadButton");
    EXPECT_TRUE(testsupport::waitUntil([&] { return inboxNames().contains(QStringLiteral("receipt.pdf")); }))
        << inboxNames().join(", ").toStdString();
    EXPECT_EQ(inboxNames().size(), 2);

    // A file that another start of the program hands over comes in under its name.
    delegate->receive({QStringLiteral("inbox-file"), receipt});
    EXPECT_TRUE(testsupport::waitUntil([&] { return inboxNames().contains(QStringLiteral("receipt")); }))
        << inboxNames().join(", ").toStdString();
    EXPECT_EQ(inboxNames().size(), 3);
}

TEST_F(LinksAndWindowCommandsTest, TheSyncCommandAsksOnlineUntilToldToAlwaysForceAndRecordsEveryUse)
{
    MainWindowController& window = startProgram();
    Analytics::startSession();
    SyncViewController& sheet = wiring->signInCommands()->sheet();
    QXRestManager& rest = QXRestManager::sharedInstance();
    struct Case
    {
        const char* name;
        bool online;
        int answer; // 0: no question expected
        bool asksNextTime;
    };
    const Case cases[] = {
        {"offline: no question", false, 0, true},
        {"online, do nothing", true, AlertPresenter::kFirstButton, true},
        {"online, just now", true, AlertPresenter::kThirdButton, true},
        {"online, always", true, AlertPresenter::kSecondButton, false},
        {"online, never asked again", true, 0, false},
    };
    int fullSyncs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rest.setIsOnline(c.online);
        alerts.shown.clear();
        alerts.answers = {c.answer};
        shelltest::chooseFromMenuBar(window, QStringLiteral("accountMenu"), QStringLiteral("syncAction"));
        if (c.answer) {
            ASSERT_EQ(alerts.shown.size(), 1);
            EXPECT_EQ(alerts.shown.at(0).message, QStringLiteral("Force manual sync?"));
            EXPECT_EQ(alerts.shown.at(0).buttons,
                      (QStringList{QStringLiteral("Do nothing"), QStringLiteral("Always force full sync"),
                                   QStringLiteral("Force full sync, just now")}));
        } else {
            EXPECT_TRUE(alerts.shown.isEmpty());
        }
        EXPECT_EQ(defaults.boolValue(SignInCommands::kManualSyncWithoutAskingKey), !c.asksNextTime);
        EXPECT_EQ(events().count(QStringLiteral("Full Sync")), ++fullSyncs);
        // A sync that runs shows the sheet; Escape puts it away.
        if (sheet.isVisible()) {
            QTest::keyClick(&sheet, Qt::Key_Escape);
            EXPECT_TRUE(testsupport::waitUntil([&] { return !sheet.isVisible(); }));
        }
    }
    rest.setIsOnline(false);
}

TEST_F(LinksAndWindowCommandsTest, ASecondSyncAndRunAfterWaitsForTheSyncUnderWayAndSignOutDoesNothingWhileQuitting)
{
    MainWindowController& window = startProgram();
    SignInCommands& commands = *wiring->signInCommands();
    QStringList ran;
    commands.syncAndRunAfter([&](bool ok) { ran << QStringLiteral("first %1").arg(ok); });
    commands.syncAndRunAfter([&](bool ok) { ran << QStringLiteral("second %1").arg(ok); });
    EXPECT_TRUE(ran.isEmpty());
    window.syncSucceededWithMessage(QString());
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first 1"), QStringLiteral("second 1")}));
    window.syncSucceededWithMessage(QString());
    EXPECT_EQ(ran.size(), 2); // each ran once
    commands.sheet().closeSheet();

    // Signing out forgets the recent items; not while the program quits.
    AccountManager::sharedInstance().setUserWithEmail(QStringLiteral("tester@example.com"));
    window.selectItem(trip());
    // The item panel visits the item once the selection has rested on it.
    ASSERT_TRUE(testsupport::waitUntil(
        [] { return !RecentItemsManager::shared().recentItemsArrayController().arrangedObjects().isEmpty(); }));
    delegate->terminate();
    commands.logout(false);
    EXPECT_TRUE(AccountManager::sharedInstance().isLoggedIn());
    EXPECT_FALSE(RecentItemsManager::shared().recentItemsArrayController().arrangedObjects().isEmpty());
}

TEST_F(LinksAndWindowCommandsTest, SigningOutEmptiesTheRecentItemsAndOffersTheSignInAgain)
{
    MainWindowController& window = startProgram();
    Analytics::startSession();
    AccountManager::sharedInstance().setUserWithEmail(QStringLiteral("tester@example.com"));
    // The usage log learns who is signed in when the connection comes.
    QXRestManager::sharedInstance().setIsOnline(true);
    EXPECT_EQ(Analytics::userEmail(), QStringLiteral("tester@example.com"));
    QXRestManager::sharedInstance().setIsOnline(false);
    window.selectItem(trip());
    // The item panel visits the item once the selection has rested on it.
    ASSERT_TRUE(testsupport::waitUntil(
        [] { return !RecentItemsManager::shared().recentItemsArrayController().arrangedObjects().isEmpty(); }));
    shelltest::chooseFromMenuBar(window, QStringLiteral("accountMenu"), QStringLiteral("signOutAction"));
    EXPECT_FALSE(AccountManager::sharedInstance().isLoggedIn());
    EXPECT_TRUE(RecentItemsManager::shared().recentItemsArrayController().arrangedObjects().isEmpty());
    EXPECT_TRUE(events().contains(QStringLiteral("Sign Out")));
    // The sign-in starts again at once.
    EXPECT_EQ(window.statusBarMessage(), QStringLiteral("Connecting to server..."));
}

TEST_F(LinksAndWindowCommandsTest, TheSignInSheetWaitsWhileAnotherSheetIsUpOnTheWindow)
{
    MainWindowController& window = startProgram();
    SyncViewController& sheet = wiring->signInCommands()->sheet();
    {
        QDialog question(&window);
        question.setWindowModality(Qt::WindowModal);
        question.show();
        sheet.openSheet();
        EXPECT_FALSE(sheet.isVisible());
    }
    sheet.openSheet();
    EXPECT_TRUE(sheet.isVisible());
    sheet.closeSheet();
}

TEST_F(LinksAndWindowCommandsTest, TheWindowGreysOutWithAWordOfEncouragementBehindTheSignInSheetUntilItEnds)
{
    MainWindowController& window = startProgram();
    SyncViewController& sheet = wiring->signInCommands()->sheet();
    auto* message = window.findChild<QLabel*>(QStringLiteral("middleTextField"));
    ASSERT_NE(message, nullptr);
    // However the sheet ends (Escape, its close button, or the page that signed in), the window
    // comes back.
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"Escape", [&] { QTest::keyClick(&sheet, Qt::Key_Escape); }},
        {"closed", [&] { sheet.close(); }},
        {"signed in", [&] { sheet.closeSheet(); }},
    };
    for (const auto& [how, end] : endings) {
        SCOPED_TRACE(how);
        sheet.openSheet();
        ASSERT_TRUE(testsupport::waitUntil([&] { return window.isShowingGrayOverlay(); }));
        EXPECT_FALSE(message->isHidden());
        EXPECT_FALSE(message->text().isEmpty()) << "a message of encouragement";
        end();
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_FALSE(window.isShowingGrayOverlay());
    }
    // A sheet that ends before the window greys out leaves it as it was.
    sheet.openSheet();
    sheet.closeSheet();
    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_FALSE(window.isShowingGrayOverlay());
}

TEST_F(LinksAndWindowCommandsTest, AccountPagesOpenInsideOrOutsideWithTheClientsQueryAndTheirEvents)
{
    startProgram();
    Analytics::startSession();
    QList<QUrl> inside;
    QList<QUrl> outside;
    AccountPages pages({[&](const QUrl& url) { inside << url; }, [&](const QUrl& url) { outside << url; return true; }});
    struct Case
    {
        void (AccountPages::*command)();
        const char* address; // after the server's address
        bool embeddedQuery;
        bool opensInside;
        const char* event;   // empty: none
    };
    const Case cases[] = {
        {&AccountPages::showAccountManagementPage, "/manage/account/", true, true, "Show Team"},
        {&AccountPages::showCollaboratorsManagementPage, "/manage/edit_collaborators/", true, true, "Show Collaborators"},
        {&AccountPages::showDownloadsPage, "/manage/downloads/", true, false, "Show Download"},
        {&AccountPages::openResetPassword, "/accounts/password/reset/", true, true, "Reset Password"},
        {&AccountPages::openPersonalInfo, "/accounts/user/", true, true, "Show Personal Info"},
        {&AccountPages::openBusinessInfo, "/accounts/business/", true, true, "Show Business Info"},
        {&AccountPages::openEmailPreferences, "/accounts/unsubscribe/", true, true, "Show Email Preferences"},
        {&AccountPages::showCalendarFeeds, "/qxweb/feeds/", true, true, ""},
        {&AccountPages::showHotList, "/hot/?embedded", false, true, ""},
        {&AccountPages::changeAvatar, "/avatar/change/?embedded", false, true, "Show Change Avatar"},
        {&AccountPages::deleteAvatar, "/avatar/delete/?embedded", false, true, ""},
        {&AccountPages::deleteAvatars, "/avatar/delete/?embedded", false, false, ""},
    };
    const QString client = QStringLiteral("app_type=%1&type=%2&version=%3")
                               .arg(Utils::appType(), Utils::getDeviceUID(), QCoreApplication::applicationVersion());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        inside.clear();
        outside.clear();
        const int eventsBefore = int(events().size());
        (pages.*c.command)();
        const QList<QUrl>& opened = c.opensInside ? inside : outside;
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE((c.opensInside ? outside : inside).isEmpty());
        const QString expected = QStringLiteral("http://127.0.0.1:9") + QString::fromLatin1(c.address)
                                 + (c.embeddedQuery ? QStringLiteral("?embedded&") + client : QString());
        EXPECT_EQ(opened.first().toString(), expected);
        const QStringList recorded = events().mid(eventsBefore);
        EXPECT_EQ(recorded, *c.event ? QStringList{QString::fromLatin1(c.event)} : QStringList{});
    }
    // The note-taking account page takes the client's values without the embedded layout.
    inside.clear();
    pages.associateEvernoteAccount();
    ASSERT_EQ(inside.size(), 1);
    EXPECT_EQ(inside.first().toString(), QStringLiteral("http://127.0.0.1:9/evernote/import/?") + client);
}

TEST_F(LinksAndWindowCommandsTest, TheAccountPagesOfTheMenuOpenInTheBrowserWindowOnTheSignInSheetsProfile)
{
    MainWindowController& window = startProgram();
    EXPECT_EQ(window.findChild<WebBrowserWindowController*>(), nullptr); // made with its first page
    shelltest::chooseFromMenuBar(window, QStringLiteral("accountMenu"), QStringLiteral("showAccountManagementPageAction"));
    auto* browser = window.findChild<WebBrowserWindowController*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->webView()->profile(), wiring->signInCommands()->sheet().profile());
    EXPECT_TRUE(testsupport::waitUntil([&] { return browser->webView()->url().path() == QLatin1String("/manage/account/"); }));
    shelltest::chooseFromMenuBar(window, QStringLiteral("accountMenu"), QStringLiteral("openPersonalInfoAction"));
    EXPECT_EQ(window.findChildren<WebBrowserWindowController*>(), QList<WebBrowserWindowController*>{browser}); // one browser window
    // The downloads page is for another device: it opens in the desktop's browser.
    ASSERT_TRUE(openedUrls.isEmpty());
    shelltest::chooseFromMenuBar(window, QStringLiteral("accountMenu"), QStringLiteral("showDownloadsPageAction"));
    ASSERT_EQ(openedUrls.size(), 1);
    EXPECT_EQ(openedUrls.first().path(), QStringLiteral("/manage/downloads/"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return browser->webView()->url().path() == QLatin1String("/accounts/user/"); }));
    browser->closeSheet();
}

TEST_F(LinksAndWindowCommandsTest, TheShellsWindowsOpenFromTheMenus)
{
    MainWindowController& window = startProgram();
    Analytics::startSession();
    const auto choose = [&window](const char* menu, const char* command) {
        shelltest::chooseFromMenuBar(window, QString::fromLatin1(menu), QString::fromLatin1(command));
    };

    // The tutorial: one window at a time, a new one after it closed.
    choose("helpMenu", "showOnboardingAction");
    QPointer<OnboardingWindowController> tutorial = shownTutorial();
    ASSERT_TRUE(tutorial);
    choose("helpMenu", "showOnboardingAction");
    EXPECT_EQ(shownTutorials(), 1);
    EXPECT_EQ(shownTutorial(), tutorial);
    testsupport::spinEventLoop(std::chrono::milliseconds(300)); // the step's page loads
    savePicture(*tutorial, QStringLiteral("tutorial-window.png"));
    alerts.answers = {AlertPresenter::kFirstButton}; // "Finish"
    auto* close = tutorial->findChild<QAbstractButton*>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return tutorial.isNull(); }));
    choose("helpMenu", "showOnboardingAction");
    tutorial = shownTutorial();
    ASSERT_TRUE(tutorial);
    tutorial->forceClose();
    ASSERT_TRUE(testsupport::waitUntil([&] { return tutorial.isNull(); }));

    // Avatars: hiding always explains, showing never does.
    const qsizetype alertsBefore = alerts.shown.size();
    for (int i = 0; i < 2; ++i)
        choose("viewMenu", "hideAvatarsAction");
    EXPECT_TRUE(defaults.boolValue(MainWindowController::kHidingAvatarsInItems));
    choose("viewMenu", "showAvatarsAction");
    ASSERT_EQ(alerts.shown.size() - alertsBefore, 2);
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("How to redisplay the Avatars?"));
    EXPECT_FALSE(defaults.boolValue(MainWindowController::kHidingAvatarsInItems));

    // No recent item yet: no window, the use is recorded anyway.
    choose("windowMenu", "showRecentItemsAction");
    EXPECT_TRUE(events().contains(QStringLiteral("Show Recent Items")));
    choose("windowMenu", "showAttentionNeededAction");
    EXPECT_TRUE(events().contains(QStringLiteral("Show Attention Needed")));

    // An item visited through its link is listed there; Return on its row shows it in the main
    // window again, and Escape puts the list away.
    delegate->handleURLEvent(link(QStringLiteral("/api/v1/item/%1/").arg(kTripID)));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return RecentItemsManager::shared().recentItemsArrayController().arrangedObjects().value(0) == trip(); }));
    shelltest::clickProject(window, QStringLiteral("Bravo"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() == project(kBravoID); }));
    choose("windowMenu", "showRecentItemsAction");
    auto* recentItems = shelltest::shownTopLevel<RecentItemsWindowController>();
    ASSERT_NE(recentItems, nullptr);
    QTableView* recentRows = recentItems->ctrl()->table();
    EXPECT_EQ(recentRows->model()->index(0, 0).data().toString(), QStringLiteral("plan trip"));
    QTest::keyClick(recentRows, Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !recentItems->isVisible(); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.getSelectedItem() == trip(); }));
    choose("windowMenu", "showRecentItemsAction");
    ASSERT_TRUE(testsupport::waitUntil([&] { return recentItems->isVisible(); }));
    QTest::keyClick(recentRows, Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !recentItems->isVisible(); }));

    // The restore sheet of the selected project's deleted items, put away with Cancel.
    auto* projects = window.findChild<QAbstractItemView*>(QStringLiteral("projectsTableView"));
    ASSERT_NE(projects, nullptr);
    const QModelIndex alphaRow = projects->model()
                                     ->match(projects->model()->index(0, NSTableProjects::kNameColumn), Qt::DisplayRole,
                                             QStringLiteral("Alpha"), 1, Qt::MatchExactly)
                                     .value(0);
    ASSERT_TRUE(alphaRow.isValid());
    QTest::mouseClick(projects->viewport(), Qt::LeftButton, {}, projects->visualRect(alphaRow).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() == project(kAlphaID); }));
    trip()->setState(2); // put in the trash on another device
    choose("windowMenu", "showUndeleteWindowAction");
    auto* sheet = window.findChild<UndeleteViewController*>(QStringLiteral("undeleteItemsSheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible() && sheet->isLoaded(); }));
    EXPECT_EQ(sheet->items(), QList<TODOItem*>{trip()});
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsCancel")), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible(); }));
    EXPECT_TRUE(sheet->items().isEmpty());

    // Text size, one tier up.
    const int tier = FontTier::current(&defaults);
    choose("viewMenu", "increaseFontSizeAction");
    EXPECT_EQ(FontTier::current(&defaults), std::min(tier + 1, FontTier::kHighest));
}

TEST_F(LinksAndWindowCommandsTest, QuittingEndsAnOpenTutorialWithoutAskingAndKeepsItsStep)
{
    MainWindowController& window = startProgram();
    shelltest::chooseFromMenuBar(window, QStringLiteral("helpMenu"), QStringLiteral("showOnboardingAction"));
    QPointer<OnboardingWindowController> tutorial = shownTutorial();
    ASSERT_TRUE(tutorial);
    const qsizetype alertsBefore = alerts.shown.size();
    delegate->terminate();
    EXPECT_EQ(alerts.shown.size(), alertsBefore);
    EXPECT_TRUE(testsupport::waitUntil([&] { return tutorial.isNull() || !tutorial->isVisible(); }));
    EXPECT_EQ(quits, 1);
}

// A sync asked for with its key while a new item's title is being typed first ends that item: one
// left without a title is taken away, one with a typed title is kept with it.
TEST_F(LinksAndWindowCommandsTest, ASyncEndsTheNewItemWhoseTitleIsBeingTyped)
{
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    SyncViewController& sheet = wiring->signInCommands()->sheet();
    ItemAdder& adder = window.itemCommands().adder();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() == project(kAlphaID); }));
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable2"));
    ASSERT_NE(quadrant, nullptr);
    // Ctrl+N in the quadrant starts a new item with its title field in the keys; F5 syncs, and a
    // sign-in sheet the sync shows goes with Escape.
    const auto newItemThenSync = [&](const QString& typed) -> ObjectHandle<TODOItem> {
        quadrant->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(quadrant, Qt::Key_N, Qt::ControlModifier);
        // Held, so that the item's object outlives its deletion.
        ObjectHandle<TODOItem> added = adder.addingItem();
        QWidget* editor = QApplication::focusWidget();
        EXPECT_NE(editor, nullptr);
        if (!added || !editor)
            return added;
        if (!typed.isEmpty())
            QTest::keyClicks(editor, typed);
        window.clearStatusBarMessage();
        QTest::keyClick(editor, Qt::Key_F5);
        EXPECT_EQ(window.statusBarMessage(), QStringLiteral("Connecting to server..."));
        if (sheet.isVisible()) {
            QTest::keyClick(&sheet, Qt::Key_Escape);
            EXPECT_TRUE(testsupport::waitUntil([&] { return !sheet.isVisible(); }));
        }
        return added;
    };

    ObjectHandle<TODOItem> blank = newItemThenSync(QString());
    ASSERT_NE(blank.get(), nullptr);
    EXPECT_EQ(adder.addingItem(), nullptr);
    EXPECT_TRUE(blank->isDeleted());

    ObjectHandle<TODOItem> named = newItemThenSync(QStringLiteral("Pack bags"));
    ASSERT_NE(named.get(), nullptr);
    EXPECT_EQ(adder.addingItem(), nullptr);
    EXPECT_FALSE(named->isDeleted());
    EXPECT_EQ(named->name(), QStringLiteral("Pack bags"));
}

} // namespace
