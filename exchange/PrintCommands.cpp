/*
 * Runs the print commands for a project, the master list and the inbox. Each builds a dictionary
 * from its data and the current print options, then passes it with a title to startPrint(), which
 * sets up a new WebViewForPrinting and starts it.
 */
#include "exchange/PrintCommands.h"

#include "exchange/PrintHost.h"
#include "exchange/ProjectViewSource.h"
#include "exchange/WebViewForPrinting.h"
#include "model/TODOList.h"
#include "platform/UserDefaults.h"

PrintCommands::PrintCommands(const ProjectViewSource& view, PrintHost& host, const UserDefaults& defaults)
    : m_view(view), m_host(host), m_defaults(defaults)
{
}

PrintCommands::PrintCommands(const ProjectViewSource& view, PrintHost& host)
    : PrintCommands(view, host, UserDefaults::standardUserDefaults())
{
}

WebViewForPrinting* PrintCommands::printWithOptions(int mode)
{
    const std::optional<QVariantMap> dictionary =
        PrintData::projectDictionary(m_view, mode, PrintOptions::current(m_defaults));
    // Without a dictionary there is nothing to print, and the selected project is not dereferenced
    // for its name.
    if (!dictionary)
        return nullptr;
    return startPrint(*dictionary, m_view.selectedProject()->name());
}

WebViewForPrinting* PrintCommands::printMasterList(const QList<PrintData::MasterListRow>& rows, bool groupByProject)
{
    // The notice is requested before the dictionary is built, so it precedes the work it
    // announces.
    m_host.showGrayOverlay(
        QStringLiteral("Generating the document. This may take a little while... Please be patient."), false);
    return startPrint(PrintData::masterListDictionary(rows, groupByProject, PrintOptions::current(m_defaults)),
                      QStringLiteral("MasterView"));
}

WebViewForPrinting* PrintCommands::printInbox(const QList<TODOItem*>& items)
{
    return startPrint(PrintData::inboxDictionary(items, PrintOptions::current(m_defaults)), QStringLiteral("Inbox"));
}

WebViewForPrinting* PrintCommands::startPrint(const QVariantMap& dictionary, const QString& title)
{
    auto* printing = new WebViewForPrinting;
    printing->setPrintHost(&m_host);
    printing->setPrintInfo(m_host.printInfo());
    printing->setTitle(title);
    printing->setDataDictionary(dictionary);
    // The host, print info, title and data are all set before this call; a false result reaches
    // the caller as null.
    return printing->printDataDictionary() ? printing : nullptr;
}
