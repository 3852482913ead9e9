#pragma once

#include <QLabel>

// A text that acts as a button: a click, or Space or Return while it has the focus, triggers it.
class ClickableTextField : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableTextField(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
