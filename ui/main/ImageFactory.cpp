/*
 * Renders and caches the small picture of an item. A request first decides which of icon, due disc
 * and bar are to show, then looks the look up by its key, and paints only when the cache has no
 * such picture. The defaults and the clock are held by reference and must outlive the factory.
 */
#include "ui/main/ImageFactory.h"

#include "model/TODOItem.h"
#include "model/Utils.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "ui/main/NamedImages.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

const QString ImageFactory::kIsHidingExtraInfoKey = QStringLiteral("kIsHidingExtraInfo");
const QString ImageFactory::kDefaultIcon = QStringLiteral("empty_orange128.png");

namespace {

// The cache's limit is in bytes because each picture is inserted with its byte size as its cost.
constexpr qsizetype kCacheBytes = 64 * 1024 * 1024;
const QString kRecurrenceMark = QStringLiteral("\u27F2");

QPainterPath roundedBar(const QRectF& rect)
{
    // Half the shorter side makes the ends full half circles: a bar of 96 by 12 gets a radius of
    // 6.
    const qreal radius = qMin(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

ImageFactory& ImageFactory::sharedInstance()
{
    static ImageFactory factory(UserDefaults::standardUserDefaults(), Clock::system());
    return factory;
}

ImageFactory::ImageFactory(const UserDefaults& defaults, const Clock& clock)
    : m_defaults(defaults), m_clock(clock), m_imagesCache(kCacheBytes)
{
}

QString ImageFactory::composeKeyForImageOfSize(const QSize& size, const TODOItem& item, bool showingProgress) const
{
    // An item at 40% in a 64 by 64 picture gives a key ending in ":40:(64-64)", or ":0:(64-64)"
    // when progress is not shown. The time left is in the key as text, so a new text leads to a
    // new picture.
    const int completion = item.completionPercentage();
    QString key = QStringLiteral("%1:%2:%3:(%4-%5)")
                      .arg(item.icon(), Utils::timeUntil(item.dueDate(), m_clock.now()))
                      .arg(showingProgress ? completion : 0)
                      .arg(size.width())
                      .arg(size.height());
    // A completed item shows no due disc; without the progress in the key an open and a completed
    // item would otherwise share a picture.
    if (completion == 100)
        key += QStringLiteral(":done");
    // The mark is drawn after the time in the disc, so recurrent items need a key of their own.
    if (Utils::itemIsRecurrent(item))
        key += kRecurrenceMark;
    return key;
}

QImage ImageFactory::imageOfSize(const QSize& size, const TODOItem& item)
{
    const QString icon = item.icon();
    const int completion = item.completionPercentage();
    const bool hidingExtraInfo = m_defaults.boolValue(kIsHidingExtraInfoKey);
    // The default icon counts as no icon, so a new item without due date or progress gets a null
    // image and never reaches the cache.
    const bool showIcon = !icon.isEmpty() && icon != kDefaultIcon;
    const bool showDue = item.dueDate().isValid() && completion != 100;
    const bool showBar = completion > 0 && !hidingExtraInfo;
    if (!showIcon && !showDue && !showBar)
        return QImage();

    const QString key = composeKeyForImageOfSize(size, item, !hidingExtraInfo);
    if (const QImage* cached = m_imagesCache.object(key))
        return *cached;
    // The local picture is what gets returned: QCache owns the inserted copy and may delete it at
    // once if its cost exceeds the limit. Both share their pixels, so the copy is cheap.
    const QImage picture = render(size, item, showIcon, showDue, showBar);
    m_imagesCache.insert(key, new QImage(picture), qMax<qsizetype>(1, picture.sizeInBytes()));
    return picture;
}

// For 100 by 100 with icon, disc and bar at 25%: the bar strip is 15 high and the icon 85 square
// at x 7.5. The disc's region is 50 by 42.5, so the disc is 42.5 across at x 53.75. The track is
// 96 by 12 at (2, 86.5) and its fill 24 wide.
QImage ImageFactory::render(const QSize& size, const TODOItem& item, bool showIcon, bool showDue, bool showBar) const
{
    const qreal width = size.width();
    const qreal height = size.height();
    const int completion = item.completionPercentage();

    // The bar runs along the bottom; the icon stands above it, centred across.
    const qreal bar = showBar ? 0.15 * height : 0;
    const qreal iconSide = showBar ? 0.85 * height : height;
    const QRectF iconSquare((width - iconSide) / 2, 0, iconSide, iconSide);
    // Beside an icon the disc takes the lower right quarter of the icon space, alone all of it.
    const QRectF dueRegion = showIcon ? QRectF(width / 2, iconSide / 2, width / 2, iconSide / 2)
                                      : QRectF(0, 0, width, iconSide);
    const qreal diameter = dueRegion.height();
    const QRectF disc(dueRegion.x() + (dueRegion.width() - diameter) / 2, dueRegion.y(), diameter, diameter);
    const QRectF track(0.02 * width, height - 0.9 * bar, 0.96 * width, 0.8 * bar);
    const QRectF fill(track.topLeft(), QSizeF(track.width() * qBound(0, completion, 100) / 100.0, track.height()));
    // Runs from red to green with progress: 25% gives 0.75 red and 0.25 green.
    const QColor progressColor = QColor::fromRgbF(float(1 - qBound(0, completion, 100) / 100.0),
                                                  float(qBound(0, completion, 100) / 100.0), 0, 1);

    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before anything is painted.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);

    if (showIcon) {
        const QImage iconImage = NamedImages::image(item.icon());
        // An icon name without a picture leaves the space empty; the disc and bar are still drawn
        // in their places.
        if (!iconImage.isNull())
            painter.drawImage(iconSquare, iconImage);
    }
    if (showDue) {
        const QDateTime now = m_clock.now();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Utils::warningcolorForDate(item.dueDate(), now));
        painter.drawEllipse(disc);
        QString text = Utils::timeUntil(item.dueDate(), now);
        if (Utils::itemIsRecurrent(item))
            text += kRecurrenceMark;
        addText(text, Qt::white, disc, painter);
    }
    if (showBar) {
        painter.setPen(Qt::NoPen);
        painter.fillPath(roundedBar(track), QColor(Qt::lightGray));
        painter.fillPath(roundedBar(fill), progressColor);
        // The percentage is written out only when neither icon nor disc takes the space above the
        // bar.
        if (!showIcon && !showDue)
            addText(QStringLiteral("%1%").arg(completion), progressColor, iconSquare, painter);
    }
    return picture;
}

void ImageFactory::addText(const QString& text, const QColor& color, const QRectF& rect, QPainter& painter)
{
    if (text.isEmpty())
        return;
    const qreal size = Utils::fontSizeForPoints(0.6 * rect.height());
    if (size <= 0)
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(size);
    // Wide fonts would cut "100%" at both ends: the text also shrinks until it fits across.
    const qreal width = QFontMetricsF(font, painter.device()).horizontalAdvance(text);
    // Scales by the overshoot: a text 120 wide at size 30 in a rectangle 100 wide gets size 25.
    // The size stays at least 1, since a font needs a positive one.
    if (width > rect.width())
        font.setPointSizeF(qMax(1.0, size * rect.width() / width));
    // The caller's pen and font are put back afterwards, so drawing a text does not affect later
    // painting.
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}
