/*
 * These tests check how a table cell draws an item: its layout at each font tier, its colours and
 * fonts, the sync marker, the avatar and the clicks it turns into signals. The fixture puts items
 * into an array controller, which feeds a model, a table and the cell as its delegate. Many tests
 * compare computed rectangles; others render the table to an image and count pixels of a colour
 * inside those rectangles. The settings are shared by table and cell, so a changed setting alters
 * the layout, and rectangles have to be asked for again afterwards.
 */
#include "model/DocumentFixture.h"
#include "tests/ui_lists/CellTable.h"

#include "model/ItemTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "model/Utils.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ArrayTableModel.h"
#include "support/ManualClock.h"
#include "ui/lists/ItemCustomCell.h"
#include "ui/main/FontTier.h"
#include "ui/main/ImageFactory.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

using celltable::countNear;

constexpr int kTableWidth = 400;

class ItemCustomCellTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the document used on the next line belongs to it.
        DocumentFixture::SetUp();
        project = document->newProject();
        defaults.setValue(QStringLiteral("collaboration_enabled"), true);
        ItemCustomCell::Sources sources;
        sources.defaults = &defaults;
        sources.clock = &clock;
        sources.images = &images;
        // The lookup has three outcomes: true, false, and no value for an address that was never
        // entered in members. The border test relies on an explicit false.
        sources.userInProject = [this](const QString& email, const TODOList*) { return members.value(email); };
        sources.userInvitedToProject = [this](const QString& email, const TODOList*) { return std::optional<bool>(invited.contains(email)); };
        // The table is the cell's parent and deletes it. This matters because setItemDelegate()
        // does not take ownership of a delegate.
        cell = new ItemCustomCell(sources, &table);
        model.addColumn({QStringLiteral("Item"), {}, {}, {}});
        table.setModel(&model);
        // Must follow setModel(), which gives the view a fresh selection model and would replace
        // this one. Sharing it keeps the selection of the table and that of the controller the
        // same.
        table.setSelectionModel(model.selectionModel());
        table.setItemDelegate(cell);
        celltable::layOut(table, defaults, {kTableWidth, 300});
        User::setAvatarIconSource([this](const QString& username, bool) { return avatars.value(username); });
    }

    void TearDown() override
    {
        // The avatar source is shared by all users and its function holds a pointer to this
        // fixture. It is removed here so that nothing calls it once the fixture is gone.
        User::setAvatarIconSource({});
        DocumentFixture::TearDown();
    }

    TODOItem* addItem(const QString& name)
    {
        TODOItem* item = document->newItemForProject(project, name);
        // A new item counts as changed and not yet sent. Clearing that keeps the sync marker off
        // unless a test asks for it.
        item->setEdited_since(0);
        // Appends the item, so row numbers follow the order of the addItem() calls: the first item
        // is row 0.
        controller.setContent(controller.content() + QList<ManagedObject*>{item});
        return item;
    }

    QImage showTable() { return celltable::shown(table); }

    QRect rowRect(int row) const { return table.visualRect(model.index(row, 0)); }
    ItemCustomCell::Layout layoutOf(int row)
    {
        // Computes the layout anew from the present row rectangle and item, with the same function
        // the tests' clicks and pixel counts rely on. A result kept from before a change of tier
        // is out of date.
        return cell->layout(rowRect(row), cell->contentForItem(*static_cast<TODOItem*>(controller.objectAt(row))));
    }

    UserDefaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    ManualClock clock;
    ImageFactory images{defaults, clock};
    QHash<QString, std::optional<bool>> members;
    QSet<QString> invited;
    QHash<QString, QImage> avatars;
    TODOList* project = nullptr;
    // The order of these members matters: the model refers to the controller and the table to the
    // model, and members are destroyed in reverse, so each goes before the one it uses.
    ArrayController controller;
    ArrayTableModel model{controller};
    QTableView table;
    ItemCustomCell* cell = nullptr;
};

