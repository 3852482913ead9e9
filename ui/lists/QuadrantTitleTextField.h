#pragma once

#include <QLineEdit>

// The title field above a quadrant's table. Taking the keyboard focus makes its quadrant the active
// one (a click on a quadrant's title activates it); Escape gives the edit up.
class QuadrantTitleTextField : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

Q_SIGNALS:
    void becameFirstResponder();
    void cancelled();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
