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

    // Closes with 1 from the close button, 0 when dismissed. Ends any editing in the window first, so that a value being typed is kept.
    void closeWithCode(int code);
};
