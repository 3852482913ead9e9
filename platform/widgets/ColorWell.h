#pragma once

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QToolButton>

// A small button filled with a colour; clicking it (or Space while it has the focus) opens the
// colour dialog, and the colour the user picks there is shown and reported. Setting the colour
// from the program reports nothing.
class ColorWell : public QToolButton
{
    Q_OBJECT
public:
    explicit ColorWell(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // The colour dialog while it is open.
    QColorDialog* dialog() const { return m_dialog; }

    QSize sizeHint() const override { return {22, 18}; }

Q_SIGNALS:
    void colorPicked(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openDialog();

    QColor m_color = Qt::white;
    QPointer<QColorDialog> m_dialog;
};
