/*
 * Drives the attention-needed window with real key and mouse events and checks the list behind it,
 * the items it opens and the notifications it withdraws. The fixture puts items into the manager's
 * list, the window shows that list, and a recording main window answers each selection, removing
 * the entry unless it is flagged. Window and manager share the fixture's clock, so tests advance
 * time by hand to see a row leave. The window is built on the manager and therefore goes before it
 * at tear-down.
 */
#include "NotificationFixture.h"

#include "collaboration/AttentionNeededWindowController.h"
#include "platform/widgets/ValueTransformerRegistry.h"

#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {

// Keeps what each row was asked to paint.
class RecordingRowPainter : public ItemRowPainter
{
public:
    void paint(QPainter&, const QStyleOptionViewItem&, const ItemRowCellValues& values) const override
    {
        painted.append(values);
    }
    int rowHeight() const override { return 30; }

    // Mutable because paint() is const; rows are appended in the order they are painted.
    mutable QList<ItemRowCellValues> painted;
};

// The main window with its item panel: an item it shows leaves the attention-needed list unless the
// user flagged it.
class MainWindowWithItemPanel : public RecordingMainWindow
{
public:
    // The base class records the call first, so a test sees the selection even when the entry is
    // then removed. State 1 is the flagged one, and entries in that state stay.
    bool selectItem(TODOItem* item) override
    {
        RecordingMainWindow::selectItem(item);
        if (manager && item->attentionNeededState() != 1)
            manager->removeAllNotificationsForItem(item);
        return true;
    }

    QXNotificationManager* manager = nullptr;
};

class AttentionNeededWindowTest : public NotificationFixture
{
protected:
    void SetUp() override
    {
        NotificationFixture::SetUp();
        project = storedProject();
        makeManager();
        // The window takes the manager by reference, so the manager must exist first. The fake
        // main window gets the same manager, or its removals would not reach the list on show.
        window = std::make_unique<AttentionNeededWindowController>(*manager, time.timing());
        shownBy.manager = manager.get();
        window->ctrl().setMainWindow(&shownBy);
    }

    void TearDown() override
    {
        window.reset();
        NotificationFixture::TearDown();
    }

    // An item assigned to the signed-in user that they have not read since.
    TODOItem* listedItem(const QString& name, qint64 serverID, qint64 timestamp = qint64(kServerStart))
    {
        TODOItem* item = storedItem(project, name, serverID);
        // State 3 stands for an assignment, not the user's flag, so showing the item removes its
        // entry. Callers vary the timestamp to fix the order: start + 50 is listed above start +
        // 0.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            item->setAttentionNeededState(3);
            item->setLastAttention(qint64(kServerStart) + 100);
            item->setTimestamp(timestamp);
        });
        manager->addToAttentionNeeded(item);
        manager->attentionNeededArrayController().rearrangeObjects();
        return item;
    }

    // Shows the window as the main window's command does, and waits until it can take input.
    void show()
    {
        window->show();
        // With an empty list the window stays hidden, and waiting for it to become active would
        // only time out.
        if (window->window()->isVisible()) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window->window()));
        }
    }

    QListView* table() const { return window->ctrl().table(); }
    QStringList shownNames() const
    {
        QStringList names;
        for (TODOItem* item : manager->attentionNeededArrayController().arrangedObjects())
            names.append(item->name());
        return names;
    }
    QPoint rowCentre(int row) const
    {
        // visualRect() gives viewport coordinates, which is why the mouse clicks go to the table's
        // viewport and not to the table.
        return table()->visualRect(table()->model()->index(row, 0)).center();
    }

    TODOList* project = nullptr;
    MainWindowWithItemPanel shownBy;
    std::unique_ptr<AttentionNeededWindowController> window;
};

TEST_F(AttentionNeededWindowTest, AnEmptyListShowsNothingElseTheWindowComesWithItsFirstEntrySelected)
{
    show();
    EXPECT_FALSE(window->window()->isVisible());

    listedItem(QStringLiteral("older"), 1001, qint64(kServerStart));
    listedItem(QStringLiteral("newer"), 1002, qint64(kServerStart) + 50);
    // The selection starts on the second entry, so finding row 0 selected afterwards proves that
    // showing the window resets it.
    manager->attentionNeededArrayController().setSelectionIndex(1);
    show();
    ASSERT_TRUE(window->window()->isVisible());
    EXPECT_EQ(shownNames(), (QStringList{"newer", "older"}));
    EXPECT_EQ(manager->attentionNeededArrayController().selectedObjects().first()->name(), QStringLiteral("newer"));
    const QModelIndexList selected = table()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 0);

    // Choosing a row with the keyboard is the list's selection too.
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_Down);
    EXPECT_EQ(manager->attentionNeededArrayController().selectedObjects().first()->name(), QStringLiteral("older"));

    QTest::keyClick(window->window(), Qt::Key_Escape);
    EXPECT_FALSE(window->window()->isVisible());
}

