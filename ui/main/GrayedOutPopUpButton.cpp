#include "ui/main/GrayedOutPopUpButton.h"

#include <QAbstractItemModel>
#include <QFontDatabase>

GrayedOutPopUpButton::GrayedOutPopUpButton(QWidget* parent) : QComboBox(parent)
{
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { greyOut(first, last); });
}

void GrayedOutPopUpButton::greyOut(int first, int last)
{
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    const QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    for (int row = first; row <= last; ++row) {
        setItemData(row, grey, Qt::ForegroundRole);
        setItemData(row, small, Qt::FontRole);
        setItemData(row, int(Qt::AlignCenter), Qt::TextAlignmentRole);
    }
}
