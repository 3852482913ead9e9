#pragma once

#include "platform/widgets/AlertPresenter.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QPushButton;

// The window of one alert: an icon by its style, the message in bold, the informative text, the
// accessory field when there is one, and the buttons with the first (the default) on the right.
// It ends with the code of the button pressed (1000, 1001, ...). Escape and the window's close
// button answer only a button titled "Cancel", or the one button of a single-button alert: a
// question such as "delete these items?" is never answered by a stray key.
class AlertDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AlertDialog(const Alert& alert, QWidget* parent = nullptr);

    AlertAnswer answer() const;
    // The button of a position (0 for the first), or nothing.
    QPushButton* button(int position) const { return m_buttons.value(position); }
    QLineEdit* accessoryField() const { return m_accessoryField; }

Q_SIGNALS:
    // A button (or the key for one) was pressed; the answer is ready. Not sent when the dialog
    // goes away unanswered, with its window for example.
    void answered();

public Q_SLOTS:
    void done(int code) override;
    void reject() override;

private:
    QList<QPushButton*> m_buttons;
    QLineEdit* m_accessoryField = nullptr;
    int m_escapeCode = 0; // 0: Escape answers nothing
};
