// Edit marking, undo and re-sorting after changes.
#include "ui/main/MainWindowController.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/ScheduledTimer.h"
#include "platform/UndoManager.h"
#include "platform/widgets/ArrayController.h"
#include "sync/ContextEditMarking.h"
#include "sync/QXRestManager.h"
#include "ui/main/CentreView.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/QuadrantsView.h"
#include "ui/main/UndoTarget.h"

#include <QApplication>

#include <utility>

void MainWindowController::enableUndoRegistration()
{
    ObjectContext* context = managedObjectContext();
    if (!context)
        return;
    if (!m_editMarking) {
        // From here on the merge bracket switches marking through the window; the REST client's
        // own stand-in goes.
        m_editMarking = new ContextEditMarking(context, m_services.rest, this);
        m_services.rest->setUndoRegistrationSwitch(this);
        connect(context, &ObjectContext::objectsDidChange, this, &MainWindowController::rearrangeIfNeeded);
        // Counting walks every open item: at most once a second however busy the store is.
        connect(context, &ObjectContext::objectsDidChange, this, [this] {
            if (!m_projectCountsTimer->isActive())
                m_projectCountsTimer->start(std::chrono::seconds(1));
        });
        // What the program wrote while it started (the account record, the sync dates) is no edit
        // of the user's to undo.
        context->processPendingChanges();
        context->undoManager()->removeAllActions();
    }
    m_editMarking->enableUndoRegistration();
}

void MainWindowController::disableUndoRegistration()
{
    if (m_editMarking)
        m_editMarking->disableUndoRegistration();
}

bool MainWindowController::isMarkingEdits() const
{
    return m_editMarking && m_editMarking->isMarking();
}

void MainWindowController::undo()
{
    // The window's focus widget is the one that had the keys before the menu opened.
    if (UndoTarget(focusWidget()).run(UndoTarget::Command::Undo))
        return;
    ObjectContext* context = managedObjectContext();
    if (!context || !context->undoManager()->canUndo() || !isMarkingEdits())
        return;
    // The step's changes reach the edit marking like any user edit, and are sent.
    context->processPendingChanges();
    context->undoManager()->undo();
    context->processPendingChanges();
}

void MainWindowController::redo()
{
    if (UndoTarget(focusWidget()).run(UndoTarget::Command::Redo))
        return;
    ObjectContext* context = managedObjectContext();
    if (!context || !context->undoManager()->canRedo() || !isMarkingEdits())
        return;
    context->processPendingChanges();
    context->undoManager()->redo();
    context->processPendingChanges();
}

void MainWindowController::rearrangeIfNeeded(const ObjectChanges& changes)
{
    // Only user edits re-sort at once; merges re-sort when their loop reports. While something is
    // being edited nothing moves under the user's hands.
    if (!isMarkingEdits())
        return;
    bool projects = false;
    bool items = false;
    for (const QSet<ManagedObject*>* set : {&changes.inserted, &changes.updated, &changes.deleted})
        for (ManagedObject* object : *set) {
            if (object->isDeleted())
                continue;
            const QString& entity = object->entity().name();
            if (!projects && entity == TODOList::entityName())
                projects = static_cast<TODOList*>(object)->needToRearrange();
            else if (!items && entity == TODOItem::entityName())
                items = static_cast<TODOItem*>(object)->needToRearrange();
        }
    if (projects)
        projectUpdaterLooped();
    if (items)
        itemUpdaterLooped();
}

void MainWindowController::projectUpdaterLooped()
{
    if (m_services.rest->hasObjectsBeingEditing())
        m_projectListsBehind = true;
    else
        rearrangeProjectControllers();
}

void MainWindowController::itemUpdaterLooped()
{
    if (m_services.rest->hasObjectsBeingEditing())
        m_itemListsBehind = true;
    else
        rearrangeItemControllers();
}

void MainWindowController::catchUpAfterEditing()
{
    // Another hold may have begun since the release was told.
    if (m_services.rest->hasObjectsBeingEditing())
        return;
    if (std::exchange(m_projectListsBehind, false))
        rearrangeProjectControllers();
    if (std::exchange(m_itemListsBehind, false))
        rearrangeItemControllers();
}

void MainWindowController::rearrangeProjectControllers()
{
    m_projectListsBehind = false;
    m_projectList->rearrange();
}

void MainWindowController::rearrangeItemControllers()
{
    // A change (from another device, say) that moves the shown item to another quadrant takes its
    // selection along: the quadrant it goes to is arranged first and shows it before the one it
    // leaves drops it, so the item panel, the title being typed and the keyboard focus stay with it.
    m_itemListsBehind = false;
    TODOItem* shown = isShowingQuadrants() ? shownItem() : nullptr;
    const int from = m_activeQuadrant;
    const int to = shown ? shown->quadrant() : from;
    ArrayController* target = to != from ? controllerForQuadrant(to) : nullptr;
    if (target && shown->list() == getSelectedProject()) {
        target->rearrangeObjects();
        if (const int row = target->indexOf(shown); row >= 0) {
            ArrayController* source = controllerForQuadrant(from);
            QWidget* focus = QApplication::focusWidget();
            QWidget* tables = m_quadrants->widget();
            const bool focusInTables = focus && tables && (focus == tables || tables->isAncestorOf(focus));
            target->setSelectionIndexes({row});
            m_activeQuadrant = to;
            representController(target);
            if (source)
                source->clearSelection();
            m_quadrants->scrollRowToVisible(to, row);
            if (focusInTables)
                m_quadrants->focusQuadrant(to);
            updateAddMenus();
        }
    }
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        if (ArrayController* controller = controllerForQuadrant(quadrant))
            controller->rearrangeObjects();
    m_inboxArrayController->rearrangeObjects();
    for (CentreSlot slot : {CentreSlot::Inbox, CentreSlot::MasterList})
        if (CentreView* view = madeCentreView(slot); view && view->itemsController())
            view->itemsController()->rearrangeObjects();
}

void MainWindowController::rearrangeAllControllers()
{
    rearrangeItemControllers();
    rearrangeProjectControllers();
}
