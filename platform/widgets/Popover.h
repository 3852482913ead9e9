#pragma once

#include <QFrame>
#include <QPointer>

// A transient frame that shows a view next to a rectangle of another widget (the search field,
// a button), on the preferred side of it when the screen has room there and on the opposite side
// otherwise. It closes on Escape, on a click anywhere outside it and when close() is called, and
// says when it was shown and when it closed, whatever closed it. The popovers opened from it close
// with it.
class Popover : public QFrame
{
    Q_OBJECT
public:
    explicit Popover(QWidget* parent = nullptr);

    // The view shown; the popover takes it over (the previous one is deleted).
    void setContentWidget(QWidget* content);
    QWidget* contentWidget() const { return m_content; }

    // Shows the popover at `anchorRect` (in `anchor`'s coordinates) on the side `preferredEdge`:
    // Qt::BottomEdge puts it below the rectangle, Qt::RightEdge to its right, and so on. Nothing
    // happens for an anchor that is not in a shown window.
    void showRelativeTo(const QRect& anchorRect, QWidget* anchor, Qt::Edge preferredEdge);
    // The same beside a rectangle of the screen (in global coordinates) that no widget of the
    // program shows: the status area's icon, the pointer.
    void showRelativeTo(const QRect& screenRect, Qt::Edge preferredEdge);
    bool isShown() const { return isVisible(); }
    QWidget* anchor() const { return m_anchor; }

Q_SIGNALS:
    void shown();
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPoint placement(const QRect& anchorRect, Qt::Edge edge) const;
    void showAt(const QRect& globalAnchor, const QScreen* screen, Qt::Edge preferredEdge);

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_anchor;
    bool m_namedAfterAnchor = false; // the name follows the control that opened it
};
