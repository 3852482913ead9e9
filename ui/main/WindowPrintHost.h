#pragma once

#include "exchange/PrintHost.h"

class MainWindowController;

// The main window as a printout sees it, whichever command starts the printout (the window's
// lists or one of its pages): the grey overlay over the window while the printout is prepared, the
// window the print panel opens on, and the store's paper and margins.
class WindowPrintHost : public PrintHost
{
public:
    explicit WindowPrintHost(MainWindowController& window) : m_window(window) {}

    void showGrayOverlay(const QString& message, bool progressIndicator) override;
    void hideGrayOverlay() override;
    QWidget* windowForPrinting() const override;
    QPageLayout printInfo() const override;

private:
    MainWindowController& m_window;
};
