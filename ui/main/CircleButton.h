#pragma once

#include <QAbstractButton>
#include <QColor>

// A round outline button (the item panel's dates, progress, effort and reminder buttons): its
// title in the middle, a circle around it, and on request a small badge at the top right that
// marks a recurrence. Sizes are fractions of the button's width, so it scales with it.
class CircleButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CircleButton(QWidget* parent = nullptr);

    double margin() const { return m_margin; } // free space around the circle
    double lineWidth() const { return m_lineWidth; }
    QColor tintColor() const { return m_tintColor; } // circle and badge
    void setTintColor(const QColor& color);
    bool extraInfo() const { return m_extraInfo; } // shows the recurrence badge
    void setExtraInfo(bool extraInfo);

    void setTitle(const QString& title, const QColor& color);
    QColor titleColor() const { return m_titleColor; }

    // Where the circle and the badge go in a canvas.
    QRectF circleRect(const QRectF& canvas) const;
    QRectF badgeRect(const QRectF& canvas) const;

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws over the title; the base draws the circle and the badge.
    virtual void drawCanvas(QPainter& painter, const QRectF& canvas);

private:
    double m_margin = 0.1f;
    double m_lineWidth = 0.025f;
    QColor m_tintColor;
    bool m_extraInfo = false;
    QColor m_titleColor;
};
