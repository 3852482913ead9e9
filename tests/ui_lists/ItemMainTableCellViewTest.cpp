/*
 * Exercises the delegate that draws and handles item rows, inside a real QTableView. An
 * ArrayController holds a project in row 0 and items after it, so the first item a test adds is
 * row 1. Settings live in one UserDefaults shared with the cell, and a test changes a key and then
 * asks the cell again. Geometry is read from the cell's layout(), painting is judged by counting
 * pixels near a colour in a rendered table, and clicks sent to the viewport are observed through
 * the cell's signals.
 */
#include "support/TextPrinting.h"
#include "tests/support/TestSupport.h"

#include "model/DocumentFixture.h"
#include "tests/ui_lists/CellTable.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "model/Utils.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ArrayTableModel.h"
#include "support/ManualClock.h"
#include "ui/lists/ItemMainTableCellView.h"
#include "ui/main/FTextField.h"
#include "ui/main/FontTier.h"
#include "ui/main/ImageFactory.h"

#include <QDir>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

using celltable::countNear;

constexpr int kTableWidth = 500;

// A master list of one project's header row and its items, drawn by the cell.
class ItemMainTableCellViewTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        project = document->newProject();
        project->setName(QStringLiteral("Garden"));
        defaults.setValue(QStringLiteral("collaboration_enabled"), true);
        ItemCustomCell::Sources sources;
        sources.defaults = &defaults;
        sources.clock = &clock;
        sources.images = &images;
        cell = new ItemMainTableCellView(sources, &table);
        // Committing an edit writes the text straight to the object's name, which is how the
        // editing test sees its result in the model.
        model.addColumn({QStringLiteral("Item"), {},
                         [](ManagedObject& object, const QVariant& value, int) {
                             object.setValue(QStringLiteral("name"), value.toString());
                             return true;
                         },
                         Qt::ItemIsEditable});
        controller.setContent({project});
        table.setModel(&model);
        // Must follow setModel(), which gives a view a fresh selection model. Sharing the model's
        // own one lets the tests read the clicked rows back from the controller.
        table.setSelectionModel(model.selectionModel());
        table.setItemDelegate(cell);
        // Clicks and keys in the tests must not open an editor by themselves; a direct call to
        // table.edit() still does.
        table.setEditTriggers(QAbstractItemView::NoEditTriggers);
        celltable::layOut(table, defaults, {kTableWidth, 320});
        // The source is static and captures this fixture, so TearDown has to clear it. A user
        // without an entry in avatars gets a null image, which stands for a picture that has not
        // arrived.
        User::setAvatarIconSource([this](const QString& username, bool) { return avatars.value(username); });
    }

    void TearDown() override
    {
        User::setAvatarIconSource({});
        DocumentFixture::TearDown();
    }

    // Appends the item, so rows are numbered in the order of the calls. Item rows take their
    // height from the font tier, while the header row is put back to its own fixed height after
    // the content is replaced.
    TODOItem* addItem(const QString& name)
    {
        TODOItem* item = document->newItemForProject(project, name);
        controller.setContent(controller.content() + QList<ManagedObject*>{item});
        table.setRowHeight(0, ProjectMainTableCellView::kRowHeight);
        return item;
    }

    void setTier(int tier)
    {
        defaults.setValue(QStringLiteral("FONT_TIER"), tier);
        table.setRowHeight(0, ProjectMainTableCellView::kRowHeight);
    }

    QImage showTable() { return celltable::shown(table); }

    QRect rowRect(int row) const { return table.visualRect(model.index(row, 0)); }
    // Valid for item rows only: row 0 holds the project, and the cast does not check.
    TODOItem* itemAt(int row) const { return static_cast<TODOItem*>(controller.objectAt(row)); }
    ItemMainTableCellView::Layout layoutOf(int row) const { return cell->layout(rowRect(row), *itemAt(row)); }

    // Replaces the selection with exactly these rows. Clearing comes first because the loop adds
    // to what is selected.
    void selectRows(const QList<int>& rows)
    {
        table.clearSelection();
        for (int row : rows)
            table.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The order of these members matters. The images are built from the defaults and the clock,
    // and the model from the controller; in the reverse order of destruction the table goes before
    // the model and the sources its delegate was given.
    UserDefaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    ManualClock clock;
    ImageFactory images{defaults, clock};
    QHash<QString, QImage> avatars;
    TODOList* project = nullptr;
    ArrayController controller;
    ArrayTableModel model{controller};
    QTableView table;
    ItemMainTableCellView* cell = nullptr;
};

