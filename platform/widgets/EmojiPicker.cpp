/*
 * Builds a popover holding a grid of emoji buttons from the list that emoji() supplies. Each
 * button carries its own emoji in its click handler, which closes the popover and then emits
 * picked(). Buttons take their places in list order, row by row.
 */
#include "platform/widgets/EmojiPicker.h"

#include <QGridLayout>
#include <QToolButton>

namespace {

constexpr int kColumns = 8;

} // namespace

EmojiPicker::EmojiPicker(QWidget* parent) : Popover(parent)
{
    setObjectName(QStringLiteral("emojiPicker"));
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    const QStringList all = emoji();
    for (int index = 0; index < all.size(); ++index) {
        auto* button = new QToolButton(grid);
        button->setText(all.at(index));
        button->setAccessibleName(all.at(index));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::StrongFocus);
        // The emoji is copied into the handler, because the list is local to this constructor and
        // gone by the time of a click.
        connect(button, &QToolButton::clicked, this, [this, face = all.at(index)] {
            close();
            Q_EMIT picked(face);
        });
        // Index 9 lands in row 1, column 1.
        layout->addWidget(button, index / kColumns, index % kColumns);
    }
    setContentWidget(grid);
}

QStringList EmojiPicker::emoji()
{
    // Built on the first call and kept; later calls return cheap copies, as QStringList shares its
    // data.
    static const QStringList all = [] {
        QStringList faces;
        for (char32_t code : {0x1F600, 0x1F603, 0x1F604, 0x1F601, 0x1F606, 0x1F605, 0x1F602, 0x1F642, 0x1F609, 0x1F60A,
                              0x1F607, 0x1F60D, 0x1F618, 0x1F60B, 0x1F61C, 0x1F914, 0x1F610, 0x1F644, 0x1F60F, 0x1F62C,
                              0x1F614, 0x1F62A, 0x1F634, 0x1F637, 0x1F60E, 0x1F615, 0x1F61F, 0x1F62E, 0x1F622, 0x1F62D,
                              0x1F631, 0x1F621, 0x1F44D, 0x1F44E, 0x1F44F, 0x1F64F, 0x1F4AA, 0x1F440, 0x1F389, 0x1F525,
                              0x2705, 0x274C, 0x2757, 0x2753, 0x1F4A1, 0x1F4C5, 0x23F0, 0x1F680})
            faces.append(QString::fromUcs4(&code, 1));
        return faces;
    }();
    return all;
}
