#include "sync/ContextEditMarking.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UndoManager.h"
#include "sync/QXRemindersManager.h"
#include "sync/QXRestManager.h"

ContextEditMarking::ContextEditMarking(ObjectContext* context, QXRestManager* restManager, QObject* parent)
    : QObject(parent), m_context(context), m_restManager(restManager)
{
    // A store opened read-only has no undo manager and keeps no edits to send.
    if (undoManager())
        m_connection = connect(m_context, &ObjectContext::objectsDidChange, this, &ContextEditMarking::markChanges);
}

ContextEditMarking::~ContextEditMarking()
{
    // What this switch holds off of the context's registration is given back.
    if (UndoManager* undo = undoManager(); undo && m_switchedOff)
        undo->enableUndoRegistration();
}

UndoManager* ContextEditMarking::undoManager() const
{
    return m_context ? m_context->undoManager() : nullptr;
}

// On and off are this switch's own, not read from the undo manager: others switch registration off
// for a moment too (signing in, a visit, the last touches of a save), and a merge that begins then
// must still stop the marking, and its end must neither add a second marking nor switch back on
// what the other still holds off.
void ContextEditMarking::disableUndoRegistration()
{
    UndoManager* undo = undoManager();
    if (!undo || m_switchedOff)
        return;
    // Switched off by an observer of a change notice: the notice may not have reached the marking
    // yet and would pass it by. Marking twice does no harm: marked objects keep their mark.
    if (const ObjectChanges* delivering = m_context->changesBeingDelivered())
        markChanges(*delivering);
    disconnect(m_connection);
    m_connection = {};
    m_switchedOff = true;
    undo->disableUndoRegistration();
}

void ContextEditMarking::enableUndoRegistration()
{
    UndoManager* undo = undoManager();
    if (!undo || !m_switchedOff)
        return;
    m_switchedOff = false;
    m_connection = connect(m_context, &ObjectContext::objectsDidChange, this, &ContextEditMarking::markChanges);
    undo->enableUndoRegistration();
}

void ContextEditMarking::markChanges(const ObjectChanges& changes)
{
    // The reminder uploader comes into being with the first user edit.
    m_restManager->remindersManager().objectContextDidChanged(changes);
    QList<ManagedObject*> candidates;
    for (const QSet<ManagedObject*>* set : {&changes.inserted, &changes.updated})
        for (ManagedObject* object : *set) {
            const QString& entity = object->entity().name();
            if (entity == TODOItem::entityName() || entity == TODOList::entityName())
                candidates.append(object);
        }
    if (candidates.isEmpty())
        return;
    // The marks are bookkeeping, not edits: undo passes over them, and an undone edit is sent too.
    UndoManager* undo = undoManager();
    if (undo)
        undo->disableUndoRegistration();
    m_restManager->markAsEditedIfNeeded(candidates);
    if (undo)
        undo->enableUndoRegistration();
    // An object marked before (and not sent yet) asks for a send as well.
    bool sendProjects = false;
    bool sendItems = false;
    for (const ManagedObject* object : std::as_const(candidates)) {
        if (object->isDeleted() || object->value(QStringLiteral("edited_since")).toLongLong() == 0)
            continue;
        (object->entity().name() == TODOList::entityName() ? sendProjects : sendItems) = true;
    }
    Scheduler& scheduler = m_restManager->scheduler();
    if (sendProjects)
        scheduler.callAfter(std::chrono::milliseconds(kSendDelayMs), this,
                            [this] { m_restManager->fireSendModifiedProjects(); });
    if (sendItems)
        scheduler.callAfter(std::chrono::milliseconds(kSendDelayMs), this, [this] { m_restManager->fireSendModifiedItems(); });
}