TEST_F(ItemMainTableCellViewTest, TheRowIsLaidOutFromItsHeightAndTheTagsOrNotesLineNeedsTierFive)
{
    TODOItem* item = addItem(QStringLiteral("Water the roses"));
    // The text opens with an empty line, and the notes line is still expected from tier 5 on.
    item->setDescriptionText(QStringLiteral("\n  in the morning\nor at night"));
    struct Case
    {
        int tier;
        int rowHeight;
        bool notes;
    };
    for (const Case c : {Case{0, 20, false}, Case{4, 35, false}, Case{5, 38, true}, Case{8, 50, true}}) {
        SCOPED_TRACE(c.tier);
        setTier(c.tier);
        EXPECT_EQ(table.rowHeight(1), c.rowHeight);
        EXPECT_EQ(cell->isShowingNotes(*item), c.notes);
        const QRect row = rowRect(1);
        // The row's height less a margin of 2 above and below; the other sizes scale with it. At
        // tier 5 the row is 38 high and h is 34: the star is 20.4 wide from x 5, the picture 51
        // wide from 30.4, and the title starts at 86.4, with gaps of 5 between them.
        const qreal h = c.rowHeight - 4;
        const qreal w = row.width();
        const ItemMainTableCellView::Layout at = layoutOf(1);
        EXPECT_EQ(at.star, QRectF(5, row.y() + 2 + 0.2 * h, 0.6 * h, 0.6 * h));
        EXPECT_EQ(at.image, QRectF(0.6 * h + 10, row.y() + 2, 1.5 * h, h));
        EXPECT_DOUBLE_EQ(at.title.x(), 2.1 * h + 15);
        // From the right edge inwards: 5 free, the check box of 15, 5 free, the avatar of width h,
        // 5 free, then the end of the title. The check box keeps its size at every tier tested and
        // is only centred in the height.
        EXPECT_EQ(at.checkbox, QRectF(w - 20, row.y() + (c.rowHeight - 15) / 2.0, 15, 15));
        EXPECT_EQ(at.avatar, QRectF(w - 25 - h, row.y() + 2, h, h));
        EXPECT_DOUBLE_EQ(at.title.right(), w - 30 - h);
        if (c.notes) {
            // The title above, the notes line below it, in the row's height less the margins.
            EXPECT_DOUBLE_EQ(at.title.y(), row.y() + 4);
            // The two lines share h - 2 and meet without a gap. At tier 5 that is 32: the title
            // takes 19.2, from 4 to 23.2 below the row's top, and the notes 12.8, from there to
            // 36.
            EXPECT_DOUBLE_EQ(at.title.height(), (h - 2) * 0.6);
            EXPECT_DOUBLE_EQ(at.notes.bottom(), row.y() + h + 2);
            EXPECT_DOUBLE_EQ(at.notes.height(), (h - 2) * 0.4);
        } else {
            EXPECT_EQ(at.title, QRectF(at.title.x(), row.y() + 2, at.title.width(), h));
            EXPECT_TRUE(at.notes.isEmpty());
        }
    }

    // Tags take the notes' place; the line needs tier 5 all the same.
    document->newTagWithName(QStringLiteral("outdoors"), item);
    // The tier is still 8 here, left by the last case of the loop.
    EXPECT_TRUE(cell->isShowingTags(*item));
    setTier(4);
    EXPECT_FALSE(cell->isShowingTags(*item));
    // With tags hidden by this setting the notes come back, although the item still has its tag.
    defaults.setValue(QStringLiteral("kIsHidingItemTags"), true);
    setTier(6);
    EXPECT_FALSE(cell->isShowingTags(*item));
    EXPECT_TRUE(cell->isShowingNotes(*item));
}

TEST_F(ItemMainTableCellViewTest, HiddenStarsAndPicturesKeepTheirPlaces)
{
    setTier(3);
    TODOItem* item = addItem(QStringLiteral("Mow the lawn"));
    // Measured while the star is hidden, as the reference for the checks below.
    const qreal titleX = layoutOf(1).title.x();
    defaults.setValue(QStringLiteral("kIsShowingStar"), true);
    EXPECT_DOUBLE_EQ(layoutOf(1).title.x(), titleX);

    // Icons hidden: the picture's place goes, unless the completion bar shows there.
    defaults.setValue(QStringLiteral("kHidingItemIcons"), true);
    EXPECT_TRUE(layoutOf(1).image.isEmpty());
    EXPECT_LT(layoutOf(1).title.x(), titleX);
    // At 40 percent there is a completion bar to draw, so the place is reserved again even though
    // the icon itself stays hidden.
    item->setCompletionPercentage(40);
    EXPECT_FALSE(cell->isShowingIcon());
    EXPECT_TRUE(cell->isShowingCompletionBar(*item));
    const ItemMainTableCellView::Layout withBar = layoutOf(1);
    EXPECT_DOUBLE_EQ(withBar.title.x(), titleX);
    // The bar takes the lower 0.15 h + 2 of the picture's place.
    EXPECT_DOUBLE_EQ(withBar.image.height(), 28 - (0.15 * 28 + 2));
    // This key hides the bar, and with it goes the last reason to reserve the place.
    defaults.setValue(ImageFactory::kIsHidingExtraInfoKey, true);
    EXPECT_FALSE(cell->isShowingCompletionBar(*item));
    EXPECT_TRUE(layoutOf(1).image.isEmpty());
}

