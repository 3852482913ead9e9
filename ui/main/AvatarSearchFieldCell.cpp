#include "ui/main/AvatarSearchFieldCell.h"

#include "collaboration/AvatarManager.h"
#include "model/User.h"
#include "platform/NotificationCenter.h"

#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

AvatarSearchFieldCell::AvatarSearchFieldCell(QWidget* parent) : QLineEdit(parent), m_clearButton(new QToolButton(this))
{
    // The line edit's own clear button sits at the right end, over the square: this one stands beside it.
    m_clearButton->setObjectName(QStringLiteral("avatarSearchClearButton"));
    m_clearButton->setAccessibleName(QStringLiteral("Clear"));
    m_clearButton->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton, nullptr, this));
    m_clearButton->setAutoRaise(true);
    m_clearButton->setFocusPolicy(Qt::NoFocus);
    m_clearButton->setCursor(Qt::ArrowCursor);
    connect(m_clearButton, &QToolButton::clicked, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this, [this] {
        showClearButton();
        // The text's repaints end before the square, whose picture follows the text.
        update(avatarRect());
    });
    showClearButton();
    layOutSideParts();
    // The picture of an address typed before it was known comes from the server later.
    NotificationCenter::defaultCenter().addObserver(this, AvatarManager::kAvatarsUpdatedNotification,
                                                    [this](const Notification&) {
                                                        if (!text().isEmpty())
                                                            update(avatarRect());
                                                    });
}

AvatarSearchFieldCell::~AvatarSearchFieldCell()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

QRect AvatarSearchFieldCell::avatarRect() const
{
    return QRect(width() - height(), 0, height(), height());
}

void AvatarSearchFieldCell::showClearButton()
{
    m_clearButton->setVisible(!text().isEmpty());
}

void AvatarSearchFieldCell::layOutSideParts()
{
    const int buttonWidth = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 6;
    const QRect square = avatarRect();
    m_clearButton->setGeometry(square.left() - buttonWidth, 0, buttonWidth, height());
    // The text's room is kept from the height of one line, not from the field's height now: the
    // margins count in the field's minimum width, and a field not yet laid out is as high as a
    // window (480), which made the field, and the panel holding it, demand some 500 more.
    const int side = std::min(square.width(), QLineEdit::sizeHint().height());
    const QMargins margins(0, 0, side + buttonWidth, 0);
    if (textMargins() != margins)
        setTextMargins(margins);
}

void AvatarSearchFieldCell::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    layOutSideParts();
}

void AvatarSearchFieldCell::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    User person;
    person.username = text();
    const QImage avatar = text().isEmpty() ? QImage() : person.getAvatarIcon();
    if (avatar.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(avatarRect(), avatar);
}
