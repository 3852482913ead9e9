#include "ui/main/GrayedOutPopUpButton.h"

#include <QFontDatabase>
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
}
