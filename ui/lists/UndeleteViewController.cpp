/*
 * Lists the trashed and deleted items of the selected project, then restores the marked ones or
 * clears the whole list. Loading fills m_items in the same order as the names shown, so a
 * checklist row is also an index into m_items. Clearing an item the server knows is asynchronous:
 * clearItem sends it, m_clearing hides it meanwhile, and the reply reaches clearEnded through the
 * event loop. A ClearRun shared by the callbacks of one click counts the open clears and gathers
 * the refused names for one alert.
 */
#include "ui/lists/UndeleteViewController.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/AlertPresenter.h"
#include "sync/QXRestManager.h"
#include "ui/lists/RestoreChecklistModel.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

UndeleteViewController::UndeleteViewController(Services services, QWidget* parent)
    : RestoreSheet(QStringLiteral("undeleteItems"), QStringLiteral("Deleted items"), parent),
      m_services(std::move(services))
{
}

void UndeleteViewController::loadUndeleteCandidates()
{
    m_items.clear();
    TODOList* project = m_services.selectedProject ? m_services.selectedProject() : nullptr;
    QList<TODOItem*> candidates;
    if (project) {
        for (TODOItem* item : project->contains())
            if ((item->state() == 2 || item->state() == 3) && !m_clearing.contains(item))
                candidates.append(item);
        // Names compare by character code, so capitals come before small letters: "Zoo" stands
        // before "apple".
        std::sort(candidates.begin(), candidates.end(),
                  [](const TODOItem* a, const TODOItem* b) { return a->name() < b->name(); });
    }
    QStringList names;
    for (TODOItem* item : std::as_const(candidates)) {
        m_items.append(item);
        names.append(item->name());
    }
    qInfo().noquote() << QStringLiteral("%1 items table view").arg(m_items.size());
    if (project)
        showCandidates(names);
    else
        forgetCandidates();
}

// Handles whose item is gone or deleted are dropped, so positions in this list need not match the
// checklist rows; undeleteAndClose indexes m_items instead.
QList<TODOItem*> UndeleteViewController::items() const
{
    QList<TODOItem*> items;
    for (const ObjectHandle<TODOItem>& handle : m_items)
        if (TODOItem* item = handle.get(); item && !item->isDeleted())
            items.append(item);
    return items;
}

void UndeleteViewController::clearUndeleteCandidates()
{
    m_items.clear();
    forgetCandidates();
}

// Restoring a whole project passes the item's own state to keep it; 0 makes the item active again.
void UndeleteViewController::undeleteItem(TODOItem* item, int state)
{
    item->resetIDs();
    item->setState(state);
}

void UndeleteViewController::undeleteAndClose()
{
    for (int row : checklist()->markedRows())
        if (TODOItem* item = row < m_items.size() ? m_items.at(row).get() : nullptr; item && !item->isDeleted())
            undeleteItem(item, 0);
    closeSheet();
}

void UndeleteViewController::clearAll()
{
    const auto run = std::make_shared<ClearRun>();
    for (TODOItem* item : items())
        clearItem(item, run);
    loadUndeleteCandidates();
    // Gives back the click's own count. Two sent items raise open from 1 to 3; this call leaves 2,
    // and the second reply brings it to 0, which lets the alert show.
    clearRunEnded(run);
}

void UndeleteViewController::clearItem(TODOItem* item, const std::shared_ptr<ClearRun>& run)
{
    if (!item->isValidUniID() || !m_services.rest) {
        // Nobody else has it: it goes now, and is never sent.
        clearEnded(item, true);
        return;
    }
    // The reply may arrive after the item is gone, so a handle is kept and the name is copied now
    // for the alert.
    const ObjectHandle<TODOItem> cleared(item);
    const QString name = item->name();
    m_clearing.insert(cleared);
    ++run->open;
    // Either end is taken once the send has dealt with its reply.
    const auto ended = [self = QPointer<UndeleteViewController>(this), cleared, run, name](bool onServer) {
        if (!self)
            return;
        // Queued, so the list is reloaded and the alert shown after the send's callback has
        // returned; Qt drops the call if the controller is destroyed first.
        QMetaObject::invokeMethod(
            self.data(),
            [self, cleared, run, name, onServer] {
                if (!onServer)
                    run->refused.append(name);
                self->clearEnded(cleared, onServer);
                self->clearRunEnded(run);
            },
            Qt::QueuedConnection);
    };
    const bool going = m_services.rest->sendItemToServerWhenFree(
        item,
        // The sync engine's send ticks pass deleted items by, so the server hears of this one here.
        [](TODOItem* sent) { sent->setState(3); },
        [ended](TODOItem*) { ended(true); }, [ended](const std::optional<SyncError>&) { ended(false); });
    if (!going) {
        run->refused.append(name);
        clearEnded(cleared, false);
        clearRunEnded(run);
    }
}

void UndeleteViewController::clearEnded(const ObjectHandle<TODOItem>& cleared, bool onServer)
{
    // Unmarked first, so that the reload below lists a refused item again.
    m_clearing.remove(cleared);
    TODOItem* item = cleared.get();
    if (!item || item->isDeleted())
        return;
    if (onServer) {
        // Not an edit to undo or to send: the item is over.
        ObjectContext* context = item->context();
        if (m_services.rest)
            m_services.rest->processPendingChangesDisablingRegistrationWithBlock([context, item] { context->deleteObject(item); });
        else
            context->deleteObject(item);
    }
    if (isVisible())
        loadUndeleteCandidates();
}

void UndeleteViewController::clearRunEnded(const std::shared_ptr<ClearRun>& run)
{
    // The count must go down on every call, so this test stays first; the call that brings it to 0
    // tells the refusals.
    if (--run->open > 0 || run->refused.isEmpty() || !m_services.alerts)
        return;
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.message = QStringLiteral("Items not cleared");
    alert.informativeText = QStringLiteral("The server did not take the clearing of these items, which stay in the "
                                           "list: %1. Please make sure you are online and try again.")
                                .arg(run->refused.join(QStringLiteral(", ")));
    alert.buttons = {QStringLiteral("OK")};
    m_services.alerts->runModal(alert);
}

void UndeleteViewController::closeSheet()
{
    clearUndeleteCandidates();
    done(1);
}
