// How the window tells the user what became of a sync, in the test's process with the whole
// program's wiring signed in to the fake sync server: F5 while an item's upload is still on its
// way asks to sync afterwards and starts nothing, and once it has gone the full sync runs and says
// it is done, as a sync link handed to the program does without asking; a full sync the server
// refuses signs the user out, says so and offers the sign-in again, and from the second refusal of
// a run on the alert also offers to clear the local data, which asks once more before anything
// goes; a full sync whose reply comes while an item is being edited waits for the edit to end and
// then saves and ends as done; a connection lost while an item was being sent shows the banner until the program has
// reconnected, and the item then reaches the server once. A new account with nothing in it signs in
// and its first full sync ends as done.
#include "tests/shell/WindowProgram.h"
#include "tests/shell/ServerDataSet.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WebViewScript.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "platform/web/WebEngine.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/Popover.h"
#include "shell/MainWindowWiring.h"
#include "shell/OnboardingWindowController.h"
#include "shell/SignInCommands.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "sync/SyncController.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/FullSyncEndpoint.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "ui/item/ItemAttributeButtons.h"
#include "ui/item/ItemViewController.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/ProgressCircleLineButton.h"
#include "ui/signin/SyncViewController.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>


namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
const QString kPassword = QStringLiteral("Correct-h0rse");
constexpr qint64 kHome = 2001;

class SyncOutcomesJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.state().passwords.insert(kEmail, kPassword);
        shelltest::seedProject(server, kHome, QStringLiteral("Home"), kEmail);
        keepSessionOn(server, kEmail);
        saveStore(kEmail, [](MyDocument& store) { shelltest::syncedProject(store, kHome, QStringLiteral("Home"), kEmail); });
        // A machine that has shown the server's welcome page before.
        UserDefaults::standardUserDefaults().setValue(SyncViewController::kShowedLoggedInScreenKey, true);
    }

    // The program with its window active on Home, instant sync on.
    MainWindowController& startOnHome()
    {
        MainWindowController& window = startActiveWindow();
        waitForSyncOn();
        EXPECT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() != nullptr; }));
        return window;
    }

    SyncViewController& sheet() const { return wiring->signInCommands()->sheet(); }

    int copiesOnServer(const QString& name)
    {
        int copies = 0;
        for (const QJsonObject& item : server.items().objects())
            copies += item.value(QStringLiteral("name")).toString() == name;
        return copies;
    }

    // The requests the server saw, for failure messages.
    std::string trail() const
    {
        QStringList lines;
        for (const fakeserver::RecordedRequest& record : server.requestLog().all())
            lines.append(QStringLiteral("%1 %2 -> %3").arg(QString::fromLatin1(record.method()), record.path()).arg(record.status));
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    // A click into the field `id` of the sheet's page, then the text typed there.
    static void typeIntoField(WebView& page, const QString& id, const QString& text)
    {
        const QVariantList box =
            testsupport::evaluate(page, QStringLiteral("(() => { const r = document.getElementById('%1')"
                                                       ".getBoundingClientRect(); return [r.left + r.width / 2,"
                                                       " r.top + r.height / 2]; })()")
                                            .arg(id))
                .toList();
        ASSERT_EQ(box.size(), 2) << id.toStdString();
        QWidget* target = page.widget();
        while (target->focusProxy())
            target = target->focusProxy();
        const QPoint at(int(box[0].toDouble()), int(box[1].toDouble()));
        const auto fieldHasTheKeys = [&] {
            return testsupport::evaluate(page, QStringLiteral("document.activeElement.id")).toString() == id;
        };
        // A page just loaded can let a click pass before it takes input; the user clicks again.
        for (int click = 0; click < 5 && !fieldHasTheKeys(); ++click) {
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
            testsupport::waitUntil(fieldHasTheKeys, 2s);
        }
        ASSERT_TRUE(fieldHasTheKeys()) << id.toStdString() << " did not take the keys";
        QTest::keyClicks(target, text);
    }

    // The user signs in on the server's page the sheet shows: e-mail, password, Return.
    void signInOnThePage()
    {
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return sheet().isVisible() && sheet().webView() && sheet().webView()->url().path() == "/desktoplogin"; },
            20s));
        WebView& page = *sheet().webView();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return testsupport::evaluate(page, QStringLiteral("document.readyState")).toString() == "complete"; }));
        typeIntoField(page, QStringLiteral("id_username1"), kEmail);
        typeIntoField(page, QStringLiteral("id_password1"), kPassword);
        QWidget* target = page.widget();
        while (target->focusProxy())
            target = target->focusProxy();
        QTest::keyClick(target, Qt::Key_Return);
    }

    fakeserver::FakeSyncServer server;
};

