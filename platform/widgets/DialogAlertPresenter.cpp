/*
 * Shows an alert either by blocking in a nested event loop until the dialog ends, or as a sheet
 * that returns at once and reports through a callback.
 */
#include "platform/widgets/DialogAlertPresenter.h"

#include "platform/widgets/AlertDialog.h"

AlertAnswer DialogAlertPresenter::present(const Alert& alert)
{
    AlertDialog dialog(alert);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
    return dialog.answer();
}

void DialogAlertPresenter::presentSheet(const Alert& alert, QWidget* window,
                                        std::function<void(const AlertAnswer&)> done)
{
    auto* dialog = new AlertDialog(alert, window);
    // The dialog outlives this call, and closing it frees it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &AlertDialog::answered, dialog, [dialog, done = std::move(done)] { done(dialog->answer()); });
    dialog->open();
}
