#include "ui/main/AvatarSearchFieldCell.h"

#include "model/User.h"

#include <QPainter>

AvatarSearchFieldCell::AvatarSearchFieldCell(QWidget* parent) : QLineEdit(parent)
{
    setClearButtonEnabled(true);
}

QRect AvatarSearchFieldCell::avatarRect() const
{
    return QRect(width() - height(), 0, height(), height());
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