TEST_F(AttentionNeededWindowTest, OpeningAnEntryShowsItClosesTheWindowAndTheRowLeavesHalfASecondLater)
{
    listedItem(QStringLiteral("assigned"), 1001, qint64(kServerStart) + 50);
    TODOItem* flagged = storedItem(project, QStringLiteral("flagged"), 1002);
    manager->addItemToAttentionNeededManually(flagged);
    manager->attentionNeededArrayController().rearrangeObjects();
    ASSERT_EQ(shownNames(), (QStringList{"assigned", "flagged"}));

    show();
    // The single click makes row 1 the pressed row; a Qt item view reports a double click only on
    // the row pressed before it.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowCentre(1));
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(shownBy.calls, QStringList{QStringLiteral("show flagged")});
    EXPECT_FALSE(window->window()->isVisible());
    // At 0.4 s the row is still there, at 0.6 s it has gone. The main window spares flagged
    // entries, so the row leaves the arranged list only and the stored list still holds it.
    time.advanceSeconds(0.4);
    EXPECT_EQ(shownNames(), (QStringList{"assigned", "flagged"}));
    time.advanceSeconds(0.2);
    EXPECT_EQ(shownNames(), QStringList{"assigned"});
    EXPECT_TRUE(manager->isAttentionNeeded(flagged)) << "the stored list keeps an entry the user flagged";

    // Return opens the selected entry as well.
    show();
    // Only the state 3 entry is left, and here the main window removes it from the manager's list,
    // not just from view.
    QTest::keyClick(table(), Qt::Key_Return);
    EXPECT_EQ(shownBy.calls.last(), QStringLiteral("show assigned"));
    time.advanceSeconds(1);
    EXPECT_TRUE(shownNames().isEmpty());

    // The next start shows the flagged entry again; the one the item panel showed is gone.
    window.reset();
    makeManager();
    AttentionNeededWindowController again(*manager, time.timing());
    again.show();
    EXPECT_TRUE(again.window()->isVisible());
    EXPECT_EQ(shownNames(), QStringList{"flagged"});
}

TEST_F(AttentionNeededWindowTest, RowsShowTheItemAsTheQuadrantTablesDo)
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    // Gives the icon for a value that holds a managed object and nothing otherwise, so the icon in
    // a painted row proves that the row handed an object to the transformer.
    ValueTransformerRegistry::shared().registerTransformer(
        AttentionNeededViewController::kIconTransformerName,
        [icon](const QVariant& value) { return value.value<ManagedObject*>() ? QVariant(icon) : QVariant(); });

    TODOItem* blank = listedItem(QStringLiteral("   "), 1001, qint64(kServerStart) + 10);
    TODOItem* full = listedItem(QStringLiteral("  Water the roses \n"), 1002, qint64(kServerStart) + 20);
    const QDateTime due = QDateTime::fromSecsSinceEpoch(qint64(kServerStart) + 86400, Qt::UTC);
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        full->setDescriptionText(QStringLiteral("Before noon"));
        full->setCompletionPercentage(40);
        full->setPrimitiveDueDate(due);
        full->setFrequency(QStringLiteral("Weekly"));
        full->setMacResourceURL(QStringLiteral("https://example.com/roses"));
        full->setOwnerUsername(kBob);
        full->setHighlight(true);
        full->setStarred(true);
    });
    manager->attentionNeededArrayController().rearrangeObjects();
    auto painter = std::make_shared<RecordingRowPainter>();
    window->ctrl().setRowPainter(painter);
    show();
    // Renders the window at once, so the rows are recorded before the checks. Other paints may add
    // more, hence at least two.
    window->window()->grab();

    ASSERT_GE(painter->painted.size(), 2);
    const ItemRowCellValues first = painter->painted.at(0);
    EXPECT_EQ(first.item, full) << "starred first";
    EXPECT_EQ(first.title, QStringLiteral("Water the roses"));
    EXPECT_EQ(first.notes, QStringLiteral("Before noon"));
    EXPECT_EQ(first.icon, icon);
    EXPECT_DOUBLE_EQ(first.completionPercentage, 40.0);
    EXPECT_EQ(first.dueDate, due);
    EXPECT_EQ(first.frequency, QStringLiteral("Weekly"));
    EXPECT_EQ(first.link, QStringLiteral("https://example.com/roses"));
    EXPECT_EQ(first.ownerUsername, kBob);
    EXPECT_TRUE(first.starred);
    EXPECT_FALSE(first.hasFiles);
    EXPECT_FALSE(first.highlight) << "the list never draws an entry highlighted";
    EXPECT_FALSE(first.ownerNotInProject);
    const ItemRowCellValues second = painter->painted.at(1);
    EXPECT_EQ(second.item, blank) << "a name of spaces is a name";
    EXPECT_TRUE(second.title.isEmpty());
    EXPECT_EQ(table()->visualRect(table()->model()->index(0, 0)).height(), 30);
}

TEST_F(AttentionNeededWindowTest, ClearAllEmptiesTheListWithdrawsEveryNotificationAndClosesTheWindow)
{
    listedItem(QStringLiteral("first"), 1001);
    listedItem(QStringLiteral("second"), 1002);
    UserNotification grouped;
    grouped.title = QStringLiteral("12 Modified Items");
    grouped.userInfo = {{QXNotificationManager::kTypeKey, QXNotificationManager::kTypeGroupedItems}};
    // This notification names no item, so withdrawing the listed items' own notifications one by
    // one would leave it behind.
    center->deliverNotification(grouped);
    show();

    auto* clearAll = window->window()->findChild<QPushButton*>(QStringLiteral("attentionNeededClearAllButton"));
    ASSERT_NE(clearAll, nullptr);
    EXPECT_FALSE(clearAll->accessibleName().isEmpty());
    QTest::mouseClick(clearAll, Qt::LeftButton);
    EXPECT_EQ(manager->attentionNeededArrayController().count(), 0);
    EXPECT_TRUE(account->currentUser()->attentionNeeded().isEmpty());
    EXPECT_TRUE(center->deliveredNotifications().isEmpty());
    // The list is empty right after the click, but the window stays until the clock has moved on
    // by 0.1 s.
    EXPECT_TRUE(window->window()->isVisible());
    time.advanceSeconds(0.1);
    EXPECT_FALSE(window->window()->isVisible());
}

} // namespace