// The texts the window's status bar showed, one for each turn of the event loop that changed it:
// the sync engine's own status replaces a message a moment later.
class StatusTexts
{
public:
    explicit StatusTexts(const MainWindowController& window)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &window] {
            const QString text = window.statusBarMessage();
            if (m_texts.isEmpty() || m_texts.last() != text)
                m_texts.append(text);
        });
        m_timer.start(0);
    }
    const QStringList& texts() const { return m_texts; }

private:
    QTimer m_timer;
    QStringList m_texts;
};

// F5 while the upload of an item typed a moment before is still on its way: after the question
// the user is asked to sync afterwards and no full sync starts. Once the upload has gone, F5 runs
// the full sync and the status bar says it is done; a sync link from outside then does the same
// without the question.
TEST_F(SyncOutcomesJourneyTest, F5WaitsForAnUploadOnItsWayThenSyncsAndSaysItIsDone)
{
    MainWindowController& window = startOnHome();
    server.failures().delayReplyNext("POST", QStringLiteral("item/"), 6s);
    shelltest::typeANewItem(window, QStringLiteral("Buy milk"));
    QXRestManager& rest = QXRestManager::sharedInstance();
    ASSERT_TRUE(testsupport::waitUntil([&] { return rest.syncingObjectsCount() >= 1; }, 10s));

    alerts.shown.clear();
    alerts.answers = {AlertPresenter::kThirdButton}; // "Force full sync, just now"
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    ASSERT_EQ(alerts.messages(), (QStringList{QStringLiteral("Force manual sync?"), QStringLiteral("Instant Sync")}));
    EXPECT_EQ(alerts.shown.last().informativeText, QStringLiteral("Instant sync is running now. Try syncing afterwards."));
    testsupport::spinEventLoop(300ms);
    EXPECT_FALSE(sheet().isVisible());
    EXPECT_FALSE(SyncController::sharedInstance().isSyncing());
    EXPECT_TRUE(server.fullSync().uploads().isEmpty());

    ASSERT_TRUE(testsupport::waitUntil([&] { return rest.syncingObjectsCount() == 0; }, 15s));
    EXPECT_EQ(copiesOnServer(QStringLiteral("Buy milk")), 1);
    const StatusTexts status(window);
    ASSERT_TRUE(shelltest::forceFullSyncWithF5(server, alerts));
    EXPECT_TRUE(testsupport::waitUntil([&] { return status.texts().contains(QStringLiteral("Done syncing your data!")); }))
        << status.texts().join(" | ").toStdString();
    EXPECT_FALSE(window.isShowingGrayOverlay());
    EXPECT_EQ(AccountManager::sharedInstance().signedInUser().value_or(User()).email, kEmail);

    // A sync link handed to the program from outside runs the full sync at once, asking nothing,
    // and the window comes back from it as after F5.
    server.fullSync().replyNext(shelltest::fullSyncAnswer(server));
    alerts.shown.clear();
    const StatusTexts linked(window);
    delegate->handleURLEvent(QStringLiteral("quexel://%1/sync/").arg(server.baseUrl().authority()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.fullSync().uploads().size() == 2; }, 10s)) << trail();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !SyncController::sharedInstance().isSyncing() && QXRestManager::sharedInstance().isOn(); }, 20s));
    EXPECT_TRUE(testsupport::waitUntil([&] { return linked.texts().contains(QStringLiteral("Done syncing your data!")); }))
        << linked.texts().join(" | ").toStdString();
    EXPECT_TRUE(alerts.shown.isEmpty()) << alerts.messages().join(" | ").toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !window.isShowingGrayOverlay() && !sheet().isVisible(); }));
}

