#pragma once

#include <QCache>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

class Clock;
class QPainter;
class TODOItem;
class UserDefaults;

// The small square picture that stands for an item in item lists: its chosen icon, a coloured disc
// with the time left until the due date at the icon's lower right, and a completion bar along the
// bottom edge. Pictures are rendered once per distinct look and kept in a memory cache: every input
// that changes a picture is part of its key, so a cached picture never goes stale. Pictures are
// upright; views draw them as they are. Main thread only.
class ImageFactory
{
public:
    // The user default that hides the completion bar (off while absent).
    static const QString kIsHidingExtraInfoKey; // "kIsHidingExtraInfo"
    // The icon every new item has, which is never drawn.
    static const QString kDefaultIcon; // "empty_orange128.png"

    // The program's factory, on the user's defaults and the system clock.
    static ImageFactory& sharedInstance();
    ImageFactory(const UserDefaults& defaults, const Clock& clock);

    // The picture of `size` pixels for the item, or a null image when the item shows no icon, no
    // due date and no progress. Equal keys give the very same (shared) image.
    QImage imageOfSize(const QSize& size, const TODOItem& item);
    QString composeKeyForImageOfSize(const QSize& size, const TODOItem& item, bool showingProgress) const;
    // Draws the text centred both ways in the rectangle, on one line, in the system font at the
    // largest size whose line fits 0.6 of the rectangle's height, smaller where the text would not
    // fit across. An empty text draws nothing.
    static void addText(const QString& text, const QColor& color, const QRectF& rect, QPainter& painter);
    void clear() { m_imagesCache.clear(); }
    int cachedCount() const { return int(m_imagesCache.count()); }

private:
    QImage render(const QSize& size, const TODOItem& item, bool showIcon, bool showDue, bool showBar) const;

    const UserDefaults& m_defaults;
    const Clock& m_clock;
    // Bounded in bytes so that a very long session cannot grow it without end; the least recently
    // used pictures go first and are simply rendered again.
    QCache<QString, QImage> m_imagesCache;
};
