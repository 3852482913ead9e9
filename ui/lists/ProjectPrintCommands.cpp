/*
 * Adds the print entries to the file menu and sends each print request to the printer of the view
 * in use. Both print entries meet in printShownView, which tries the feed, the quadrants, the two
 * lists and last the shown page, and stops at the first that applies. The lists are printed from
 * their controllers' rows, so the paper follows the order on screen.
 */
#include "ui/lists/ProjectPrintCommands.h"

#include "exchange/PrintCommands.h"
#include "exchange/PrintDialogController.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/MenuCommand.h"
#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/WindowExchangeHost.h"
#include "ui/main/CentreView.h"
#include "ui/main/FeedPanel.h"
#include "ui/main/MainWindowController.h"

#include <QApplication>
#include <QMenu>

ProjectPrintCommands::ProjectPrintCommands(MainWindowController& window, WindowExchangeHost& host, QObject* parent)
    : QObject(parent), m_window(window), m_host(host)
{
}

void ProjectPrintCommands::addToFileMenu(QMenu* fileMenu)
{
    const QString ellipsis = QStringLiteral("…");
    fileMenu->addSeparator();
    addMenuCommand(fileMenu, QStringLiteral("Print") + ellipsis, QStringLiteral("printAction"), this,
                   &ProjectPrintCommands::printDocument, QKeySequence::Print);
    addMenuCommand(fileMenu, QStringLiteral("Print Selected Items") + ellipsis, QStringLiteral("printItemsAction"), this,
                   &ProjectPrintCommands::printDocumentItems);
    addMenuCommand(fileMenu, QStringLiteral("Print Options") + ellipsis, QStringLiteral("printOptionsAction"), this,
                   &ProjectPrintCommands::showPrintDialogController);
}

void ProjectPrintCommands::printDocument()
{
    printShownView(false);
}

void ProjectPrintCommands::printDocumentItems()
{
    printShownView(true);
}

// The feed is printed while the keyboard is in its panel; otherwise what the centre shows: the
// quadrants, the master list's rows, the inbox's items, or the reports or a calendar; the Gantt chart
// and the analytics print nothing.
void ProjectPrintCommands::printShownView(bool selectionOnly)
{
    QWidget* feed = m_window.feedPanel().widget();
    // With no focused widget the ancestor test is false, so the centre is printed. The feed prints
    // alike for both commands, as selectionOnly isn't passed on.
    if (feed && feed->isVisible() && feed->isAncestorOf(QApplication::focusWidget())) {
        m_window.feedPanel().print();
        return;
    }
    PrintCommands print(m_host, m_host.printHost(), *m_window.services().defaults);
    if (m_window.isShowingQuadrants()) {
        selectionOnly ? print.printItems() : print.printProject();
        return;
    }
    // GlobalGantt stands here for "neither list": it makes the list pointer null below, which
    // leads to printing the shown page.
    const CentreSlot listSlot = m_window.isShowingMasterList() ? CentreSlot::MasterList
                                : m_window.isShowingInbox()    ? CentreSlot::Inbox
                                                               : CentreSlot::GlobalGantt;
    CentreView* list = listSlot == CentreSlot::GlobalGantt ? nullptr : m_window.centreView(listSlot);
    // Also taken by a list view that has no items controller, since there are no rows to read
    // then. Here too selectionOnly has no effect.
    if (!list || !list->itemsController()) {
        m_window.printShownPage();
        return;
    }
    const ArrayController& rows = *list->itemsController();
    // With nothing selected this is empty, and the empty list is still passed to the print call.
    const QList<ManagedObject*> printed = selectionOnly ? rows.selectedObjects() : rows.arrangedObjects();
    if (listSlot == CentreSlot::MasterList) {
        QList<PrintData::MasterListRow> masterRows;
        for (ManagedObject* row : printed) {
            // Each printed row has one pointer set, project or item, and the other null. The test
            // for a project row comes first because the static cast relies on it; a row that is
            // neither is left out.
            if (MasterListDataSource::isProjectRow(row))
                masterRows.append({static_cast<TODOList*>(row), nullptr});
            else if (auto* item = dynamic_cast<TODOItem*>(row))
                masterRows.append({nullptr, item});
        }
        // A selection is never grouped, whatever the setting says.
        const bool grouped = !selectionOnly && m_window.services().defaults->boolValue(MasterListDataSource::kMasterGroupByProject);
        print.printMasterList(masterRows, grouped);
        return;
    }
    QList<TODOItem*> items;
    for (ManagedObject* row : printed)
        if (auto* item = dynamic_cast<TODOItem*>(row))
            items.append(item);
    print.printInbox(items);
}

void ProjectPrintCommands::showPrintDialogController()
{
    PrintDialogController* options = m_window.getPrintDialogController();
    // Set before opening, since Qt applies a new modality to a visible window only after it is
    // hidden and shown again.
    options->setWindowModality(Qt::WindowModal);
    options->open();
}
