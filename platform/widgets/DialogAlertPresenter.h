#pragma once

#include "platform/widgets/AlertPresenter.h"

// Alerts in windows of their own (AlertDialog): application-modal, or window-modal as sheets.
class DialogAlertPresenter : public AlertPresenter
{
public:
    using AlertPresenter::AlertPresenter;

protected:
    AlertAnswer present(const Alert& alert) override;
    void presentSheet(const Alert& alert, QWidget* window, std::function<void(const AlertAnswer&)> done) override;
};
