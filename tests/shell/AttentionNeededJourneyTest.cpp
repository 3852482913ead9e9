// The attention-needed window as a user meets it, in the test's process with the whole program's
// wiring, signed in to the fake sync server: the user marks two items of a project for attention
// from the item panel, opens the window from the Window menu, opens one item with a double click on
// its row (the window goes and the main window shows the item), opens the window again from the
// toolbar's counter, opens the other item with its Open button, and at last marks one again and
// clears the list with Clear All. The rows are the items' quadrant rows. A picture of the window is
// kept in the build folder's test-artifacts.
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"
#include "tests/support/TestSupport.h"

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
#include "ui/lists/ItemCustomCell.h"
#include "ui/lists/ItemCustomCellRowPainter.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/MainWindowController.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kLaunch = 2001;
const QColor kTagChipColour(0xCC, 0xDD, 0xF5); // the fill of the quadrant rows' tag chips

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
            TODOItem* venue = store.newItemForProject(launch, QStringLiteral("Book the venue"), 0);
            venue->setDescriptionText(QStringLiteral("Two halls to see"));
            venue->setPrimitiveDueDate(QDateTime::currentDateTimeUtc().addDays(7));
            venue->setCompletionPercentage(40);
            store.newTagWithName(QStringLiteral("venues"), venue);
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

    static int pixelsOfColour(const QImage& image, const QRect& area, const QColor& colour)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += image.pixelColor(x, y) == colour ? 1 : 0;
        return count;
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
    QDir().mkpath(testsupport::artifactsDirectory());
    EXPECT_TRUE(window.grab().save(testsupport::artifactsDirectory() + QStringLiteral("/attention-needed-journey-window.png")));
    shelltest::chooseFromMenuBar(window, QStringLiteral("windowMenu"), QStringLiteral("showAttentionNeededAction"));
    AttentionNeededWindowController& attention = AttentionNeededWindowController::sharedInstance();
    ASSERT_TRUE(testsupport::waitUntil([&] { return attention.window()->isVisible(); }));
    QListView* rows = attention.ctrl().table();
    EXPECT_EQ(rowsOf(*rows), (QStringList{QStringLiteral("Print the flyers"), QStringLiteral("Book the venue")}));
    const QImage picture = attention.window()->grab().toImage();
    QDir().mkpath(testsupport::artifactsDirectory());
    EXPECT_TRUE(picture.save(testsupport::artifactsDirectory() + QStringLiteral("/attention-needed-journey.png")));

    // The rows are the items' quadrant rows, drawn by the quadrant tables' cell at their height: the
    // venue shows its picture (due date and progress) and its tag.
    ASSERT_NE(dynamic_cast<const ItemCustomCellRowPainter*>(attention.ctrl().rowPainter()), nullptr);
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(quadrant, nullptr);
    const int venueRow = int(rowsOf(*rows).indexOf(QStringLiteral("Book the venue")));
    const QRect venueRect = rows->visualRect(rows->model()->index(venueRow, 0));
    EXPECT_EQ(venueRect.height(), qRound(quadrant->itemCell().rowHeight()));
    const ItemRowCellValues venueCell = attention.ctrl().cellValuesForRow(venueRow);
    EXPECT_FALSE(venueCell.icon.isNull()) << "the icon comes through its registered transformer";
    EXPECT_EQ(venueCell.notes, QStringLiteral("Two halls to see"));
    EXPECT_EQ(venueCell.tags, QStringList{QStringLiteral("venues")});
    const QRect venueInPicture(rows->viewport()->mapTo(attention.window(), venueRect.topLeft()), venueRect.size());
    EXPECT_GT(pixelsOfColour(picture, venueInPicture, kTagChipColour), 20) << "the venue's row draws its tag as a chip";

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
