/*
 * Keeps an avatar's stored PNG bytes and the images made from them together. A new row starts with
 * the hourglass; a fetched one decodes its bytes, or shows the hourglass when they are null.
 * Turning into a fault drops the decoded images, and awakeFromFetch builds them again.
 */
#include "model/Avatar.h"

#include "model/Utils.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage blankImage()
{
    QImage image(Avatar::kImageSide, Avatar::kImageSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so without the fill the parts the drawing leaves out
    // would show garbage.
    image.fill(Qt::transparent);
    return image;
}

QImage resized(const QImage& image, int side)
{
    return Utils::imageResize(image, QSize(side, side));
}

} // namespace

void Avatar::describe(EntityDescription& entity)
{
    AVATAR_ATTRIBUTES(QX_ATTRIBUTE_REGISTER)
}

FetchRequest Avatar::fetchRequest()
{
    return FetchRequest(entityName());
}

void Avatar::setQx_coded_image(const QByteArray& data)
{
    setPrimitiveQx_coded_image(data);
    // The test is for null, not for empty, and awakeFromFetch makes the same one; the two must
    // agree.
    m_imageLoaded = !data.isNull();
}

// Neither the stored bytes nor m_imageLoaded change here; callers see to those themselves.
void Avatar::setImage(const QImage& image)
{
    m_image = image;
    m_smallImage = resized(image, kImageSide);
    m_smallestImage = resized(image, kSmallestImageSide);
}

void Avatar::doSandClock()
{
    m_imageLoaded = false;
    setImage(sandClockImage());
}

void Avatar::updateAvatarWithImage(const QImage& image)
{
    // The broken picture is encoded and stored like a real one, so the avatar counts as loaded
    // after a download without a picture too.
    const QImage picture = image.isNull() ? brokenPictureImage()
                                          : Utils::roundCorners(resized(image, kImageSide));
    setImage(picture);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    setQx_coded_image(data);
}

QImage Avatar::sandClockImage()
{
    // An hourglass in grey: two triangles meeting at the middle, between two bars.
    static const QImage image = [] {
        // Drawn on the first call only; later calls hand out the same image.
        QImage drawn = blankImage();
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor grey(140, 140, 140);
        painter.setPen(Qt::NoPen);
        painter.setBrush(grey);
        painter.drawRect(QRectF(10, 6, 20, 3));
        painter.drawRect(QRectF(10, 31, 20, 3));
        QPainterPath glass;
        // The outline passes through (20, 20) twice, so one closed path gives both triangles.
        glass.moveTo(12, 9);
        glass.lineTo(28, 9);
        glass.lineTo(20, 20);
        glass.lineTo(28, 31);
        glass.lineTo(12, 31);
        glass.lineTo(20, 20);
        glass.closeSubpath();
        painter.setBrush(grey.lighter(140));
        painter.drawPath(glass);
        return drawn;
    }();
    return image;
}

QImage Avatar::brokenPictureImage()
{
    // A picture frame split by a jagged crack.
    static const QImage image = [] {
        QImage drawn = blankImage();
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(120, 120, 120), 2));
        painter.setBrush(QColor(230, 230, 230));
        painter.drawRoundedRect(QRectF(5, 7, 30, 26), 3, 3);
        QPainterPath crack;
        crack.moveTo(22, 7);
        crack.lineTo(17, 16);
        crack.lineTo(23, 21);
        crack.lineTo(18, 33);
        painter.setPen(QPen(QColor(200, 60, 60), 2));
        // The light grey brush is still set, and drawPath would fill the open crack with it.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(crack);
        return drawn;
    }();
    return image;
}

void Avatar::awakeFromInsert()
{
    doSandClock();
}

void Avatar::awakeFromFetch()
{
    const QByteArray data = qx_coded_image();
    if (data.isNull()) {
        doSandClock();
        return;
    }
    m_imageLoaded = true;
    // Bytes that cannot be decoded give a null image, while the flag stays true because it speaks
    // of stored data.
    setImage(QImage::fromData(data));
}

void Avatar::didTurnIntoFault()
{
    // Without loaded data there is only a placeholder, which may stay.
    if (!m_imageLoaded)
        return;
    m_imageLoaded = false;
    setImage(QImage());
}
