#include "ui/lists/UndeleteViewController.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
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
    for (TODOItem* item : items())
        clearItem(item);
    loadUndeleteCandidates();
}

void UndeleteViewController::clearItem(TODOItem* item)
{
    if (!item->isValidUniID() || !m_services.rest) {
        // Nobody else has it: it goes now, and is never sent.
        clearEnded(item, true);
        return;
    }
    // The sync engine's send ticks pass deleted items by, so the server hears of this one now.
    item->setState(3);
    item->setEdited_since(1);
    const ObjectHandle<TODOItem> cleared(item);
    m_clearing.insert(cleared);
    const QPointer<UndeleteViewController> self(this);
    const bool sent = m_services.rest->sendItemToServer(
        item,
        [self, cleared](TODOItem*) {
            // After the send has dealt with its reply.
            if (self)
                QMetaObject::invokeMethod(
                    self.data(), [self, cleared] { self->clearEnded(cleared, true); }, Qt::QueuedConnection);
        },
        [self, cleared](const std::optional<SyncError>&) {
            if (self)
                self->clearEnded(cleared, false);
        });
    if (!sent)
        clearEnded(cleared, false);
}

void UndeleteViewController::clearEnded(const ObjectHandle<TODOItem>& cleared, bool onServer)
{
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

void UndeleteViewController::closeSheet()
{
    clearUndeleteCandidates();
    done(1);
}
