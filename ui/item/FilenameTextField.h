#pragma once

#include <QLineEdit>

// The name field of a file tile while the name is being edited: it draws its background only while
// it has the keyboard focus, so the name reads as plain text under the icon otherwise.
class FilenameTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit FilenameTextField(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