TEST_F(ItemCustomCellTest, TheLayoutFollowsTheFontTier)
{
    TODOItem* item = addItem(QStringLiteral("Write the report"));
    item->setDescriptionText(QStringLiteral("\n  first line of the notes\nsecond"));
    struct Case
    {
        int tier;
        bool notes;
        int rowHeight;
    };
    // The notes appear between tiers 4 and 5. The item has notes in all four cases, so only the
    // font tier decides, and each row height is expected to follow as soon as the setting is
    // written.
    for (const Case c : {Case{0, false, 20}, Case{4, false, 35}, Case{5, true, 38}, Case{8, true, 50}}) {
        SCOPED_TRACE(c.tier);
        defaults.setValue(QStringLiteral("FONT_TIER"), c.tier);
        EXPECT_EQ(table.rowHeight(0), c.rowHeight);
        const ItemCellContent content = cell->contentForItem(*item);
        EXPECT_EQ(cell->isShowingNotes(content), c.notes);
    }
    // Tier 5: the notes' first line in 9 pixels, its baseline 7.5 above the row's bottom edge.
    defaults.setValue(QStringLiteral("FONT_TIER"), 5);
    EXPECT_EQ(cell->notesFontSize(), 9);
    const QRect row = rowRect(0);
    EXPECT_DOUBLE_EQ(layoutOf(0).notesBaseline.y(), row.y() + row.height() - 7.5);

    // Tier 3 without notes or tags: one title line, 6 down and 26 high.
    defaults.setValue(QStringLiteral("FONT_TIER"), 3);
    item->setDescriptionText(QString());
    const ItemCustomCell::Layout single = layoutOf(0);
    EXPECT_DOUBLE_EQ(single.title.y(), rowRect(0).y() + 6);
    EXPECT_DOUBLE_EQ(single.title.height(), 26);
    // No picture: the title starts after the star's place; with one, after the picture too.
    EXPECT_DOUBLE_EQ(single.title.x(), 0.6 * 32);
    // The picture moves the title's start from 0.6 * 32 = 19.2 to 1.6 * 32 = 51.2, so it takes up
    // 32 in width, while the star keeps its 19.2 even when it is not shown.
    item->setIcon(QStringLiteral("green_filecabinet128.png"));
    EXPECT_DOUBLE_EQ(layoutOf(0).title.x(), 1.6 * 32);
}

// At every text size the title's line, the tag chips and the due date's disc each have a place of
// their own in the row: below the title where the row has room for two lines, after it otherwise.
TEST_F(ItemCustomCellTest, TheTitleTheTagsAndThePictureNeverLieOnEachOther)
{
    TODOItem* item = addItem(QStringLiteral("Write the quarterly report for the board"));
    item->setDueDate(QDateTime::currentDateTime().addDays(2));
    document->newTagWithName(QStringLiteral("finance"), item);
    for (int tier = FontTier::kLowest; tier <= FontTier::kHighest; ++tier) {
        SCOPED_TRACE(tier);
        defaults.setValue(QStringLiteral("FONT_TIER"), tier);
        const ItemCellContent content = cell->contentForItem(*item);
        ASSERT_TRUE(cell->isShowingTags(content));
        const ItemCustomCell::Layout at = layoutOf(0);
        const QRect row = rowRect(0);
        const QFontMetricsF title(cell->titleFont(content));
        // Built with the height of one line of the title font, because the title's rectangle may
        // be taller than its text and reach over the tags without anything being drawn there.
        const QRectF titleLine(at.title.x(), at.title.y(), at.title.width(), title.height());
        EXPECT_FALSE(titleLine.intersects(at.tags));
        EXPECT_TRUE(QRectF(row).contains(at.tags));
        EXPECT_TRUE(QRectF(row).contains(titleLine));
        // The chips may come out up to 3 narrower than their natural width, but not be squeezed
        // further to make room for the title.
        EXPECT_GE(at.tags.width(), ItemCustomCell::tagChipsWidth({QStringLiteral("finance")}) - 3);
        EXPECT_LE(at.icon.right(), at.title.left());
    }
}

TEST_F(ItemCustomCellTest, TagsWinOverNotesAndTheAvatarNeedsCollaborationAndRoom)
{
    defaults.setValue(QStringLiteral("FONT_TIER"), 6);
    TODOItem* item = addItem(QStringLiteral("Plan the trip"));
    item->setDescriptionText(QStringLiteral("Notes that stay hidden"));
    document->newTagWithName(QStringLiteral("travel"), item);
    const ItemCellContent content = cell->contentForItem(*item);
    EXPECT_TRUE(cell->isShowingTags(content));
    const QImage shown = showTable();
    // A drawn chip covers far more than 20 pixels in its colour. The low limit shows that chips
    // were painted without tying the test to the exact shape of their text.
    EXPECT_GT(countNear(shown, layoutOf(0).tags, QColor(0xCC, 0xDD, 0xF5)), 20);

    const qreal frame = rowRect(0).width() - ItemCustomCell::kSyncMarkerStrip;
    const ItemCustomCell::Layout withAvatar = layoutOf(0);
    EXPECT_FALSE(withAvatar.avatar.isEmpty());
    // With an avatar the title stops 40 before the strip kept for the sync marker. When
    // collaboration is switched off, that room goes back to the title.
    EXPECT_DOUBLE_EQ(withAvatar.title.right(), frame - 40);
    defaults.setValue(QStringLiteral("collaboration_enabled"), false);
    const ItemCustomCell::Layout withoutAvatar = layoutOf(0);
    EXPECT_TRUE(withoutAvatar.avatar.isEmpty());
    EXPECT_DOUBLE_EQ(withoutAvatar.title.right(), frame); // the title reaches the right end
    defaults.setValue(QStringLiteral("collaboration_enabled"), true);
    // The limit lies between 99 and 100, so both sides of it are tried.
    EXPECT_FALSE(cell->isShowingAvatar(99));
    EXPECT_TRUE(cell->isShowingAvatar(100));
}

