#pragma once

#include <QLineEdit>

// A text field that can strike its text through (a completed item's title) and that tells when it
// takes and loses the keyboard focus, so that its owner can hold what is being edited out of merges.
class FTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit FTextField(QWidget* parent = nullptr);

    bool strikethrough() const { return font().strikeOut(); }
    // Takes effect on the text shown at once.
    void setStrikethrough(bool strikethrough);

Q_SIGNALS:
    void tryToGetFocus(bool gotFocus);
    void tryToResignFocus(bool resigned);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
