#pragma once

#include <QLabel>

// A text that never takes the mouse: clicks, drags and hovering go to the views beneath it (a
// placeholder drawn over a list, a caption over a control).
class NoInteractionTextField : public QLabel
{
    Q_OBJECT
public:
    explicit NoInteractionTextField(QWidget* parent = nullptr);
};
