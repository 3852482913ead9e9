#pragma once

#include "platform/Predicate.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class ItemFile;
class PrintHost;
class TODOItem;
class TODOList;

// What the embedded pages ask of the main window: the projects and the item filter it shows, the
// selection, the application's link routing, the desktop's handlers, uploads to the shown item and
// the save panel. The main window implements it and the shell hands it to the page controllers;
// tests hand in a stand-in.
class EmbeddedPageWindow
{
public:
    virtual ~EmbeddedPageWindow() = default;

    // The projects the project list shows, in its order (after its tag, archive and search filters).
    virtual QList<TODOList*> listedProjects() const = 0;
    // What the user's item filter lets through (a null predicate lets everything through).
    virtual Predicate userFilterPredicate() const = 0;

    // Selects the item without changing the filters; false when it cannot be shown now.
    virtual bool selectItem(TODOItem* item) = 0;
    // Select by server id, fetching the object from the server when the store lacks it.
    virtual void selectItemWithServerID(qint64 serverID) = 0;
    virtual void selectProjectWithID(qint64 projectID) = 0;
    // Brings the main window to the front and asks for the user's attention.
    virtual void bringToFront() = 0;

    // A link of the program's own scheme, routed as the application routes links.
    virtual void openProgramLink(const QUrl& url) = 0;
    // A web or mail address, opened with the desktop's handler; false when that failed.
    virtual bool openExternalURL(const QUrl& url) = 0;
    // A file of an item, opened from the file store.
    virtual void openItemFile(ItemFile* file) = 0;

    // Uploads to the shown item: the files editor's file dialog, a screen capture, or this file.
    virtual void uploadFile() = 0;
    virtual void uploadScreenshot() = 0;
    virtual void uploadFileURL(const QUrl& file) = 0;

    // The save panel (one file type, the extension shown, folders can be made): the chosen path,
    // or nothing when the user cancelled.
    virtual std::optional<QString> askSaveFile(const QString& proposedName, const QString& fileType) = 0;
    // The overlay, window and paper of printed pages.
    virtual PrintHost& printHost() = 0;
};
