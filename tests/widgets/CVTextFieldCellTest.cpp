/*
 * Checks where the cell delegate puts text and editor in a row much taller than one line. A small
 * table is shown with the delegate installed, the cell is grabbed as an image, and the rows of
 * dark pixels in it tell where the text landed. The editor case opens an editor through the table
 * itself and compares its height with that of the cell.
 */
#include "platform/widgets/CVTextFieldCell.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One column of rows 60 pixels high, drawn in black on white by the cell under test.
struct TallRows
{
    explicit TallRows(const QStringList& texts, bool wraps)
    {
        for (const QString& text : texts)
            model.appendRow(new QStandardItem(text));
        table.setModel(&model);
        table.setItemDelegate(cell);
        table.setWordWrap(wraps);
        table.setShowGrid(false);
        table.horizontalHeader()->hide();
        table.verticalHeader()->hide();
        table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Together with the Fixed mode this keeps the row at 60 pixels whatever the text needs, so
        // the expected middle is 30.
        table.verticalHeader()->setDefaultSectionSize(60);
        table.horizontalHeader()->setStretchLastSection(true);
        QPalette palette = table.palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        table.setPalette(palette);
        // The narrow width is what makes the longer name need a second line once wrapping is on.
        table.resize(140, 200);
        table.show();
    }

    // The first and last pixel rows of the cell that hold text, counted from the cell's top.
    std::pair<int, int> inkedRows(int row)
    {
        const QRect cellRect = table.visualRect(model.index(row, 0));
        const QImage picture = table.viewport()->grab(cellRect).toImage();
        int first = -1;
        int last = -1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qGray(picture.pixel(x, y)) < 128) {
                    if (first < 0)
                        first = y;
                    // One dark pixel settles a row, so the scan moves on; this ends up holding the
                    // lowest inked row.
                    last = y;
                    break;
                }
        return {first * cellRect.height() / picture.height(), last * cellRect.height() / picture.height()};
    }

    // Declared before the table so that it is destroyed after it: a view does not own its model.
    QStandardItemModel model;
    QTableView table;
    CVTextFieldCell* cell = new CVTextFieldCell(&table);
};

TEST(CVTextFieldCellTest, TextOfOneOrTwoLinesStandsInTheMiddleOfATallRow)
{
    const struct
    {
        const char* name;
        QString text;
        bool wraps;
        int lines;
    } cases[] = {
        {"one line", QStringLiteral("Sam Reed"), false, 1},
        {"two wrapped lines", QStringLiteral("Samantha Reed-Whitfield (invite pending)"), true, 2},
    };
    for (const auto& c : cases) {
        TallRows rows({c.text}, c.wraps);
        const auto [top, bottom] = rows.inkedRows(0);
        ASSERT_GE(top, 0) << c.name << ": no text drawn";
        EXPECT_NEAR((top + bottom) / 2.0, 30, 4) << c.name;
        const int lineHeight = rows.table.fontMetrics().height();
        // For one line the bound is 0; for two the ink must span more than a full line height,
        // which a single line cannot do.
        EXPECT_GT(bottom - top, (c.lines - 1) * lineHeight) << c.name << ": every line is drawn";
        EXPECT_GT(top, 6) << c.name << ": the text hangs at the top";
    }
}

TEST(CVTextFieldCellTest, AnEditorTakesTheWholeCell)
{
    TallRows rows({QStringLiteral("Sam Reed")}, false);
    const QModelIndex index = rows.model.index(0, 0);
    rows.table.setCurrentIndex(index);
    rows.table.edit(index);
    auto* editor = rows.table.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->geometry().height(), rows.table.visualRect(index).height());
}

} // namespace
