#pragma once

#include <QString>

class TODOItem;

// The main window's inbox commands that reach it from outside the window: the status area's
// quick-add popover and text or a file handed to the program for the inbox.
class InboxCommands
{
public:
    virtual ~InboxCommands() = default;

    // Trims white space and line breaks from both ends of the title; for an empty title nothing is
    // made and none is returned. Otherwise makes the inbox item with the notes, the icon name and
    // the link (each may be empty) and sends it to the server at once.
    virtual TODOItem* addInboxItemWithTitle(const QString& title, const QString& icon = {}, const QString& url = {},
                                            const QString& notes = {}) = 0;
    // Clears every item filter, so that a new item is not hidden.
    virtual void resetItemFilter() = 0;
    virtual bool isShowingInbox() const = 0;
    virtual void showInbox() = 0;
    // Let the user pick a screen area, or files, that become inbox items (only while the window
    // holds its inbox view).
    virtual void addScreenshotToInbox() = 0;
    virtual void addFilesToInbox() = 0;
};