TEST_F(ItemMainTableCellViewTest, TheAvatarShowsWithCollaborationOrWhenItsPictureHasArrived)
{
    setTier(6);
    TODOItem* item = addItem(QStringLiteral("Call the gardener"));
    item->setOwnerUsername(QStringLiteral("ann@example.com"));
    struct Case
    {
        const char* what;
        bool collaboration;
        bool hidingAvatars;
        bool pictureArrived;
        bool shown;
    };
    // Any one of three things shows the avatar: collaboration is on, avatars are not hidden, or
    // the picture is there. Only the third case lacks all three. The case with the picture has to
    // stay last, because the painting check after the loop uses the state it leaves.
    const Case cases[] = {
        {"collaboration on, avatars hidden", true, true, false, true},
        {"collaboration off, avatars shown", false, false, false, true},
        {"collaboration off, avatars hidden, no picture yet", false, true, false, false},
        {"collaboration off, avatars hidden, the picture arrived", false, true, true, true},
    };
    QImage ann(40, 40, QImage::Format_ARGB32);
    ann.fill(Qt::magenta);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defaults.setValue(QStringLiteral("collaboration_enabled"), c.collaboration);
        defaults.setValue(QStringLiteral("kHidingAvatarsInItems"), c.hidingAvatars);
        avatars.clear();
        if (c.pictureArrived)
            avatars.insert(QStringLiteral("ann@example.com"), ann);
        EXPECT_EQ(cell->isShowingAvatar(*item), c.shown);
        EXPECT_EQ(layoutOf(1).avatar.isEmpty(), !c.shown);
    }
    const QImage shown = showTable();
    // The place is shrunk by 4 on each side, so pixels at its edge do not decide the result.
    EXPECT_GT(countNear(shown, layoutOf(1).avatar.adjusted(4, 4, -4, -4), QColor(Qt::magenta)), 100);
}

TEST_F(ItemMainTableCellViewTest, TitlesStrikeThroughOnceCompleteAndTakeTheOverdueColoursOnlyBefore)
{
    TODOItem* item = addItem(QStringLiteral("Pay the invoice"));
    item->setDueDate(clock.now().addDays(-2));
    // 99 and 100 percent are the two sides of the boundary: at 99 the overdue colours still apply
    // and nothing is struck through.
    item->setCompletionPercentage(99);
    EXPECT_FALSE(cell->titleFont(*item).strikeOut());
    EXPECT_EQ(cell->textColors(*item, false).title, Utils::textColorForOverdue());
    EXPECT_EQ(cell->textColors(*item, false).notes, Utils::notesTextColorForOverdue());

    item->setCompletionPercentage(100);
    EXPECT_TRUE(cell->titleFont(*item).strikeOut());
    // The due date is still two days past; completion alone brings the ordinary colours back.
    EXPECT_EQ(cell->textColors(*item, false).title, QColor(Qt::black));
    EXPECT_EQ(cell->textColors(*item, false).notes, Utils::colorWithHexColorString(QStringLiteral("2C3539")));

    // Due earlier today is not overdue.
    item->setCompletionPercentage(0);
    // The first moment of the clock's local day is the earliest due time that still counts as
    // today. Completion was set back to 0 first, since a completed item would show black whatever
    // its date.
    item->setDueDate(clock.now().toLocalTime().date().startOfDay());
    EXPECT_EQ(cell->textColors(*item, false).title, QColor(Qt::black));
}

