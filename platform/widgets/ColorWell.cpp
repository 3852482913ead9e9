#include "platform/widgets/ColorWell.h"

#include <QColorDialog>
#include <QPainter>

#include <algorithm>

ColorWell::ColorWell(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, &ColorWell::openDialog);
}

void ColorWell::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ColorWell::openDialog()
{
    if (m_dialog && m_dialog->isVisible()) {
        m_dialog->raise();
        return;
    }
    m_dialog = new QColorDialog(m_color, this);
    m_dialog->setObjectName(QStringLiteral("colorDialog"));
    m_dialog->setOption(QColorDialog::ShowAlphaChannel);
    // The same dialog on every desktop, and one that tests can answer.
    m_dialog->setOption(QColorDialog::DontUseNativeDialog);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &QColorDialog::colorSelected, this, [this](const QColor& picked) {
        setColor(picked);
        Q_EMIT colorPicked(picked);
    });
    m_dialog->open();
}

// A round swatch of the colour with a ring that stands out from any background, so that the well
// reads as a colour even on a bar of that same colour.
void ColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height()) - 4;
    const QRectF swatch((width() - side) / 2, (height() - side) / 2, side, side);
    const QColor ring = hasFocus() ? palette().color(QPalette::Highlight)
                                   : (m_color.lightnessF() > 0.55 ? QColor(0, 0, 0, 150) : QColor(255, 255, 255, 220));
    painter.setPen(QPen(ring, hasFocus() ? 2 : 1.5));
    painter.setBrush(m_color);
    painter.drawEllipse(swatch);
}
