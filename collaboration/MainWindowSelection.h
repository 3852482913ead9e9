#pragma once

#include <QtGlobal>

class TODOItem;

// What the collaboration layer asks of the main window: show what a clicked notification, an
// entry of the attention-needed window or an accepted invitation is about, offer the help
// project, accept an invitation through the pending-requests panel, and tell which item the item
// panel shows right now.
class MainWindowSelection
{
public:
    virtual ~MainWindowSelection() = default;

    // Selects the item in its project or the inbox and shows it in the item panel; false when it
    // cannot be shown.
    virtual bool selectItem(TODOItem* item) = 0;
    // Selects the item (fetching it from the server when the store lacks it).
    virtual void selectItemWithServerID(qint64 serverID) = 0;
    // Selects the project (fetching it from the server when the store lacks it).
    virtual void selectProjectWithID(qint64 projectID) = 0;
    virtual void showAttentionNeeded() = 0;
    virtual void downloadHelpList() = 0;
    // False while the first-run tour is showing.
    virtual bool shouldDownloadHelpList() const = 0;
    virtual void acceptSharingRequestWithIdentifier(qint64 identifier) = 0;
    // The item the item panel shows, or none.
    virtual TODOItem* shownItem() const = 0;
};
