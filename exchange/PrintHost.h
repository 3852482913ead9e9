#pragma once

#include <QPageLayout>
#include <QString>

class QPrinter;
class QWidget;

// What printing asks of the main window: the grey overlay shown while a printout is prepared,
// the window and paper of the print job, and the print panel.
class PrintHost
{
public:
    virtual ~PrintHost() = default;

    virtual void showGrayOverlay(const QString& message, bool progressIndicator) = 0;
    virtual void hideGrayOverlay() = 0; // harmless when no overlay is shown
    virtual QWidget* windowForPrinting() const = 0;
    virtual QPageLayout printInfo() const = 0;

    // Lets the user choose the printer, or a PDF file, for the job; false when cancelled. By
    // default the platform's print dialog with paper size and orientation on the given window.
    virtual bool runPrintPanel(QPrinter& printer, QWidget* window);
};