// A full sync whose reply the program cannot take: the user is signed out (the account, the kept
// password and session), the status bar and an alert say why, and the sheet offers the sign-in
// again. Signed in again on the server's page, the next full sync is refused too: this second
// alert of the run also offers to clear the data, which asks once more, and "No" keeps the store.
TEST_F(SyncOutcomesJourneyTest, ARefusedFullSyncSignsOutAndTheSecondOffersToClearTheData)
{
    MainWindowController& window = startOnHome();
    keychain.entries.insert(kEmail, kPassword);
    const StatusTexts status(window);
    const QString unexpected = QStringLiteral("Unexpected response from server.");

    server.fullSync().replyNext("Error");
    alerts.shown.clear();
    alerts.answers = {AlertPresenter::kThirdButton, AlertPresenter::kFirstButton}; // just now; Ok
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.messages().contains(QStringLiteral("Syncing failed")); }, 20s))
        << alerts.messages().join(" | ").toStdString();
    const Alert first = alerts.shown.last();
    EXPECT_TRUE(first.informativeText.startsWith(QStringLiteral("Try clicking Sign Out, and then sign in again.")))
        << first.informativeText.toStdString();
    EXPECT_TRUE(first.informativeText.contains(unexpected)) << first.informativeText.toStdString();
    EXPECT_EQ(first.buttons, QStringList{QStringLiteral("Ok")});
    EXPECT_EQ(server.fullSync().uploads().size(), 1);
    EXPECT_FALSE(window.isShowingGrayOverlay());
    EXPECT_EQ(AccountManager::sharedInstance().signedInUser().value_or(User()).email, QString());
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return !keychain.entries.contains(kEmail) && !keychain.entries.contains(SessionKeeper::sessionAccount(kEmail));
    }));

    // The sign-in is offered again: on the server's page the user signs in, and the full sync that
    // follows is refused as well.
    server.fullSync().replyNext("Error");
    alerts.answers = {AlertPresenter::kSecondButton, AlertPresenter::kFirstButton}; // Clear data; No
    signInOnThePage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.messages().count(QStringLiteral("Syncing failed")) == 2; }, 30s))
        << alerts.messages().join(" | ").toStdString();
    const int second = int(alerts.messages().lastIndexOf(QStringLiteral("Syncing failed")));
    EXPECT_EQ(alerts.shown.at(second).buttons, (QStringList{QStringLiteral("Ok"), QStringLiteral("Clear data")}));
    EXPECT_EQ(server.fullSync().uploads().size(), 2);
    ASSERT_EQ(alerts.messages().value(second + 1), QStringLiteral("Reset all your data?"));
    EXPECT_EQ(alerts.shown.at(second + 1).buttons, (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(QFile::exists(storePath()));
    EXPECT_NE(TODOList::findWithID(kHome, document().managedObjectContext()), nullptr);
    EXPECT_EQ(status.texts().filter(QStringLiteral("Sync failed. Try clicking the Sign Out option")).size(), 2)
        << status.texts().join(" | ").toStdString();
    // Signed out again, with the sheet waiting for the user; Escape puts it away.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet().isVisible(); }, 20s));
    QTest::keyClick(&sheet(), Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !sheet().isVisible(); }));
}

