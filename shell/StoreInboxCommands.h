#pragma once

#include "ui/main/InboxCommands.h"

class MyDocument;
class QXRestManager;

// The inbox commands while the main window has no inbox view of its own: new inbox items are made
// in the store as one undo step, as the window's item adder makes them, and sent at once. There is no inbox view to show, no item filter to clear and
// nothing to capture or pick files into yet.
class StoreInboxCommands : public InboxCommands
{
public:
    StoreInboxCommands(MyDocument& document, QXRestManager& rest);

    TODOItem* addInboxItemWithTitle(const QString& title, const QString& icon = {}, const QString& url = {},
                                    const QString& notes = {}) override;
    void resetItemFilter() override {}
    bool isShowingInbox() const override { return false; }
    void showInbox() override {}
    void addScreenshotToInbox() override {}
    void addFilesToInbox() override {}

private:
    MyDocument& m_document;
    QXRestManager& m_rest;
};
