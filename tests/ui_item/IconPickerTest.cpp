// The icon picker: the twelve most used icons of open items first, then every icon of the list;
// a choice in either group publishes its name.
#include "ItemEditorFixture.h"

#include "ui/item/IKBViewController.h"

#include <QListView>
#include <QSet>
#include <QVBoxLayout>

namespace {

class IconPickerTest : public ItemEditorFixture
{
protected:
    // Names differ only by a counter: 3 times "red_star128.png" gives "red_star128.png 0" to
    // "red_star128.png 2". State 0 leaves the items open, 1 makes them completed.
    void useIcon(const QString& icon, int times, int state = 0)
    {
        for (int count = 0; count < times; ++count) {
            TODOItem* item = makeItem(QStringLiteral("%1 %2").arg(icon).arg(count));
            item->setIcon(icon);
            item->setState(state);
        }
    }

    // QSignalSpy::wait() sees only signals emitted while it waits, so the answer has to come
    // through the event loop. A timeout fails the test but still returns the list, as gtest's
    // ASSERT macros cannot stand in a function that returns a value.
    QStringList loaded(IKBViewController& picker)
    {
        QSignalSpy done(&picker, &IKBViewController::frequentIconsLoaded);
        picker.loadFrequentIcons();
        EXPECT_TRUE(done.wait(2000));
        return picker.frequentIcons();
    }
};

TEST_F(IconPickerTest, TheMostUsedIconsOfOpenItemsComeFirst)
{
    useIcon(QStringLiteral("red_star128.png"), 3);
    useIcon(QStringLiteral("blue_phone128.png"), 2);
    useIcon(QStringLiteral("green_check128.png"), 1);
    useIcon(QStringLiteral("red_flag128.png"), 4, 1);            // completed: not counted
    useIcon(IKBViewController::kPlaceholderIcon, 5);             // the placeholder: not counted
    // A null and an empty icon name are both tried; neither may take a place in the expected list.
    makeItem(QStringLiteral("no icon"))->setIcon(QString());
    makeItem(QStringLiteral("empty icon"))->setIcon(QStringLiteral(""));

    IKBViewController picker;
    picker.setContext(context);
    QStringList expected{"red_star128.png", "blue_phone128.png", "green_check128.png"};
    // Three icons are counted, so nine placeholders fill the group up to twelve.
    while (expected.size() < IKBViewController::kFrequentCount)
        expected.append(IKBViewController::kPlaceholderIcon);
    EXPECT_EQ(loaded(picker), expected);
    EXPECT_EQ(picker.browserData().size(), 24);
    // Indexes run on across the groups: 0 to 11 are the frequent icons, 12 is the first of the
    // list's 24.
    EXPECT_EQ(picker.numberOfItems(), 36);
    EXPECT_EQ(picker.itemAtIndex(12).imageID, picker.browserData().first());
    EXPECT_FALSE(picker.itemAtIndex(12).image.isNull());
    EXPECT_EQ(picker.frequentView()->model()->rowCount(), 12);
    EXPECT_EQ(picker.allView()->model()->rowCount(), 24);

    (new QVBoxLayout(&window))->addWidget(&picker);
    // Connected before the window is shown, as showing is what starts the second count.
    QSignalSpy shownAgain(&picker, &IKBViewController::frequentIconsLoaded);
    showWindow();
    ASSERT_TRUE(shownAgain.wait(2000)) << "showing the picker counts anew";
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return picker.frequentView()->visualRect(picker.frequentView()->model()->index(0, 0)).width() > 0; },
        std::chrono::seconds(20)))
        << "the frequent icons' grid was never laid out";
    // The pictures are read only when drawn: each cell of the shown grid draws its icon's picture,
    // once the grid has been laid out in the shown window.
    QListView* all = picker.allView();
    // Counts the different colours in one cell. Cutting the cell to the grabbed image keeps
    // pixel() in range; a cell outside it gives an empty rectangle and a count of 0.
    const auto coloursInCell = [all](int row) {
        const QImage grid = all->viewport()->grab().toImage();
        const QRect cell = all->visualRect(all->model()->index(row, 0)) & grid.rect();
        QSet<QRgb> colours;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                colours.insert(grid.pixel(x, y));
        return colours.size();
    };
    // The first and the last of the 24 rows; each try grabs the grid again.
    for (const int row : {0, 23})
        EXPECT_TRUE(testsupport::waitUntil([&] { return coloursInCell(row) > 8; }, std::chrono::seconds(20)))
            << "the cell of " << qPrintable(picker.browserData().at(row)) << " is blank";
    saveGrab(&picker, QStringLiteral("item-icon-picker"));
    // The layout made the window the parent of this local object, so it is taken out before its
    // scope ends.
    picker.setParent(nullptr);
}

TEST_F(IconPickerTest, ACellOfEitherGroupPublishesItsName)
{
    IKBViewController picker;
    picker.setContext(context);
    // No item was made in this test, so the frequent group holds only placeholders and its row 0
    // publishes the placeholder.
    loaded(picker);
    QSignalSpy chosen(&picker, &IKBViewController::selectedImageChanged);

    picker.allView()->setCurrentIndex(picker.allView()->model()->index(2, 0));
    EXPECT_EQ(picker.selectedImage(), picker.browserData().at(2));
    picker.frequentView()->setCurrentIndex(picker.frequentView()->model()->index(0, 0));
    EXPECT_EQ(picker.selectedImage(), IKBViewController::kPlaceholderIcon);
    EXPECT_TRUE(picker.allView()->selectionModel()->selectedIndexes().isEmpty()) << "one choice at a time";
    // Clearing the other grid's selection must not publish anything: two choices, two signals.
    EXPECT_EQ(chosen.size(), 2);
}

TEST_F(IconPickerTest, AMissingIconListLeavesOnlyTheFrequentGroup)
{
    useIcon(QStringLiteral("red_star128.png"), 1);
    // The icon list is read from this path, while the frequent icons are counted from the store
    // and so still arrive.
    IKBViewController picker(nullptr, QStringLiteral(":/nowhere/icons.txt"));
    picker.setContext(context);
    EXPECT_TRUE(picker.browserData().isEmpty());
    EXPECT_EQ(loaded(picker).first(), QStringLiteral("red_star128.png"));
}

} // namespace