// The connection drops while an item is being sent: the banner says so, says that the program
// reconnects when it tries again after a refused attempt, and goes once it has reconnected. The
// item then reaches the server, once: the server did not store the dropped request.
TEST_F(SyncOutcomesJourneyTest, TheBannerTellsOfALostConnectionUntilTheProgramHasReconnected)
{
    MainWindowController& window = startOnHome();
    auto* banner = window.findChild<QWidget*>(QStringLiteral("bannerContainerView"));
    auto* bannerText = window.findChild<QLabel*>(QStringLiteral("bannerTextField"));
    ASSERT_NE(banner, nullptr);
    ASSERT_NE(bannerText, nullptr);
    // The start's own connection shows the banner too, until it is made.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !banner->isVisible(); }, 10s)) << bannerText->text().toStdString();

    // Qt sends a request again once when its kept connection closes without a reply: two drops.
    server.failures().dropNext("POST", QStringLiteral("item/"), 2);
    shelltest::typeANewItem(window, QStringLiteral("Buy milk"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return banner->isVisible() && bannerText->text() == QStringLiteral("Lost Connection. The app will try to reconnect."); },
        15s))
        << bannerText->text().toStdString();

    // The first attempt is refused; the second is answered slowly, long enough to be read.
    server.failures().failNext("GET", QStringLiteral("rest_config/"), 500);
    server.failures().delayReplyNext("GET", QStringLiteral("rest_config/"), 1500ms);
    EXPECT_TRUE(testsupport::waitUntil([&] { return bannerText->text() == QStringLiteral("Reconnecting..."); }, 15s))
        << bannerText->text().toStdString();
    EXPECT_TRUE(banner->isVisible());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !banner->isVisible(); }, 15s)) << bannerText->text().toStdString();
    EXPECT_TRUE(QXRestManager::sharedInstance().isOn());
    // A failed upload goes again 30 s after its failure, once a poll has told that the server did
    // not store it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return copiesOnServer(QStringLiteral("Buy milk")) == 1; }, 50s)) << trail();
    testsupport::spinEventLoop(500ms);
    EXPECT_EQ(copiesOnServer(QStringLiteral("Buy milk")), 1);
}


// An item's dates popover is open when a sync link from outside starts a full sync, and the server's
// reply comes while the popover still holds the item: the store keeps its saves back. The sync waits
// for the edit, the status bar saying so and the user still signed in; once the popover is closed
// with Escape, the merge is saved, the status bar says the sync is done, and instant sync runs again:
// the item another device added is in the saved store and an item typed afterwards reaches the server.
TEST_F(SyncOutcomesJourneyTest, AFullSyncAnsweredDuringAnEditEndsOnceTheEditEnds)
{
    MainWindowController& window = startOnHome();
    shelltest::typeANewItem(window, QStringLiteral("Buy milk"));
    QXRestManager& rest = QXRestManager::sharedInstance();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return rest.syncingObjectsCount() == 0 && copiesOnServer(QStringLiteral("Buy milk")) == 1; }, 15s));
    TODOItem* milk = window.getAllTODOItemsForTODOList(window.getSelectedProject()).value(0);
    ASSERT_NE(milk, nullptr);
    auto* table = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable%1").arg(milk->quadrant()));
    ASSERT_NE(table, nullptr);
    const int row = int(table->itemsArrayController().arrangedObjects().indexOf(milk));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(row, QuadrantView::kNameAndDescriptionColumn)).center());
    auto& panel = dynamic_cast<ItemViewController&>(window.itemPanel());
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel.getItem() == milk; }));
    ItemAttributeButtons& buttons = *panel.attributesView();
    QTest::mouseClick(buttons.datesButton(), Qt::LeftButton);
    ASSERT_TRUE(buttons.buttonsPopover()->isShown());
    ASSERT_TRUE(rest.hasObjectsBeingEditing());

    // Another device added an item, which only the full sync's reply brings.
    const qint64 plumberID = server.items()
                                 .seed({{"name", QStringLiteral("Call the plumber")},
                         {"state", 0},
                         {"idd", 7},
                         {"quadrant", 0},
                         {"completionPercentage", 0},
                         {"owner_username", kEmail},
                         {"creator_username", kEmail},
                         {"editedByDevice", QStringLiteral("other-device")},
                         {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kHome)}}})
                                 .value(QStringLiteral("id"))
                                 .toInteger();
    server.fullSync().replyNext(shelltest::fullSyncAnswer(server));
    server.failures().delayReplyNext("POST", QStringLiteral("/sync/fullSyncV4*"), 2s);
    const StatusTexts status(window);
    alerts.shown.clear();
    delegate->handleURLEvent(QStringLiteral("quexel://%1/sync/").arg(server.baseUrl().authority()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.fullSync().uploads().size() == 1; }, 10s)) << trail();
    const auto plumber = [&] { return TODOItem::findWithID(plumberID, document().managedObjectContext()); };
    ASSERT_TRUE(testsupport::waitUntil([&] { return plumber() != nullptr; }, 10s)) << "the reply was merged";
    testsupport::spinEventLoop(500ms);
    EXPECT_TRUE(SyncController::sharedInstance().isSyncing());
    // The sheet's word on the sync or the engine's, whichever came last: both say it goes on.
    const QStringList waiting{QStringLiteral("Please wait. Syncing may take some time..."),
                              QStringLiteral("Full sync in progress -- Please wait")};
    EXPECT_TRUE(waiting.contains(window.statusBarMessage())) << window.statusBarMessage().toStdString();
    EXPECT_EQ(AccountManager::sharedInstance().signedInUser().value_or(User()).email, kEmail);
    ASSERT_TRUE(buttons.buttonsPopover()->isShown());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !buttons.buttonsPopover()->isShown(); }));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !SyncController::sharedInstance().isSyncing() && rest.isOn(); }, 10s));
    EXPECT_TRUE(testsupport::waitUntil([&] { return status.texts().contains(QStringLiteral("Done syncing your data!")); }))
        << status.texts().join(" | ").toStdString();
    EXPECT_TRUE(alerts.shown.isEmpty()) << alerts.messages().join(" | ").toStdString();
    EXPECT_EQ(AccountManager::sharedInstance().signedInUser().value_or(User()).email, kEmail);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !window.isShowingGrayOverlay(); }));
    EXPECT_TRUE(SyncController::sharedInstance().timeLastSync().has_value());
    ASSERT_NE(plumber(), nullptr);

    // Instant sync runs again: another device's rename comes through the change channel.
    ASSERT_TRUE(server.items().edit(plumberID, {{"name", QStringLiteral("Call the plumber today")}}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().pushItem(plumberID) > 0; }, 15s))
        << "the change channel is open again";
    EXPECT_TRUE(testsupport::waitUntil([&] { return plumber() && plumber()->name() == QLatin1String("Call the plumber today"); }, 15s))
        << trail();
}

