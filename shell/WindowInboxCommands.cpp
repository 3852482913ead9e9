/*
 * Splits the inbox commands between two receivers: creating an item goes to the store, while
 * filter, display and capture go to the main window. Both are held by reference and must outlive
 * this object.
 */
#include "shell/WindowInboxCommands.h"

#include "ui/main/CentreView.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MainWindowController.h"

WindowInboxCommands::WindowInboxCommands(MainWindowController& window, InboxCommands& store)
    : m_window(window), m_store(store)
{
}

TODOItem* WindowInboxCommands::addInboxItemWithTitle(const QString& title, const QString& icon, const QString& url,
                                                     const QString& notes)
{
    return m_store.addInboxItemWithTitle(title, icon, url, notes);
}

void WindowInboxCommands::resetItemFilter()
{
    m_window.itemFilter().reset();
}

bool WindowInboxCommands::isShowingInbox() const
{
    return m_window.isShowingInbox();
}

void WindowInboxCommands::showInbox()
{
    m_window.showInbox();
}

void WindowInboxCommands::addScreenshotToInbox()
{
    // The inbox view is looked up at each call, and the command does nothing when there is none.
    if (CentreView* inbox = m_window.centreView(CentreSlot::Inbox))
        inbox->captureSelectionFromScreen();
}

void WindowInboxCommands::addFilesToInbox()
{
    if (CentreView* inbox = m_window.centreView(CentreSlot::Inbox))
        inbox->uploadFiles();
}
