#pragma once

#include <QObject>

class QLineEdit;

// Tells when the typing in a line edit ends: on Return or Enter, or when the keys go anywhere else
// after its text changed (Tab, a click elsewhere, another window, the window closing). A menu that
// pops up over the field (one of the menu bar, a button's) does not end it: the keys come back to the
// field once the menu closes, as on a desktop. QLineEdit's editingFinished ends it there, and does
// not come again on the real end unless the text changed meanwhile.
class TypingEnd : public QObject
{
    Q_OBJECT
public:
    // Watches `field` for as long as it lives.
    explicit TypingEnd(QLineEdit& field);

Q_SIGNALS:
    void ended();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void end();

    bool m_changed = false; // since the typing last ended
};