// ---- A new account ---------------------------------------------------------------------------------

// Nothing on the server, no store here: the program starts on a new store and offers the sign-in.
class ANewAccountJourneyTest : public SyncOutcomesJourneyTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.state().passwords.insert(kEmail, kPassword);
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), server.baseUrl().toString());
        // The server answers every full sync with what it holds for the account.
        server.fullSync().answerWith([this] { return shelltest::fullSyncAnswer(server); });
        // The tutorial that follows a first full sync is not what this test watches.
        OnboardingWindowController::setShowOnStart(defaults, false);
    }
};

// The user signs in on the sheet's page. The server holds nothing for the account and says there is
// nothing to merge: the first full sync ends as done, the next one is no longer the first, instant
// sync runs and the user stays signed in.
TEST_F(ANewAccountJourneyTest, SignsInAndItsFirstFullSyncEndsAsDone)
{
    MainWindowController& window = startActiveWindow();
    const StatusTexts status(window);
    signInOnThePage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.fullSync().uploads().size() == 1; }, 20s)) << trail();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !SyncController::sharedInstance().isSyncing(); }, 20s));

    EXPECT_TRUE(testsupport::waitUntil([&] { return status.texts().contains(QStringLiteral("Done syncing your data!")); }))
        << status.texts().join(" | ").toStdString();
    EXPECT_FALSE(alerts.messages().contains(QStringLiteral("Syncing failed"))) << alerts.messages().join(" | ").toStdString();
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolValue(SyncController::kIsFirstSyncKey));
    EXPECT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }, 20s));
    EXPECT_EQ(AccountManager::sharedInstance().signedInUser().value_or(User()).email, kEmail);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !window.isShowingGrayOverlay() && !sheet().isVisible(); }));
}

} // namespace
