#include "model/User.h"
#include "ui/main/AvatarSearchFieldCell.h"
#include "ui/main/CircleButton.h"
#include "ui/main/ColoredView.h"
#include "ui/main/EmptyListHint.h"
#include "ui/main/GrayedOutPopUpButton.h"
#include "ui/main/MenuFont.h"
#include "ui/main/ProgressCircleLineButton.h"

#include <QMenu>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QImage picture(QWidget& widget)
{
    return widget.grab().toImage();
}

// How many pixels of a rectangle are about that colour.
int countColor(const QImage& image, const QRect& area, const QColor& color)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += qAbs(pixel.red() - color.red()) < 40 && qAbs(pixel.green() - color.green()) < 40
                && qAbs(pixel.blue() - color.blue()) < 40 && pixel.alpha() > 128;
        }
    return count;
}

TEST(ColoredViewTest, FillsWithTheColourGivenWithRoundedCornersOnRequest)
{
    QWidget backdrop;
    backdrop.setAutoFillBackground(true);
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, Qt::white);
    backdrop.setPalette(palette);
    backdrop.resize(60, 40);
    auto* view = new ColoredView(&backdrop);
    view->resize(60, 40);

    EXPECT_FALSE(view->actualColor().has_value());
    EXPECT_EQ(countColor(picture(backdrop), QRect(0, 0, 60, 40), Qt::white), 60 * 40); // nothing of its own

    view->setBackgroundColorExplicit(Qt::blue);
    EXPECT_EQ(picture(backdrop).pixelColor(0, 0), QColor(Qt::blue)); // radius 0: square corners

    view->setBackgroundColorExplicit(Qt::red);
    view->setRadius(12);
    const QImage rounded = picture(backdrop);
    EXPECT_EQ(rounded.pixelColor(30, 20), QColor(Qt::red));
    EXPECT_EQ(rounded.pixelColor(0, 0), QColor(Qt::white));
}

// A quadrant colours its list through a style sheet, which resets the palettes of what the list
// holds: the hint stays grey there, and one that was hidden while the list was resized is placed
// for the list's new size when its last row goes.
TEST(EmptyListHintTest, ShowsGreyTextAcrossTheListOnlyWhileItHasNoRows)
{
    QStandardItemModel rows(1, 1);
    QTableView list;
    list.setStyleSheet(QStringLiteral("QTableView { background-color: #ffe0f0ff; }"));
    list.setModel(&rows);
    list.resize(300, 200);
    auto* hint = new EmptyListHint(list, QStringLiteral("Click + to add an item here, or drop one from another list"));
    list.show();
    EXPECT_FALSE(hint->isVisible());

    list.resize(420, 320);
    rows.removeRow(0);
    ASSERT_TRUE(hint->isVisible());
    const QRect area = list.viewport()->rect();
    EXPECT_EQ(hint->geometry().width(), area.width() - 32);
    EXPECT_LT(hint->geometry().center().y(), area.height() / 2);
    const QImage text = picture(*hint);
    const QRect all = text.rect();
    EXPECT_GT(countColor(text, all, QColor(0x6b, 0x6b, 0x6b)), 20);
    EXPECT_EQ(countColor(text, all, Qt::black), 0);

    rows.appendRow(new QStandardItem(QStringLiteral("An item")));
    EXPECT_FALSE(hint->isVisible());
}

TEST(CircleButtonTest, TheCircleAndTheBadgeScaleWithTheButton)
{
    CircleButton button;
    button.resize(40, 40);
    const QRectF canvas(0, 0, 40, 40);
    const QRectF circle = button.circleRect(canvas);
    EXPECT_NEAR(circle.x(), 2.5, 1e-6);
    EXPECT_NEAR(circle.y(), 2.5, 1e-6);
    EXPECT_NEAR(circle.width(), 35, 1e-6);
    EXPECT_NEAR(button.width() * button.lineWidth(), 1.0, 1e-6);
    // Drawn in the tint: the circle's left edge is coloured, the middle is not.
    const QImage drawn = picture(button);
    EXPECT_GT(countColor(drawn, QRect(2, 18, 2, 4), button.tintColor()), 0);
    EXPECT_EQ(countColor(drawn, QRect(18, 18, 4, 4), button.tintColor()), 0);

    // The badge sits at the top right; it shows the recurrence mark only under a title.
    const QRectF badge = button.badgeRect(canvas);
    EXPECT_DOUBLE_EQ(badge.x(), 25.5);
    EXPECT_DOUBLE_EQ(badge.y(), 1.5);
    EXPECT_DOUBLE_EQ(badge.width(), 13);
    EXPECT_DOUBLE_EQ(badge.height(), 13);
    button.setExtraInfo(true);
    button.setTitle(QString(), Qt::black);
    const QRect inside = badge.toRect().adjusted(3, 3, -3, -3);
    EXPECT_EQ(countColor(picture(button), inside, Qt::black), 0);
    button.setTitle(QStringLiteral("3d"), Qt::black);
    EXPECT_GT(countColor(picture(button), inside, Qt::black), 0);
}