TEST_F(ItemMainTableCellViewTest, OnlyTheOnlySelectedRowShowsItsCheckBoxAndAClickThereAsksToComplete)
{
    setTier(4);
    addItem(QStringLiteral("First"));
    addItem(QStringLiteral("Second"));
    QSignalSpy completing(cell, &ItemMainTableCellView::moveDownOverCheckbox);
    // A check box is there when its place holds more than the row's background.
    const auto boxShown = [&](int row) {
        const QImage shown = showTable();
        const QRectF box = layoutOf(row).checkbox;
        const QColor background = shown.pixelColor(QPoint(rowRect(row).right() - 1, qRound(box.center().y())));
        const int plain = countNear(shown, box, background, 40);
        return box.width() * box.height() - plain > 20;
    };

    EXPECT_FALSE(boxShown(1));
    // With two rows selected neither shows a box.
    selectRows({1, 2});
    EXPECT_FALSE(boxShown(1));
    EXPECT_FALSE(boxShown(2));

    // A click where the check box of an unselected row would be selects the row, no more.
    selectRows({1});
    EXPECT_TRUE(boxShown(1));
    EXPECT_FALSE(boxShown(2));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, layoutOf(2).checkbox.center().toPoint());
    EXPECT_EQ(completing.size(), 0);
    EXPECT_EQ(controller.selectionIndexes(), QList<int>{2});
    EXPECT_FALSE(boxShown(1));
    EXPECT_TRUE(boxShown(2));

    // The same click as before now hits the only selected row, so it is a request. The cell just
    // emits the signal, and the selection stays as it was.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, layoutOf(2).checkbox.center().toPoint());
    ASSERT_EQ(completing.size(), 1);
    EXPECT_EQ(completing.first().first().value<QModelIndex>().row(), 2);
    EXPECT_EQ(controller.selectionIndexes(), QList<int>{2});
}

TEST_F(ItemMainTableCellViewTest, ClicksOnTheStarThePictureAndTheAvatarBecomeRequests)
{
    setTier(4);
    TODOItem* item = addItem(QStringLiteral("Buy seeds"));
    item->setIcon(QStringLiteral("green_filecabinet128.png"));
    showTable();
    QSignalSpy stars(cell, &ItemMainTableCellView::moveDownOverStar);
    // Within this test the name hides the fixture's ImageFactory member.
    QSignalSpy images(cell, &ItemMainTableCellView::moveDownOverImage);
    QSignalSpy people(cell, &ItemMainTableCellView::moveDownOverAvatar);
    // Taken once and still right after the star is switched on, because a hidden star keeps its
    // place.
    const ItemMainTableCellView::Layout at = layoutOf(1);

    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at.star.center().toPoint());
    EXPECT_EQ(stars.size(), 0); // the star is hidden
    defaults.setValue(QStringLiteral("kIsShowingStar"), true);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at.star.center().toPoint());
    EXPECT_EQ(stars.size(), 1);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at.image.center().toPoint());
    EXPECT_EQ(images.size(), 1);
    // The avatar is on show because SetUp turned collaboration on, although this item was given no
    // owner.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at.avatar.center().toPoint());
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people.first().first().value<QModelIndex>().row(), 1);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at.title.center().toPoint());
    // Still one request of each kind, so the click on the title added none.
    EXPECT_EQ(stars.size() + images.size() + people.size(), 3);
}

TEST_F(ItemMainTableCellViewTest, TheTitleIsEditedInItsPlaceAndHeaderRowsShowTheProject)
{
    setTier(5);
    TODOItem* item = addItem(QStringLiteral("Plant tulips"));
    item->setDescriptionText(QStringLiteral("before the frost"));
    // The nested call makes row 2, an item with a tag; the next line makes row 3, a completed one.
    // Together with the notes in row 1 they give the saved picture its variety.
    document->newTagWithName(QStringLiteral("autumn"), addItem(QStringLiteral("Rake the leaves")));
    addItem(QStringLiteral("Done already"))->setCompletionPercentage(100);
    const QImage shown = showTable();
    EXPECT_GT(countNear(shown, rowRect(0).adjusted(5, 2, -5, -2), table.palette().color(QPalette::Text)), 20);

    table.edit(model.index(1, 0));
    auto* field = table.findChild<FTextField*>(QStringLiteral("masterListTitleField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Plant tulips"));
    // The title's place has fractions, while a widget's geometry is in whole pixels. The expected
    // rectangle is the smallest whole one around it, so a left edge of 86.4 becomes 86.
    EXPECT_EQ(QRectF(field->geometry()), layoutOf(1).title.toAlignedRect());
    // Without this the typed text would join the old name instead of replacing it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Plant daffodils"));
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits the edit on the next turn
    EXPECT_EQ(item->name(), QStringLiteral("Plant daffodils"));

    // Saving an image does not create folders, so the directory has to exist first. The check
    // below proves that the file was written, not what it looks like.
    QDir().mkpath(testsupport::artifactsDirectory());
    selectRows({2});
    defaults.setValue(QStringLiteral("kIsShowingStar"), true);
    EXPECT_TRUE(showTable().save(testsupport::artifactsDirectory() + QStringLiteral("/master-list-rows.png")));
}

} // namespace
