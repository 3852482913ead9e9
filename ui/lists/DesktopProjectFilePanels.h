#pragma once

#include "exchange/ProjectFilePanels.h"

class AlertPresenter;
class QWidget;
struct Alert;

// The desktop's file dialogs for the project commands, the save panel as a sheet of the window,
// and their alerts through the program's alert presenter.
class DesktopProjectFilePanels : public ProjectFilePanels
{
public:
    DesktopProjectFilePanels(QWidget& window, AlertPresenter& alerts) : m_window(window), m_alerts(alerts) {}

    void beginSaveSheet(const SavePanel& panel, std::function<void(std::optional<QUrl>)> completion) override;
    void beginOpenPanel(const OpenPanel& panel, std::function<void(QList<QUrl>)> completion) override;
    void runAlert(const Utils::Alert& alert) override;

    // The alerts of the data exchange and of the model's helpers as the program's alert presenter
    // shows them.
    static Alert alertFrom(const Utils::Alert& alert);

private:
    QWidget& m_window;
    AlertPresenter& m_alerts;
};
