#pragma once

#include "platform/FetchRequest.h"
#include "platform/ManagedObjectAccessors.h"

#include <QImage>

// One person's avatar picture, kept per e-mail address across launches so that the last known
// pictures show after a restart and while offline. The picture is stored as PNG bytes; the images
// derived from it live in memory only.
class Avatar : public ManagedObject
{
public:
#define AVATAR_ATTRIBUTES(X)                                                                                           \
    X(String, qx_email, qx_email, setQx_email)                                                                         \
    X(Integer32, qx_size, qx_size, setQx_size)                                                                         \
    X(Binary, qx_coded_image, qx_coded_image, setPrimitiveQx_coded_image)                                              \
    X(Date, qx_download_date, qx_download_date, setQx_download_date)
    enum Attribute { AVATAR_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
    AVATAR_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)

    static QString entityName() { return QStringLiteral("Avatar"); }
    static void describe(EntityDescription& entity);
    static FetchRequest fetchRequest();

    // Side of the stored picture, and of the smaller one the menus draw.
    static constexpr int kImageSide = 40;
    static constexpr int kSmallestImageSide = 20;

    // Stores the data; the avatar counts as loaded exactly while data are stored.
    void setQx_coded_image(const QByteArray& data);
    bool isImageLoaded() const { return m_imageLoaded; }

    QImage image() const { return m_image; }
    QImage smallImage() const { return m_smallImage; }
    QImage smallestImage() const { return m_smallestImage; }
    // Sets the picture and derives the two smaller ones from it.
    void setImage(const QImage& image);
    // The placeholder shown until a picture is stored.
    void doSandClock();
    // Stores a downloaded picture: redrawn at 40 by 40 with rounded corners, or the broken-picture
    // image when the download brought none.
    void updateAvatarWithImage(const QImage& image);

    static QImage sandClockImage();
    static QImage brokenPictureImage();

    void awakeFromInsert() override;
    void awakeFromFetch() override;
    void didTurnIntoFault() override;

private:
    QImage m_image;
    QImage m_smallImage;
    QImage m_smallestImage;
    bool m_imageLoaded = false;
};
