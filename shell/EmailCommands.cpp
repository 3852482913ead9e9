/*
 * Routes the two e-mail menu actions to whichever view the window's centre shows. Both actions
 * meet in email(), where a flag picks everything or the selection; lists and the inbox do their
 * own sending, while the total view goes through a short-lived EmailExport.
 */
#include "shell/EmailCommands.h"

#include "exchange/EmailExport.h"
#include "platform/widgets/AlertPresenter.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/MasterListViewController.h"
#include "ui/lists/WindowExchangeHost.h"
#include "ui/main/MainWindowController.h"

#include <QMenu>
#include <QMenuBar>

// The window becomes the QObject parent and so deletes this object. The hand-over is kept as a
// pointer so that setHandOver() can swap it; it must outlive its use here.
EmailCommands::EmailCommands(MainWindowController& window, WindowExchangeHost& host, EmailHandOver& handOver)
    : QObject(&window), m_window(window), m_host(host), m_handOver(&handOver)
{
}

void EmailCommands::addToMenu()
{
    // Found by object name, so a File menu made elsewhere is shared as long as it carries this
    // name.
    auto* menu = m_window.findChild<QMenu*>(QStringLiteral("fileMenu"));
    if (!menu) {
        menu = new QMenu(QStringLiteral("&File"), m_window.menuBar());
        menu->setObjectName(QStringLiteral("fileMenu"));
        m_window.menuBar()->insertMenu(m_window.editMenu()->menuAction(), menu);
    }
    menu->addAction(QStringLiteral("Email"), this, &EmailCommands::emailDocument)->setObjectName(QStringLiteral("emailDocumentAction"));
    menu->addAction(QStringLiteral("Email Selected Items"), this, &EmailCommands::emailDocumentItems)
        ->setObjectName(QStringLiteral("emailDocumentItemsAction"));
}

void EmailCommands::emailDocument()
{
    email(true);
}

void EmailCommands::emailDocumentItems()
{
    email(false);
}

void EmailCommands::email(bool all)
{
    if (m_window.isShowingTotalView()) {
        all ? exporter().emailCurrentList() : exporter().emailSelectedItems();
    } else if (m_window.isShowingMasterList()) {
        // The cast gives null when the slot holds another type, and then nothing is sent.
        if (auto* masterList = qobject_cast<MasterListViewController*>(m_window.centreView(CentreSlot::MasterList)))
            all ? masterList->emailAll() : masterList->emailItems();
    } else if (m_window.isShowingInbox()) {
        if (auto* inbox = qobject_cast<InboxViewController*>(m_window.centreView(CentreSlot::Inbox)))
            all ? inbox->emailAll() : inbox->emailItems();
    } else if (m_window.isShowingReports()) {
        Alert alert;
        alert.message = QStringLiteral("Reports can't be emailed");
        alert.informativeText = QStringLiteral("Select a project from the list on the left side panel.");
        m_window.services().alerts->runModal(alert);
    }
}

void EmailCommands::emailItems(const QList<TODOItem*>& items, const QString& title)
{
    exporter().emailItems(items, title);
}

EmailExport EmailCommands::exporter() const
{
    // Built afresh for each call, so it picks up the current hand-over. The host fills two of its
    // roles.
    return EmailExport(m_host, m_host, *m_handOver, *m_window.services().defaults);
}
