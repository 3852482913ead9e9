/*
 * Places a popup frame beside an anchor and reports its showing and closing. Both showRelativeTo()
 * overloads reduce their anchor to a global rectangle and a screen, and showAt() then sizes the
 * frame, picks a side through placement(), shows it and focuses the content. Hiding it in whatever
 * way ends in hideEvent(), the one place that emits closed().
 */
#include "platform/widgets/Popover.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kGap = 4; // between the anchor rectangle and the popover

Qt::Edge opposite(Qt::Edge edge)
{
    switch (edge) {
    case Qt::TopEdge:
        return Qt::BottomEdge;
    case Qt::BottomEdge:
        return Qt::TopEdge;
    case Qt::LeftEdge:
        return Qt::RightEdge;
    case Qt::RightEdge:
        break;
    }
    return Qt::LeftEdge;
}

} // namespace

Popover::Popover(QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("popover"));
    setFrameShape(QFrame::StyledPanel);
    // A popup is a window of its own, and without this attribute it would not inherit the parent's
    // font and palette.
    setAttribute(Qt::WA_WindowPropagation);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
}

void Popover::setContentWidget(QWidget* content)
{
    if (m_content == content)
        return;
    // The pointer is a QPointer, so a view already destroyed elsewhere reads as null here and the
    // delete does nothing.
    delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
        // A view kept hidden until its popover shows it would stay hidden inside the popover.
        content->show();
        setFocusProxy(content);
        if (!content->accessibleName().isEmpty())
            setAccessibleName(content->accessibleName());
    }
}

void Popover::showRelativeTo(const QRect& anchorRect, QWidget* anchor, Qt::Edge preferredEdge)
{
    if (!anchor || !anchor->window()->isVisible())
        return;
    m_anchor = anchor;
    // A popover without a name of its own is named after the control that opened it.
    if ((accessibleName().isEmpty() || m_namedAfterAnchor) && !anchor->accessibleName().isEmpty()) {
        setAccessibleName(anchor->accessibleName());
        // Marks the name as borrowed, so that the next anchor may replace it, while a name set by
        // other means before the first showing stays.
        m_namedAfterAnchor = true;
    }
    showAt(QRect(anchor->mapToGlobal(anchorRect.topLeft()), anchorRect.size()), anchor->screen(), preferredEdge);
}

void Popover::showRelativeTo(const QRect& screenRect, Qt::Edge preferredEdge)
{
    m_anchor = nullptr;
    const QScreen* screen = QGuiApplication::screenAt(screenRect.center());
    showAt(screenRect, screen ? screen : QGuiApplication::primaryScreen(), preferredEdge);
}

void Popover::showAt(const QRect& globalAnchor, const QScreen* screen, Qt::Edge preferredEdge)
{
    // Must come first: placement() and the checks below read the frame's width and height.
    adjustSize();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    QPoint at = placement(globalAnchor, preferredEdge);
    if (available.isValid() && !available.contains(QRect(at, size()))) {
        const QPoint other = placement(globalAnchor, opposite(preferredEdge));
        // The other side is taken only when the whole popover fits there; otherwise the preferred
        // side stays and is clamped below.
        if (available.contains(QRect(other, size())))
            at = other;
    }
    // With a screen from 0 to 1919 and a width of 300, x may reach 1919 - 300 + 1 = 1620. For a
    // popover larger than the screen the inner max keeps the upper bound from falling below the
    // lower one, which std::clamp requires, and the popover starts at the left or top edge.
    if (available.isValid()) {
        // Whatever side it ends on, the popover stays on the screen.
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - width() + 1)));
        at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() - height() + 1)));
    }
    move(at);
    // Read before show(), so that moving a popover already on show does not emit shown() again.
    const bool wasShown = isVisible();
    show();
    if (m_content)
        m_content->setFocus(Qt::PopupFocusReason);
    if (!wasShown)
        Q_EMIT shown();
}

QPoint Popover::placement(const QRect& anchorRect, Qt::Edge edge) const
{
    const QPoint centre = anchorRect.center();
    switch (edge) {
    case Qt::TopEdge:
        return {centre.x() - width() / 2, anchorRect.top() - kGap - height()};
    case Qt::BottomEdge:
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: an anchor at top
        // 100 with height 20 has bottom 119, so the popover starts at 124 and rows 120 to 123 stay
        // free.
        return {centre.x() - width() / 2, anchorRect.bottom() + 1 + kGap};
    case Qt::LeftEdge:
        return {anchorRect.left() - kGap - width(), centre.y() - height() / 2};
    case Qt::RightEdge:
        break;
    }
    return {anchorRect.right() + 1 + kGap, centre.y() - height() / 2};
}

void Popover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void Popover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // A popover opened from this one points at a control that is no longer shown.
    for (Popover* opened : findChildren<Popover*>())
        if (opened->isVisible())
            opened->close();
    // The nested popovers have closed by now, so their closed() signals come before this one.
    Q_EMIT closed();
}
