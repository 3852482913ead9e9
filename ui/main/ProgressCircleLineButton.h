#pragma once

#include "ui/main/CircleButton.h"

// A round button with an arc that fills clockwise from the top as the progress grows (the item
// panel's completion, the project statistics).
class ProgressCircleLineButton : public CircleButton
{
    Q_OBJECT
public:
    explicit ProgressCircleLineButton(QWidget* parent = nullptr);

    double progress() const { return m_progress; } // 0 to 1
    void setProgress(double progress);

    // The arc's circle in a canvas, and the arc itself.
    QRectF progressRect(const QRectF& canvas) const;
    QPainterPath progressArc(const QRectF& canvas) const;

protected:
    void drawCanvas(QPainter& painter, const QRectF& canvas) override;

private:
    double m_progressWidth = 0.1;
    double m_progress = 0;
};