TEST(ProgressCircleLineButtonTest, TheArcRunsClockwiseFromTheTopByTheProgress)
{
    ProgressCircleLineButton button;
    button.resize(40, 40);
    const QRectF canvas(0, 0, 40, 40);
    const double circumference = M_PI * button.progressRect(canvas).width();
    struct Case
    {
        double progress;
        double share; // of the whole circle
    };
    for (const Case c : {Case{0, 0}, Case{0.25, 0.25}, Case{1, 1}}) {
        SCOPED_TRACE(c.progress);
        button.setProgress(c.progress);
        EXPECT_NEAR(button.progressArc(canvas).length(), c.share * circumference, 0.5);
    }
    // A quarter: from the top to the right.
    button.setProgress(0.25);
    const QPainterPath quarter = button.progressArc(canvas);
    EXPECT_NEAR(quarter.pointAtPercent(0).x(), 20, 0.01);
    EXPECT_LT(quarter.pointAtPercent(0).y(), 20);
    EXPECT_GT(quarter.pointAtPercent(1).x(), 20);
    EXPECT_NEAR(quarter.pointAtPercent(1).y(), 20, 0.01);
    // Nothing done yet is a dot at the top, as wide as the arc's line; elsewhere only the thin circle.
    button.setProgress(0);
    const QImage empty = picture(button);
    const QRectF arcCircle = button.progressRect(canvas);
    EXPECT_GT(countColor(empty, QRect(19, int(arcCircle.top() + 0.5), 2, 1), button.tintColor()), 0);
    EXPECT_EQ(countColor(empty, QRect(int(arcCircle.right() - 2.5), 20, 1, 1), button.tintColor()), 0);
}

TEST(AvatarSearchFieldCellTest, ShowsTheAvatarOfAKnownAddressAtTheRightEnd)
{
    QImage annPicture(40, 40, QImage::Format_ARGB32);
    annPicture.fill(Qt::red);
    User::setAvatarIconSource([&](const QString& username, bool) {
        return username == QLatin1String("ann@example.com") ? annPicture : QImage();
    });
    AvatarSearchFieldCell field;
    field.resize(200, 24);
    field.setText(QStringLiteral("bob@example.com"));
    EXPECT_EQ(countColor(picture(field), field.avatarRect(), Qt::red), 0);
    field.setText(QStringLiteral("ann@example.com"));
    EXPECT_GT(countColor(picture(field), field.avatarRect(), Qt::red), 24 * 24 / 2);
    User::setAvatarIconSource({});
}

TEST(GrayedOutPopUpButtonTest, EveryEntryIsGreySmallAndCentred)
{
    GrayedOutPopUpButton button;
    button.addItems({QStringLiteral("Today"), QStringLiteral("This week")});
    button.addItem(QStringLiteral("Later"));
    for (int row = 0; row < button.count(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(button.itemData(row, Qt::ForegroundRole).value<QColor>(), button.palette().color(QPalette::Disabled, QPalette::Text));
        EXPECT_EQ(button.itemData(row, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        EXPECT_TRUE(button.itemData(row, Qt::FontRole).isValid());
    }
}

TEST(MenuFontTest, ReachesEveryEntryOfEverySubmenu)
{
    QMenu menu;
    menu.addAction(QStringLiteral("First"));
    QMenu* sub = menu.addMenu(QStringLiteral("More"));
    sub->addAction(QStringLiteral("Second"));
    QMenu* subsub = sub->addMenu(QStringLiteral("Even more"));
    QAction* deepest = subsub->addAction(QStringLiteral("Third"));
    QFont font;
    font.setPointSize(21);
    changeMenuFont(menu, font);
    EXPECT_EQ(menu.actions().first()->font().pointSize(), 21);
    EXPECT_EQ(sub->actions().first()->font().pointSize(), 21);
    EXPECT_EQ(sub->menuAction()->font().pointSize(), 21);
    EXPECT_EQ(deepest->font().pointSize(), 21);
}

} // namespace
