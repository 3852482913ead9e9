#pragma once

#include <QSlider>

// The slider of the progress and effort popovers: its value follows the mouse and the keys for
// display only, and `applied` says when the user let go of it (the left mouse button released,
// or Return pressed), which is when the value is written to the items. A click on the groove
// moves the handle there at once.
class PopoverSlider : public QSlider
{
    Q_OBJECT
public:
    explicit PopoverSlider(QWidget* parent = nullptr);

Q_SIGNALS:
    void applied(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
