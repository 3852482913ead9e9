#pragma once

#include <QLineEdit>

// A text field that tells when it takes and loses the keyboard focus, so that its owner can hold
// what is being edited out of merges. A completed item's title is struck through by the font its
// owner gives it.
class FTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit FTextField(QWidget* parent = nullptr);

Q_SIGNALS:
    void tryToGetFocus(bool gotFocus);
    void tryToResignFocus(bool resigned);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