TEST_F(ItemCustomCellTest, TheInboxMarksOnlyFollowedItems)
{
    TODOItem* item = addItem(QStringLiteral("Read the contract"));
    ItemCustomCell::Sources inboxSources;
    inboxSources.defaults = &defaults;
    inboxSources.clock = &clock;
    inboxSources.images = &images;
    // The flag is the one difference that matters between this cell and the fixture's. The lookups
    // for people are left unset because the test only asks for the content and paints nothing.
    inboxSources.highlightFollowedOnly = true;
    ItemCustomCell inbox(inboxSources);
    // The fixture's cell copies the highlight as it is, whereas the inbox cell wants highlight and
    // following together. The second row tells them apart: highlighted but not followed is marked
    // by the first cell only.
    const struct
    {
        bool highlight;
        bool following;
        bool inQuadrant;
        bool inInbox;
    } cases[] = {
        {true, true, true, true},
        {true, false, true, false},
        {false, true, false, false},
        {false, false, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "highlight " << row.highlight << ", following " << row.following);
        item->setHighlight(row.highlight);
        item->setFollowing(row.following);
        EXPECT_EQ(cell->contentForItem(*item).highlight, row.inQuadrant);
        EXPECT_EQ(inbox.contentForItem(*item).highlight, row.inInbox);
    }
}

TEST_F(ItemCustomCellTest, TitlesStrikeThroughWhenCompleteAndShowOverdueOnlyWhileOpen)
{
    TODOItem* item = addItem(QStringLiteral("Pay the invoice"));
    // The due date is reckoned from the manual clock, the one the cell was given, so the item is
    // two days overdue whatever the real date is.
    item->setDueDate(clock.now().addDays(-2));
    ItemCellContent content = cell->contentForItem(*item);
    EXPECT_FALSE(cell->titleFont(content).strikeOut());
    EXPECT_EQ(cell->textColors(content).title, Utils::textColorForOverdue());
    EXPECT_EQ(cell->textColors(content).notes, Utils::notesTextColorForOverdue());

    item->setCompletionPercentage(100);
    // The content is a copy taken when it was asked for, so it has to be fetched again after the
    // item changes. The same fact lets the test set content.selected without selecting a row.
    content = cell->contentForItem(*item);
    EXPECT_TRUE(cell->titleFont(content).strikeOut());
    EXPECT_EQ(cell->textColors(content).notes, Utils::colorWithHexColorString(QStringLiteral("2C3539")));
    content.selected = true;
    EXPECT_EQ(cell->textColors(content).title, QColor(Qt::white));

    item->setHighlight(true);
    EXPECT_EQ(cell->titleFont(cell->contentForItem(*item)).weight(), QFont::DemiBold);

    // A title cut to fit never splits a character made of two code units.
    const QString faces = QStringLiteral("Plan \U0001F600\U0001F601\U0001F602\U0001F603\U0001F604 party");
    // Each of the five faces takes two code units. Widths from 10 to 199 in steps of 3 move the
    // cut through the whole run, so that it gets many chances to fall inside a pair.
    for (qreal width = 10; width < 200; width += 3) {
        const QString fitted = ItemCustomCell::fitTitle(faces, cell->titleFont(content), width);
        // Checks pairs from both sides: a leading unit needs its partner behind it, and a trailing
        // unit needs one in front. The index tests come first so that no position outside the text
        // is read.
        for (qsizetype i = 0; i < fitted.size(); ++i) {
            const QChar c = fitted.at(i);
            if (c.isHighSurrogate())
                ASSERT_TRUE(i + 1 < fitted.size() && fitted.at(i + 1).isLowSurrogate()) << width;
            else
                ASSERT_FALSE(c.isLowSurrogate() && (i == 0 || !fitted.at(i - 1).isHighSurrogate())) << width;
        }
    }
}

