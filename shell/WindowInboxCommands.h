#pragma once

#include "ui/main/InboxCommands.h"

class MainWindowController;

// The inbox commands once the main window is there: new inbox items are made in the store and sent
// at once (as before the window), the window's item filter is the one cleared and its inbox view the
// one shown. Capturing a screen area or picking files for the inbox is handed to the window's inbox
// view, shown or not.
class WindowInboxCommands : public InboxCommands
{
public:
    WindowInboxCommands(MainWindowController& window, InboxCommands& store);

    TODOItem* addInboxItemWithTitle(const QString& title, const QString& icon = {}, const QString& url = {},
                                    const QString& notes = {}) override;
    void resetItemFilter() override;
    bool isShowingInbox() const override;
    void showInbox() override;
    void addScreenshotToInbox() override;
    void addFilesToInbox() override;

private:
    MainWindowController& m_window;
    InboxCommands& m_store;
};
