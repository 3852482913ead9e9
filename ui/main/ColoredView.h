#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// A view filled with a colour, with rounded corners: the background of panels. Without a colour
// it draws nothing of its own.
class ColoredView : public QWidget
{
    Q_OBJECT
public:
    explicit ColoredView(QWidget* parent = nullptr);

    // Draws this colour from the next redraw on.
    void setBackgroundColorExplicit(const QColor& color) { m_actualColor = color; }
    std::optional<QColor> actualColor() const { return m_actualColor; }

    double radius() const { return m_radius; }
    // Takes effect at the next redraw.
    void setRadius(double radius) { m_radius = radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_actualColor;
    double m_radius = 0;
};
