#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

// A view filled with a colour, with rounded corners: the background of many panels. The colour is
// given as a colour text ("{r, g, b, a}") or, by code, as a colour.
class ColoredView : public QWidget
{
    Q_OBJECT
public:
    explicit ColoredView(QWidget* parent = nullptr);

    QString backgroundColor() const { return m_backgroundColor; }
    // The colour of the text is drawn from now on; an unreadable text draws nothing. Redraws.
    void setBackgroundColor(const QString& colorText);
    // Drops the colour text and draws this colour from the next redraw on.
    void setBackgroundColorExplicit(const QColor& color);
    std::optional<QColor> actualColor() const { return m_actualColor; }

    double radius() const { return m_radius; }
    // Takes effect at the next redraw.
    void setRadius(double radius) { m_radius = radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_backgroundColor;
    std::optional<QColor> m_actualColor;
    double m_radius = 0;
};
