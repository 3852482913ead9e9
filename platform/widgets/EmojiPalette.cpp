/*
 * Fills a grid with one button per entry of kEmoji and emits emojiChosen() with the text of the
 * button clicked. Key presses on the buttons go through eventFilter() first, which moves the focus
 * or clicks by position in m_buttons. That list must therefore stay in the order in which the grid
 * is filled.
 */
#include "platform/widgets/EmojiPalette.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace {

constexpr int kColumns = 8;

// Faces, hands, hearts and the marks a comment on a task most often needs.
const char32_t kEmoji[] = {
    0x1F600, 0x1F603, 0x1F604, 0x1F601, 0x1F606, 0x1F605, 0x1F602, 0x1F642, 0x1F609, 0x1F60A, 0x1F607,
    0x1F60D, 0x1F618, 0x1F60E, 0x1F914, 0x1F610, 0x1F644, 0x1F62C, 0x1F614, 0x1F622, 0x1F62D, 0x1F621,
    0x1F631, 0x1F634, 0x1F44D, 0x1F44E, 0x1F44F, 0x1F64C, 0x1F64F, 0x1F44B, 0x1F4AA, 0x1F91D, 0x2764,
    0x1F525, 0x2B50,  0x1F389, 0x2705,  0x274C,  0x26A0,  0x2753,  0x1F4A1, 0x1F4CC, 0x1F4C5, 0x23F0,
    0x1F680, 0x1F3AF, 0x1F4DD, 0x1F4CE,
};

} // namespace

EmojiPalette::EmojiPalette(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("emojiPalette"));
    setAccessibleName(QStringLiteral("Emoji"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    int index = 0;
    for (char32_t codePoint : kEmoji) {
        // Code points above 0xFFFF become a surrogate pair, so one emoji can be two QChars long.
        const QString emoji = QString::fromUcs4(&codePoint, 1);
        auto* button = new QToolButton(this);
        button->setText(emoji);
        button->setAccessibleName(emoji);
        button->setFont(font);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(this);
        connect(button, &QToolButton::clicked, this, [this, emoji] { Q_EMIT emojiChosen(emoji); });
        // Index 10 lands in row 1, column 2.
        grid->addWidget(button, index / kColumns, index % kColumns);
        m_buttons.append(button);
        ++index;
    }
}

void EmojiPalette::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_buttons.isEmpty())
        m_buttons.first()->setFocus(Qt::PopupFocusReason);
}

// The arrows walk the grid; Return picks like Space does.
bool EmojiPalette::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // An object that is not one of the buttons gives -1 and is left to the base class.
    const int at = int(m_buttons.indexOf(qobject_cast<QToolButton*>(watched)));
    if (at < 0)
        return QWidget::eventFilter(watched, event);
    int to = at;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left: to = at - 1; break;
    case Qt::Key_Right: to = at + 1; break;
    // A row is eight places: from index 10, Up goes to 2 and Down to 18.
    case Qt::Key_Up: to = at - kColumns; break;
    case Qt::Key_Down: to = at + kColumns; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: m_buttons.at(at)->click(); return true;
    default: return QWidget::eventFilter(watched, event);
    }
    // Left and Right run on across row ends, from 8 back to 7. A target outside the list, such as
    // Up from 3, leaves the focus where it is, and the key is still used up.
    if (to >= 0 && to < m_buttons.size())
        m_buttons.at(to)->setFocus(Qt::TabFocusReason);
    return true;
}
