#pragma once

#include "exchange/PrintData.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class PrintHost;
class ProjectViewSource;
class TODOItem;
class UserDefaults;
class WebViewForPrinting;

// The print commands of the main window, the master list and the inbox: each builds its print
// dictionary with the current print options and hands it to a WebViewForPrinting.
class PrintCommands
{
public:
    PrintCommands(const ProjectViewSource& view, PrintHost& host, const UserDefaults& defaults);
    PrintCommands(const ProjectViewSource& view, PrintHost& host);

    // The selected project: mode 0 its selected items, 1 its active quadrant, 2 all four quadrants.
    // Nothing happens (no print is returned) without a selected project.
    WebViewForPrinting* printWithOptions(int mode);
    WebViewForPrinting* printProject() { return printWithOptions(PrintData::WholeProject); }
    WebViewForPrinting* printActiveQuadrant() { return printWithOptions(PrintData::ActiveQuadrant); }
    WebViewForPrinting* printItems() { return printWithOptions(PrintData::SelectedItems); }

    // The master list's rows: all of them grouped as the list shows them, or the selected rows.
    // The grey overlay covers the window until the printout is ready.
    WebViewForPrinting* printMasterList(const QList<PrintData::MasterListRow>& rows, bool groupByProject);
    WebViewForPrinting* printInbox(const QList<TODOItem*>& items);

private:
    // The started print (it deletes itself when done), or nothing when it could not start.
    WebViewForPrinting* startPrint(const QVariantMap& dictionary, const QString& title);

    const ProjectViewSource& m_view;
    PrintHost& m_host;
    const UserDefaults& m_defaults;
};