TEST_F(ItemCustomCellTest, TheSyncMarkerAndTheAvatarBorderTellStates)
{
    defaults.setValue(QStringLiteral("FONT_TIER"), 4);
    TODOItem* unsent = addItem(QStringLiteral("Unsent"));
    unsent->setEdited_since(1);
    addItem(QStringLiteral("Selected"));
    addItem(QStringLiteral("Plain"));
    TODOItem* stranger = addItem(QStringLiteral("Not a member"));
    stranger->setOwnerUsername(QStringLiteral("eve@example.com"));
    TODOItem* guest = addItem(QStringLiteral("Invited"));
    guest->setOwnerUsername(QStringLiteral("gus@example.com"));
    // Both owners are known not to be members, so the set of invited addresses is all that
    // separates the red border from the orange one.
    members.insert(QStringLiteral("eve@example.com"), false);
    members.insert(QStringLiteral("gus@example.com"), false);
    invited.insert(QStringLiteral("gus@example.com"));
    table.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Select without clearing adds row 1 to the selection and leaves row 0 selected, as the check
    // of the unsent item needs.
    table.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    const QImage shown = showTable();
    const QColor yellow(Qt::yellow);
    const QColor green(Qt::green);
    EXPECT_GT(countNear(shown, layoutOf(0).syncMarker, yellow), 10); // unsent, even while selected
    EXPECT_GT(countNear(shown, layoutOf(1).syncMarker, green), 10);
    EXPECT_EQ(countNear(shown, layoutOf(2).syncMarker, yellow) + countNear(shown, layoutOf(2).syncMarker, green), 0);

    // A 3-point border around the inset avatar: red for someone not invited, orange for an invitee.
    const QRectF redBorder = layoutOf(3).avatar.adjusted(5, 5, -5, -5);
    // A strip 3 wide and 1 high lies across the left border at half height. Two matching pixels
    // are enough, which allows for one blended with its surroundings at the edge.
    EXPECT_GT(countNear(shown, QRectF(redBorder.x() - 1, redBorder.center().y(), 3, 1), QColor(Qt::red)), 1);
    const QRectF orangeBorder = layoutOf(4).avatar.adjusted(5, 5, -5, -5);
    EXPECT_GT(countNear(shown, QRectF(orangeBorder.x() - 1, orangeBorder.center().y(), 3, 1), QColor(255, 165, 0)), 1);
    EXPECT_EQ(countNear(shown, QRectF(redBorder.x() - 1, redBorder.center().y(), 3, 1), QColor(255, 165, 0)), 0);
}

TEST_F(ItemCustomCellTest, ClicksOnTheStarThePictureAndTheAvatarBecomeRequests)
{
    defaults.setValue(QStringLiteral("FONT_TIER"), 4);
    TODOItem* item = addItem(QStringLiteral("Call Ann"));
    item->setIcon(QStringLiteral("green_filecabinet128.png"));
    showTable();
    QSignalSpy stars(cell, &ItemCustomCell::flipStarForSelectedItems);
    QSignalSpy icons(cell, &ItemCustomCell::showIcons);
    QSignalSpy people(cell, &ItemCustomCell::showCollaborators);
    // Taken while the star is hidden and still valid once it is shown, since the star's place is
    // kept free either way. The same point can therefore be clicked before and after the setting
    // changes.
    const ItemCustomCell::Layout at = layoutOf(0);

    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at.star.center().toPoint());
    EXPECT_EQ(stars.size(), 0); // the star is hidden
    defaults.setValue(QStringLiteral("kIsShowingStar"), true);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at.star.center().toPoint());
    EXPECT_EQ(stars.size(), 1);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at.icon.center().toPoint());
    EXPECT_EQ(icons.size(), 1);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at.avatar.center().toPoint());
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people.first().first().value<QModelIndex>().row(), 0);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, at.title.center().toPoint());
    // The title is not a button for the cell: after one click each on star, picture and avatar the
    // sum is 3, and the click on the title must not raise it.
    EXPECT_EQ(stars.size() + icons.size() + people.size(), 3);
}

TEST_F(ItemCustomCellTest, TheAvatarComesFromTheUserRecordOrIsTheNoAssigneePicture)
{
    defaults.setValue(QStringLiteral("FONT_TIER"), 6);
    QImage ann(40, 40, QImage::Format_ARGB32);
    ann.fill(Qt::magenta);
    avatars.insert(QStringLiteral("ann@example.com"), ann);
    TODOItem* assigned = addItem(QStringLiteral("Assigned"));
    assigned->setOwnerUsername(QStringLiteral("ann@example.com"));
    addItem(QStringLiteral("Nobody's"));
    EXPECT_EQ(cell->avatar(cell->contentForItem(*assigned)), ann);
    const QImage shown = showTable();
    // Six pixels are trimmed from each side, so that the count looks at the middle of the picture
    // and not at its edge. The same area of the unassigned row must hold no magenta at all.
    EXPECT_GT(countNear(shown, layoutOf(0).avatar.adjusted(6, 6, -6, -6), QColor(Qt::magenta)), 200);
    EXPECT_EQ(countNear(shown, layoutOf(1).avatar.adjusted(6, 6, -6, -6), QColor(Qt::magenta)), 0);
    // An item without an owner still yields a picture, the one for no assignee, so the drawing
    // code is not handed a null image for it.
    EXPECT_FALSE(cell->avatar(cell->contentForItem(*static_cast<TODOItem*>(controller.objectAt(1)))).isNull());
}

} // namespace
