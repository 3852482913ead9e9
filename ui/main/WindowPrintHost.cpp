#include "ui/main/WindowPrintHost.h"

#include "model/MyDocument.h"
#include "ui/main/MainWindowController.h"

void WindowPrintHost::showGrayOverlay(const QString& message, bool progressIndicator)
{
    m_window.showGrayOverlayWithCustomMessage(message, progressIndicator);
}

void WindowPrintHost::hideGrayOverlay()
{
    m_window.hideGrayOverlay();
}

QWidget* WindowPrintHost::windowForPrinting() const
{
    return &m_window;
}

// The window is made once its store is open and goes before the store closes: it always has its
// document.
QPageLayout WindowPrintHost::printInfo() const
{
    return m_window.myDocument()->printInfo().layout;
}
