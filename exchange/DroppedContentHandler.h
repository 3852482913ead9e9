#pragma once

#include "exchange/DropTarget.h"
#include "exchange/DroppedContentRecognizer.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QMimeData;
class FileDropHandler;
class MailDropHandler;
class WebPageTitleFetcher;

// What became of a drop.
struct DropOutcome
{
    DropKind kind = DropKind::Other;
    // Whether the drop counts as accepted. A colour on a quadrant is accepted without an item; a
    // web page is accepted at once and its item follows when the page's title is known.
    bool accepted = false;
    DroppedItemPtr item;
};

// The one entry for drops onto a quadrant or the inbox: recognises the content and makes the item
// the way its kind asks. The program's own item drags (DropKind::TodoItem) are left to the views,
// which move or copy the items.
class DroppedContentHandler : public QObject
{
    Q_OBJECT
public:
    DroppedContentHandler(FileDropHandler& files, MailDropHandler& mail, WebPageTitleFetcher& pages,
                          QObject* parent = nullptr);

    // `promisedFiles`: names of the message files the target had the drag write into the drop
    // folder. `madeLater` receives a web page's item (or null) once it is made.
    DropOutcome handleDrop(const QMimeData& drop, const std::shared_ptr<DropTarget>& target, DropTargetKind where,
                           const QStringList& promisedFiles = {},
                           std::function<void(const DroppedItemPtr&)> madeLater = {});

    // The page at the dragged URL is fetched first; the item is titled after it, else after the
    // drag's text, else "Dragged item". The target is only asked if it still exists then.
    void handleWWW(const QMimeData& drop, const std::weak_ptr<DropTarget>& target,
                   std::function<void(const DroppedItemPtr&)> made);

private:
    FileDropHandler& m_files;
    MailDropHandler& m_mail;
    WebPageTitleFetcher& m_pages;
};
