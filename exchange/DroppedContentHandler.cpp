/*
 * Routes a drop to the code that makes its item. handleDrop has DroppedContentRecognizer name the
 * kind, calls the matching handler and reports whether an item came back. A web page takes a
 * longer path: its title is fetched first and the item is delivered through a callback, built from
 * a snapshot of the drag and a weak reference to the target, since both may be gone by then.
 */
#include "exchange/DroppedContentHandler.h"

#include "exchange/DropItemFactory.h"
#include "exchange/FileDropHandler.h"
#include "exchange/MailDropHandler.h"
#include "exchange/TaskDropHandler.h"
#include "exchange/WebPageTitleFetcher.h"

#include <QMimeData>
#include <QUrl>

// The three helpers are held by reference and must outlive this object.
DroppedContentHandler::DroppedContentHandler(FileDropHandler& files, MailDropHandler& mail,
                                             WebPageTitleFetcher& pages, QObject* parent)
    : QObject(parent)
    , m_files(files)
    , m_mail(mail)
    , m_pages(pages)
{
}

DropOutcome DroppedContentHandler::handleDrop(const QMimeData& drop, const std::shared_ptr<DropTarget>& target,
                                              DropTargetKind where, const QStringList& promisedFiles,
                                              std::function<void(const DroppedItemPtr&)> madeLater)
{
    DropOutcome outcome;
    outcome.kind = DroppedContentRecognizer::recognize(drop, where);
    DropTarget* const targetPtr = target.get();
    switch (outcome.kind) {
    case DropKind::Colour:
        outcome.accepted = true;
        return outcome;
    // Returned as not accepted and without an item; the caller has to look at the kind to carry
    // out the move or copy.
    case DropKind::TodoItem:
        return outcome;
    case DropKind::MailMessage:
        outcome.item = m_mail.handleEmail(drop, targetPtr);
        break;
    case DropKind::OtherMailMessage:
        outcome.item = m_mail.handleOutlookEmail(drop, targetPtr, promisedFiles);
        break;
    case DropKind::EmailAddress:
        // A bare address makes an inbox item only; a quadrant refuses it.
        if (where == DropTargetKind::Inbox)
            outcome.item = DropItemFactory::handleEmailAddress(drop, targetPtr);
        break;
    case DropKind::RichEmailAddress:
        outcome.item = DropItemFactory::handleRichEmailAddress(drop, targetPtr);
        break;
    case DropKind::NoteLink:
        outcome.item = DropItemFactory::handleEvernote(drop, targetPtr);
        break;
    case DropKind::Tasks:
        outcome.item = TaskDropHandler::handleOmniFocus(drop, targetPtr);
        break;
    case DropKind::File:
        outcome.item = m_files.handleFile(drop, targetPtr);
        break;
    case DropKind::WebPage:
        if (!target)
            return outcome;
        // handleWWW calls its callback unconditionally, and calling an empty std::function throws,
        // so a missing one is replaced by a function that does nothing.
        handleWWW(drop, target, madeLater ? std::move(madeLater) : [](const DroppedItemPtr&) {});
        outcome.accepted = true;
        return outcome;
    case DropKind::Other:
        outcome.item = DropItemFactory::handleOther(drop, targetPtr);
        break;
    }
    // A null item means that the handler or the target refused, for example the inbox given a
    // blank title.
    outcome.accepted = outcome.item != nullptr;
    return outcome;
}

// Calls made once the title step ends, with null if the target has gone or refuses. Without a URL
// this happens before the method returns, so callers must be ready for an immediate callback.
void DroppedContentHandler::handleWWW(const QMimeData& drop, const std::weak_ptr<DropTarget>& target,
                                      std::function<void(const DroppedItemPtr&)> made)
{
    const DropSnapshot snapshot = DropSnapshot::of(drop);
    auto finish = [snapshot, target, made = std::move(made)](const std::optional<QString>& title) {
        // Holding the shared pointer keeps the target alive while it makes the item. If it has
        // expired, handleLink gets null and makes nothing.
        const std::shared_ptr<DropTarget> liveTarget = target.lock();
        made(DropItemFactory::handleLink(snapshot, liveTarget.get(), title, DropIcons::kWorld, std::nullopt,
                                         std::nullopt));
    };
    if (!snapshot.url) {
        finish(std::nullopt);
        return;
    }
    m_pages.fetchTitle(QUrl(*snapshot.url), std::move(finish));
}
