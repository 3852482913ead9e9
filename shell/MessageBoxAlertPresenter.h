#pragma once

#include "shell/AlertPresenter.h"

// Alerts shown as application-modal message boxes.
class MessageBoxAlertPresenter : public AlertPresenter
{
public:
    int runModal(const Alert& alert) override;
};
