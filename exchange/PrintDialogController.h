#pragma once

#include <QDialog>

class UserDefaults;

// The small print-options window: each control writes its option to the user defaults at once;
// the options take effect at the next print or e-mail. Closing never starts a print.
class PrintDialogController : public QDialog
{
    Q_OBJECT
public:
    explicit PrintDialogController(UserDefaults& defaults, QWidget* parent = nullptr);
    explicit PrintDialogController(QWidget* parent = nullptr);

    void cancel() { closeWithCode(0); }
    void quit() { closeWithCode(1); } // the close button
    // Ends any editing in the window first, so that a value being typed is kept, then closes.
    void closeWithCode(int code);
};
