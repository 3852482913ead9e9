// The attention-needed window as a user meets it, in the test's process with the whole program's
// wiring, signed in to the fake sync server: the user marks two items of a project for attention
// from the item panel, opens the window from the Window menu, opens one item with a double click on
// its row (the window goes and the main window shows the item), opens the window again from the
// toolbar's counter, opens the other item with its Open button, and at last marks one again and
// clears the list with Clear All. A picture of the window is kept in the build folder's
// test-artifacts.
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"

#include "collaboration/AttentionNeededArrayController.h"
#include "collaboration/AttentionNeededWindowController.h"
#include "collaboration/QXNotificationManager.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/DockTile.h"
#include "platform/MemoryCalendarStore.h"
#include "platform/widgets/ArrayController.h"
#include "shell/MainWindowWiring.h"
#include "sync/QXRestManager.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "ui/item/ItemViewController.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/MainWindowController.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kLaunch = 2001;

class AttentionNeededJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.restConfig().collaborationEnabled = true;
        shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail);
        server.collaboration().owners.insert(kLaunch, {kEmail});
        keepSessionOn(server, kEmail);
        saveStore(kEmail, [](MyDocument& store) {
            TODOList* launch = shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail);
            store.newItemForProject(launch, QStringLiteral("Book the venue"), 0);
            store.newItemForProject(launch, QStringLiteral("Print the flyers"), 0);
        });
    }

    MainWindowController& startProgram()
    {
        MainWindowController& window = WindowProgram::startProgram([](MainWindowWiring& w) {
            w.setCalendarStoreOpener([](QString*) { return std::make_unique<MemoryCalendarStore>(); });
        });
        window.resize(1400, 900);
        if (!window.isShowingDetail())
            window.toggleShowDetail();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }

    TODOItem* itemNamed(MainWindowController& window, const QString& name)
    {
        for (TODOItem* item : window.getAllTODOItemsForTODOList(TODOList::findWithID(kLaunch, document().managedObjectContext())))
            if (item->name() == name)
                return item;
        return nullptr;
    }

    // The user clicks the item's row in its quadrant, then the panel's attention button.
    static void markForAttention(MainWindowController& window, TODOItem* item)
    {
        auto* table = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable%1").arg(item->quadrant()));
        ASSERT_NE(table, nullptr);
        const auto rowOf = [&] { return int(table->itemsArrayController().arrangedObjects().indexOf(item)); };
        ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf() >= 0; })) << "the quadrant lists the item";
        const QRect rect = table->visualRect(table->model()->index(rowOf(), QuadrantView::kNameAndDescriptionColumn));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        auto* panel = dynamic_cast<ItemViewController*>(&window.itemPanel());
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->getItem(), item);
        auto* button = panel->widget()->findChild<QToolButton*>(QStringLiteral("attentionButton"));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static QStringList rowsOf(const QListView& view)
    {
        QStringList names;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            names.append(view.model()->index(row, 0).data().toString());
        return names;
    }

    static QPoint centreOfRow(const QListView& view, const QString& name)
    {
        for (int row = 0; row < view.model()->rowCount(); ++row)
            if (view.model()->index(row, 0).data().toString() == name)
                return view.visualRect(view.model()->index(row, 0)).center();
        ADD_FAILURE() << "no row " << name.toStdString();
        return {};
    }

    fakeserver::FakeSyncServer server;
};

