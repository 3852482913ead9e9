#include "ui/main/GrayedOutPopUpButton.h"

#include <QFontDatabase>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStandardItemModel>

namespace {

// The entries' look is answered by the model for every row rather than set on each row as it is
// added: every row's data set made the button measure its entries again.
class GreyEntries : public QStandardItemModel
{
public:
    explicit GreyEntries(QComboBox* button)
        : QStandardItemModel(0, 1, button), m_button(button),
          m_font(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont))
    {
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        switch (role) {
        case Qt::ForegroundRole:
            return m_button->palette().color(QPalette::Disabled, QPalette::Text);
        case Qt::FontRole:
            return m_font;
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        default:
            return QStandardItemModel::data(index, role);
        }
    }

private:
    QComboBox* m_button;
    QFont m_font;
};

} // namespace

GrayedOutPopUpButton::GrayedOutPopUpButton(QWidget* parent) : QComboBox(parent)
{
    setModel(new GreyEntries(this));
    // The entries come after the window's first layout: measured only once, the button kept the
    // width of an empty list.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

int GrayedOutPopUpButton::textRoom(const QStyleOptionComboBox& option) const
{
    // As the style draws the label: inside the edit field, a point in from each side, after the icon.
    int room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width() - 2;
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + 4;
    return room;
}

bool GrayedOutPopUpButton::isElided() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return option.fontMetrics.horizontalAdvance(option.currentText) > textRoom(option);
}

void GrayedOutPopUpButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    }
    option.currentText = option.fontMetrics.elidedText(option.currentText, Qt::ElideRight, textRoom(option));
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
