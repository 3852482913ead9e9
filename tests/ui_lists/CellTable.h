#pragma once

// What the tests of the item cells share: a table laid out as the lists lay out their rows, the
// picture it paints, and a count of the pixels of a colour in a part of that picture.

#include "platform/UserDefaults.h"
#include "ui/main/FontTier.h"

#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace celltable {

// Whole rows selected, no grid and no headers, one column as wide as the table, rows as tall as
// the font tier makes them.
inline void layOut(QTableView& table, UserDefaults& defaults, QSize size)
{
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setShowGrid(false);
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    table.horizontalHeader()->setStretchLastSection(true);
    FontTier::followRowHeight(table, &defaults);
    table.resize(size);
}

// Shows the table the first time and grabs what its rows paint.
inline QImage shown(QTableView& table)
{
    if (!table.isVisible()) {
        table.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    }
    return table.viewport()->grab().toImage();
}

// How many pixels of the area are within the tolerance of the colour in each channel.
inline int countNear(const QImage& image, const QRectF& area, const QColor& color, int tolerance = 30)
{
    int count = 0;
    const QRect pixels = area.toAlignedRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += qAbs(pixel.red() - color.red()) < tolerance && qAbs(pixel.green() - color.green()) < tolerance
                && qAbs(pixel.blue() - color.blue()) < tolerance;
        }
    return count;
}

} // namespace celltable