TEST_F(AttentionNeededJourneyTest, ItemsMarkedForAttentionAreOpenedFromTheirRowsAndClearedAll)
{
    MainWindowController& window = startProgram();
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    window.selectProject(TODOList::findWithID(kLaunch, document().managedObjectContext()));
    TODOItem* venue = itemNamed(window, QStringLiteral("Book the venue"));
    TODOItem* flyers = itemNamed(window, QStringLiteral("Print the flyers"));
    ASSERT_TRUE(venue && flyers);
    QXNotificationManager& notifications = QXNotificationManager::sharedInstance();

    // With nothing to attend to, the toolbar shows no counter and the desktop no badge.
    auto* counter = window.findChild<QToolButton*>(QStringLiteral("attentionNeededButton"));
    ASSERT_NE(counter, nullptr);
    EXPECT_FALSE(counter->isVisible());
    EXPECT_EQ(DockTile::sharedInstance().badgeLabel(), QString());

    // Both items marked from the panel are on the list, counted by the toolbar and the desktop's
    // badge; the Window menu opens it with the newest first.
    markForAttention(window, venue);
    markForAttention(window, flyers);
    EXPECT_TRUE(notifications.isAttentionNeeded(venue));
    EXPECT_TRUE(notifications.isAttentionNeeded(flyers));
    ASSERT_TRUE(testsupport::waitUntil([&] { return counter->isVisible(); }));
    EXPECT_EQ(counter->text(), QStringLiteral("2"));
    EXPECT_EQ(DockTile::sharedInstance().badgeLabel(), QStringLiteral("2"));
    QDir().mkpath(QStringLiteral(QUEXEL_TEST_ARTIFACTS));
    EXPECT_TRUE(window.grab().save(QStringLiteral(QUEXEL_TEST_ARTIFACTS "/attention-needed-journey-window.png")));
    shelltest::chooseFromMenuBar(window, QStringLiteral("windowMenu"), QStringLiteral("showAttentionNeededAction"));
    AttentionNeededWindowController& attention = AttentionNeededWindowController::sharedInstance();
    ASSERT_TRUE(testsupport::waitUntil([&] { return attention.window()->isVisible(); }));
    QListView* rows = attention.ctrl().table();
    EXPECT_EQ(rowsOf(*rows), (QStringList{QStringLiteral("Print the flyers"), QStringLiteral("Book the venue")}));
    QDir().mkpath(QStringLiteral(QUEXEL_TEST_ARTIFACTS));
    EXPECT_TRUE(attention.window()->grab().save(QStringLiteral(QUEXEL_TEST_ARTIFACTS "/attention-needed-journey.png")));

    // A double click on a row shows its item in the window, puts the list away and then takes the row off.
    const QPoint onVenue = centreOfRow(*rows, QStringLiteral("Book the venue"));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, onVenue);
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, onVenue);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedItem() == venue; }));
    EXPECT_FALSE(attention.window()->isVisible());
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowsOf(*rows) == QStringList{QStringLiteral("Print the flyers")}; }));

    // The toolbar's counter opens the list again, Escape puts it away, the counter opens it once more;
    // the Open button opens the selected item.
    ASSERT_TRUE(testsupport::waitUntil([&] { return counter->isVisible(); }));
    EXPECT_EQ(counter->text(), QStringLiteral("1"));
    QTest::mouseClick(counter, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return attention.window()->isVisible(); }));
    QTest::keyClick(rows, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !attention.window()->isVisible(); }));
    QTest::mouseClick(counter, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return attention.window()->isVisible(); }));
    EXPECT_EQ(rows->currentIndex().data().toString(), QStringLiteral("Print the flyers")) << "the first row is selected";
    auto* open = attention.window()->findChild<QPushButton*>(QStringLiteral("attentionNeededOpenButton"));
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedItem() == flyers; }));
    EXPECT_FALSE(attention.window()->isVisible());
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowsOf(*rows).isEmpty(); }));

    // Marked again, the item is cleared with Clear All, which leaves nothing on the list and closes it.
    markForAttention(window, venue);
    ASSERT_TRUE(testsupport::waitUntil([&] { return counter->isVisible(); }));
    QTest::mouseClick(counter, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return attention.window()->isVisible(); }));
    EXPECT_EQ(rowsOf(*rows), QStringList{QStringLiteral("Book the venue")});
    QTest::mouseClick(attention.window()->findChild<QPushButton*>(QStringLiteral("attentionNeededClearAllButton")),
                      Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !attention.window()->isVisible(); }));
    EXPECT_TRUE(rowsOf(*rows).isEmpty());
    EXPECT_FALSE(notifications.isAttentionNeeded(venue));
    EXPECT_FALSE(notifications.isAttentionNeeded(flyers));
    // The list empty, the counter and the badge go instead of showing a nought.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !counter->isVisible(); }));
    EXPECT_EQ(DockTile::sharedInstance().badgeLabel(), QString());
}

} // namespace
