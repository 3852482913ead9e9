/*
 * Runs the print dialog modally over the given window, titled with the job's document name, and
 * leaves the user's choices in the passed printer.
 */
#include "exchange/PrintHost.h"

#include <QPrintDialog>
#include <QPrinter>

bool PrintHost::runPrintPanel(QPrinter& printer, QWidget* window)
{
    QPrintDialog dialog(&printer, window);
    dialog.setWindowTitle(printer.docName());
    dialog.setOptions(dialog.options() | QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintToFile);
    return dialog.exec() == QDialog::Accepted;
}
