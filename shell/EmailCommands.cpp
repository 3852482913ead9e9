#include "shell/EmailCommands.h"

#include "exchange/EmailExport.h"
#include "platform/widgets/AlertPresenter.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/MasterListViewController.h"
#include "ui/main/MainWindowController.h"

#include <QMenu>
#include <QMenuBar>

EmailCommands::EmailCommands(MainWindowController& window, EmailHandOver& handOver)
    : QObject(&window), m_window(window), m_handOver(&handOver), m_projectView(window)
{
}

void EmailCommands::addToMenu()
{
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
        EmailExport exporter(m_projectView, *this, *m_handOver);
        all ? exporter.emailCurrentList() : exporter.emailSelectedItems();
    } else if (m_window.isShowingMasterList()) {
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
    EmailExport exporter(m_projectView, *this, *m_handOver);
    exporter.emailItems(items, title);
}

void EmailCommands::setStatusBarMessage(const QString& message)
{
    m_window.setStatusBarMessage(message);
}

int EmailCommands::runAlert(const Utils::Alert& alert)
{
    Alert shown;
    shown.style = alert.style == Utils::Alert::Style::Warning ? Alert::Style::Warning : Alert::Style::Informational;
    shown.message = alert.messageText;
    shown.informativeText = alert.informativeText;
    shown.buttons = alert.buttons;
    return m_window.services().alerts->runModal(shown);
}

QString EmailCommands::chooseSaveLocation(const SavePanel&)
{
    return QString(); // the e-mails save nothing
}
