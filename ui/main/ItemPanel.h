#pragma once

#include <QObject>

class ArrayController;
class QMenu;
class QUrl;
class QWidget;
class TODOItem;

// The detail panel's item editor. It edits the selected items of the list it represents (a
// quadrant's, the inbox's or the master list's); the window points it at the active list.
class ItemPanel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QWidget* widget() = 0;
    // None: no list is active and the panel shows nothing.
    virtual void setRepresentedController(ArrayController* controller) = 0;
    // Opens the menu of every collaborator at `anchor`, to assign the selected items.
    virtual void showMenuWithAllCollaborators(QWidget* anchor) { Q_UNUSED(anchor); }
    // Fills a list's context menu with the assignment entries for `item` (none: no single item),
    // whose choices the panel carries out on the selected items.
    virtual void buildMenuForDelegatingItem(QMenu* menu, TODOItem* item)
    {
        Q_UNUSED(menu);
        Q_UNUSED(item);
    }
    // Opens the icon picker for the selected items at `anchor`.
    virtual void showImagesWindow(QWidget* anchor) { Q_UNUSED(anchor); }
    // Opens what the item's link points to, as the item link policy allows.
    virtual void openResourceURLForItem(TODOItem& item) { Q_UNUSED(item); }
    // Opens the shown item's change history on the sync server.
    virtual void showItemHistory() {}
    // Puts the keyboard focus into the comment input of the shown item's conversation.
    virtual void gotoCommentInput() {}
    // Uploads to the shown item through its files panel, which asks what uploads ask (overwrite,
    // "Upload file?") and reports their errors: files the user chooses, one given file, or a
    // screen capture.
    virtual void uploadFile() {}
    virtual void uploadFileURL(const QUrl& file) { Q_UNUSED(file); }
    virtual void uploadScreenshot() {}
    // Prints the shown item's conversation.
    virtual void printConversation() {}
};
