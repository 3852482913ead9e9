#include "ui/main/ItemAdder.h"

#include "model/IndexAdjuster.h"
#include "model/ItemLifecycle.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "sync/QXRestManager.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ItemLists.h"
#include "ui/main/ManualSortingSuggestion.h"

#include <chrono>

namespace {

UndoManager* undoManagerOf(const MyDocument* document)
{
    ObjectContext* context = document ? document->managedObjectContext() : nullptr;
    return context ? context->undoManager() : nullptr;
}

// A title counts when something is left after taking out spaces and tabs; a line break counts.
bool hasTitle(const TODOItem& item)
{
    QString name = item.name();
    name.remove(QLatin1Char(' '));
    name.remove(QLatin1Char('\t'));
    return !name.isEmpty();
}

} // namespace

ItemAdder::ItemAdder(const ItemCommandServices& services, ManualSortingSuggestion& suggestion, QObject* parent)
    : QObject(parent), m_services(services), m_suggestion(suggestion)
{
}

TODOItem* ItemAdder::itemNamed(const QUrl& uri) const
{
    return uri.isEmpty() ? nullptr : TODOItem::findWithObjectID(uri, m_services.document->managedObjectContext());
}

TODOItem* ItemAdder::addingItem() const
{
    return itemNamed(m_addingItem);
}

TODOItem* ItemAdder::addTODOItemToQuadrant(int quadrant)
{
    const TODOList* project = m_services.host->selectedProject();
    if (project && project->lazyFetch())
        return nullptr;
    return addTODOItemToQuadrant(quadrant, true);
}

TODOItem* ItemAdder::addTODOItemToQuadrant(int quadrant, bool quickAdd)
{
    ArrayController* list = m_services.host->controllerForQuadrant(quadrant);
    if (!list)
        return nullptr;
    // The new item must show: a narrowing filter, or a status that hides open items, is cleared.
    const qint64 status = m_services.defaults->integerValue(ItemFilter::kItemFilterState);
    if (m_services.filter->isFiltering() || (status != 0 && status != 1))
        m_services.filter->reset();
    TODOList* project = m_services.host->selectedProject();
    if (!project)
        return nullptr;

    if (quickAdd) {
        releaseAddingItem();
        // The quick add is one step with the title typed into it, so it stays open until then.
        openAddingStep();
    }
    UndoGrouping step(undoManagerOf(m_services.document));
    const bool atTop = m_services.defaults->boolValue(QString::fromLatin1(kAddNewItemsToTopKey));
    const int index = IndexAdjuster::indexForNewItem(ItemLists::arrangedItems(*list), atTop);
    TODOItem* item = ItemLifecycle::makeItem(m_services.document->managedObjectContext(), [&] {
        return m_services.document->newItemForProject(project, QString(), quadrant, index);
    });
    if (quickAdd) {
        m_addingItem = item->objectID();
        // No empty item reaches the server while its title is typed.
        m_services.rest->blockSyncForItem(item);
    }
    const int row = ItemLists::arrange(*list, item);
    // Only a quick add's title is typed: an open row of an item that its caller names would write
    // the empty text it opened with over that name when it closes.
    if (row >= 0 && quickAdd)
        m_services.host->editTitle(quadrant, row);
    else if (row >= 0)
        m_services.host->selectRows(quadrant, {row});
    else if (quickAdd)
        closeAddingStep(false); // no title will be typed into a row that does not show
    m_services.onboardingStepAccomplished(QStringLiteral("400"));
    return item;
}

void ItemAdder::openAddingStep()
{
    if (UndoManager* undo = undoManagerOf(m_services.document)) {
        undo->beginUndoGrouping();
        m_addingStepOpen = true;
    }
}

void ItemAdder::closeAddingStep(bool discard)
{
    if (!m_addingStepOpen)
        return;
    m_addingStepOpen = false;
    if (UndoManager* undo = undoManagerOf(m_services.document))
        discard ? undo->discardUndoGrouping() : undo->endUndoGrouping();
}

void ItemAdder::releaseAddingItem()
{
    if (m_addingItem.isEmpty())
        return;
    if (TODOItem* item = addingItem())
        m_services.rest->unblockSyncForItem(item);
    m_addingItem.clear();
    closeAddingStep(false);
}

int ItemAdder::quadrantOf(const ArrayController* list) const
{
    for (int quadrant = 0; list && quadrant < 4; ++quadrant)
        if (m_services.host->controllerForQuadrant(quadrant) == list)
            return quadrant;
    return -1;
}

void ItemAdder::editingItemDidEnd(ArrayController* list, EditingEnd how)
{
    if (m_addingItem.isEmpty())
        return;
    TODOItem* item = addingItem();
    m_addingItem.clear();
    if (item)
        m_services.rest->unblockSyncForItem(item);

    if (!item || !hasTitle(*item)) {
        // Never sent: it goes without a trace, its undo step with it.
        if (item) {
            item->setState(3);
            if (list)
                list->rearrangeObjects();
            item->context()->deleteObject(item);
        }
        closeAddingStep(true);
        if (TODOItem* previous = itemNamed(m_previouslySelectedItem))
            m_services.host->selectItem(previous);
        m_previouslySelectedItem.clear();
        return;
    }

    m_previouslySelectedItem = item->objectID();
    m_services.rest->sendItemToServer(item);
    closeAddingStep(false);
    const int quadrant = quadrantOf(list);
    if (!list || quadrant < 0 || !m_services.filter->sortModeIsManual()) {
        if (list)
            list->rearrangeObjects();
        m_services.host->selectItem(item);
        m_services.scheduler->callAfter(std::chrono::milliseconds(0), this,
                                        [this] { m_suggestion.suggestManualSortingForQuickAdd(); });
        return;
    }
    if (how == EditingEnd::Return) {
        // After the table has finished with the Return key: the next item in the same quadrant.
        QPointer<ArrayController> target(list);
        m_services.scheduler->callAfter(std::chrono::milliseconds(0), this, [this, target, quadrant] {
            if (target)
                target->rearrangeObjects();
            addTODOItemToQuadrant(quadrant);
        });
    }
}

TODOItem* ItemAdder::addInboxItemWithTitle(const QString& title, const QString& icon, const QString& url,
                                           const QString& notes)
{
    return addInboxItemWithTitle(*m_services.document, *m_services.rest, title, icon, url, notes);
}

TODOItem* ItemAdder::addInboxItemWithTitle(MyDocument& document, QXRestManager& rest, const QString& title,
                                           const QString& icon, const QString& url, const QString& notes)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return nullptr;
    UndoGrouping step(undoManagerOf(&document));
    TODOItem* item = ItemLifecycle::makeItem(document.managedObjectContext(), [&] {
        TODOItem* made = document.newItemForProject(nullptr, trimmed, notes);
        if (!icon.isNull())
            made->setIcon(icon);
        if (!url.isNull())
            made->setMacResourceURL(url);
        return made;
    });
    rest.sendItemToServer(item);
    return item;
}
