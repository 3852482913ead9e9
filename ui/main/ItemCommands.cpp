/*
 * Carries out the commands on existing items: completing, trashing, starring, moving to the top or
 * bottom, and copying links; it also makes an item from pasted text. Most commands take the
 * selection of the active list, ask for confirmation where needed, change the items inside one
 * undo grouping, and then rearrange the list so that its rows follow the changes. The selection is
 * settled after that, since rows may have moved or gone. Star changes go through setStarred, which
 * records its own undo. Delayed work holds its list by a guarded pointer.
 */
#include "ui/main/ItemCommands.h"

#include "model/IndexAdjuster.h"
#include "model/ItemLifecycle.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "model/Utils.h"
#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UndoManager.h"
#include "platform/widgets/ArrayController.h"
#include "ui/main/ItemLists.h"
#include "ui/main/LinkClipboard.h"
#include "ui/main/ManualSortingSuggestion.h"

#include <QPointer>

#include <algorithm>
#include <chrono>

namespace {

// Star changes are tag changes, which only the tag manager sends. It makes them with the undo
// history's own recording off and records a step of its own, which goes through the tag manager
// again when undone, and again when redone.
void setStarred(TODOItem* item, bool starred)
{
    // An undo looks its item up again by URI and may find none.
    if (!item)
        return;
    ObjectContext* context = item->context();
    UndoManager* undo = context->undoManager();
    if (undo)
        undo->disableUndoRegistration();
    TagManager::sharedInstance().updateStarredTag(starred, item);
    if (undo) {
        undo->enableUndoRegistration();
        // Must follow the re-enabling, or the step would not be recorded. Undoing it calls this
        // function with the opposite value, which registers the next step in turn, and that one
        // serves as the redo. The item is kept by URI because the object may be gone by then.
        undo->registerUndo([context, uri = item->objectID(), starred] {
            setStarred(TODOItem::findWithObjectID(uri, context), !starred);
        });
    }
}

} // namespace

// The confirmations are built from the alert presenter, so `services.alerts` must be set.
ItemCommands::ItemCommands(const ItemCommandServices& services, ManualSortingSuggestion& suggestion, QObject* parent)
    : QObject(parent), m_services(services), m_suggestion(suggestion), m_confirmations(*services.alerts)
{
}

QList<TODOItem*> ItemCommands::selectedItems() const
{
    const ArrayController* list = m_services.host->controllerForSelection();
    return list ? ItemLists::selectedItems(*list) : QList<TODOItem*>();
}

void ItemCommands::selectNear(ArrayController& list, int row)
{
    const int count = list.count();
    if (count == 0)
        return;
    // Compared unsigned, as "no row" is larger than any row.
    const int near = int(std::min<unsigned>(unsigned(row), unsigned(count - 1)));
    const auto isItem = [&list](int at) { return ItemLists::itemAt(list, at) != nullptr; };
    // A header row of the master list is never selected: the next item row is, else the one before.
    int at = near;
    // With 5 rows and row 3 wanted, where 3 and 4 are headers, this runs to 5, and the search
    // below then goes back from row 2.
    while (at < count && !isItem(at))
        ++at;
    if (at == count)
        for (at = near - 1; at >= 0 && !isItem(at);)
            --at;
    // `at` is -1 when the list holds nothing but headers.
    if (at >= 0)
        list.setSelectionIndex(at);
    else
        list.clearSelection();
}

void ItemCommands::markTODOItem(TODOItem* item, int percentage)
{
    if (!item)
        return;
    // Inside a caller's grouping this one nests, so marking several items remains one undo step.
    UndoGrouping step(m_services.document->managedObjectContext()->undoManager());
    ItemLifecycle::markWithCompletionPercentage(item, percentage, *m_services.document, m_services.clock->now());
}

void ItemCommands::markClickedItemAsDone(ArrayController* list, int row)
{
    if (!list || row < 0 || row >= list->count())
        return;
    // A header row of the master list is no item and ignores the click.
    auto* item = dynamic_cast<TODOItem*>(list->objectAt(row));
    if (!item)
        return;
    // Announced before the question, so the tutorial step counts even when the user then declines.
    m_services.onboardingStepAccomplished(QStringLiteral("600"));
    if (!m_confirmations.userWantsToMarkAsDoneFromCheckBox(*item))
        return;
    // The check box toggles: an item at 40 percent goes to 100, one at 100 goes back to 0.
    markTODOItem(item, item->completionPercentage() < 100 ? 100 : 0);
    list->rearrangeObjects();
}

// Marks the selection as done as one undo step, then, after a delay, selects the row that has
// taken the place of the first one.
void ItemCommands::markSelectedItemsAsCompleted()
{
    QPointer<ArrayController> list = m_services.host->controllerForSelection();
    // Taken before the items change, because rearranging can alter the selection.
    const int firstSelected = list ? list->selectionIndex() : -1;
    const QList<TODOItem*> items = selectedItems();
    if (m_confirmations.userConfirmsItemsCompleted(items)) {
        {
            UndoGrouping step(m_services.document->managedObjectContext()->undoManager());
            for (TODOItem* item : items)
                markTODOItem(item, 100);
        }
        if (list)
            list->rearrangeObjects();
        // The list may be gone by then. A first row of -1 counts as larger than any row, so
        // selectNear starts from the last row.
        m_services.scheduler->callAfter(std::chrono::milliseconds(kReselectAfterCompletionMs), this,
                                        [list, firstSelected] {
                                            if (list)
                                                selectNear(*list, firstSelected);
                                        });
    }
    Analytics::recordEvent(QStringLiteral("Complete Item"));
}

void ItemCommands::markSelectedItemsAsDeleted()
{
    ArrayController* list = m_services.host->controllerForSelection();
    const int firstSelected = list ? list->selectionIndex() : -1;
    const QList<TODOItem*> items = selectedItems();
    // With nothing selected, the delete command offers to restore deleted items instead.
    if (items.isEmpty()) {
        m_services.host->showUndeleteWindow();
    } else if (m_confirmations.userConfirmsItemsDeletion(items)) {
        {
            UndoGrouping step(m_services.document->managedObjectContext()->undoManager());
            for (TODOItem* item : items)
                ItemLifecycle::markAsTrashed(item);
        }
        list->rearrangeObjects();
        // Project header rows of the master list are never selected this way.
        const int count = list->count();
        // Deleting the last of 6 rows gives min(5, 4), so row 4 is chosen; an emptied list gives
        // -1. Unlike selectNear, a header found here is not skipped, and the selection is left as
        // it is.
        const int row = count > 0 ? int(std::min<unsigned>(unsigned(firstSelected), unsigned(count - 1))) : -1;
        if (row >= 0 && dynamic_cast<TODOItem*>(list->objectAt(row)))
            list->setSelectionIndex(row);
    }
    Analytics::recordEvent(QStringLiteral("Delete Item"));
}

void ItemCommands::toggleStarForSelectedItems()
{
    ArrayController* list = m_services.host->controllerForSelection();
    const QList<TODOItem*> items = selectedItems();
    if (items.isEmpty())
        return;
    {
        UndoGrouping step(m_services.document->managedObjectContext()->undoManager());
        // Each item flips from its own state, so a mixed selection stays mixed, the other way
        // round.
        for (TODOItem* item : items)
            setStarred(item, !item->starred());
    }
    list->rearrangeObjects();
    Analytics::recordEvent(QStringLiteral("Toggle Star"));
}

void ItemCommands::markStarred(const QList<TODOItem*>& items, bool starred)
{
    if (items.isEmpty())
        return;
    // The grouping is opened on the first item's undo manager, while setStarred records on each
    // item's own, so the items should share one context to make a single step.
    UndoGrouping step(items.first()->context()->undoManager());
    for (TODOItem* item : items)
        setStarred(item, starred);
}

// Flips the stars after a short delay; calls made while one is waiting are dropped, so a quick
// double call flips once.
void ItemCommands::flipStarForSelectedItems()
{
    if (m_starFlipPending)
        return;
    m_starFlipPending = true;
    QPointer<ArrayController> list = m_services.host->controllerForSelection();
    m_services.scheduler->callAfter(std::chrono::milliseconds(kStarFlipDelayMs), this, [this, list] {
        // Cleared before the early return below; otherwise a list that has gone would block every
        // later flip.
        m_starFlipPending = false;
        if (!list)
            return;
        // The items selected by then.
        const QList<TODOItem*> items = ItemLists::selectedItems(*list);
        if (!items.isEmpty()) {
            UndoGrouping step(m_services.document->managedObjectContext()->undoManager());
            for (TODOItem* item : items)
                setStarred(item, !item->starred());
        }
        list->rearrangeObjects();
    });
}

void ItemCommands::moveSelectedItemsToFringe(bool toTop)
{
    const int quadrant = m_services.host->activeQuadrant();
    if (quadrant < 0 || quadrant > 3)
        return;
    // True means the suggestion has taken over, and nothing is moved.
    if (m_suggestion.suggestManualSortingForDragging())
        return;
    ArrayController* list = m_services.host->controllerForQuadrant(quadrant);
    if (!list)
        return;
    const QList<TODOItem*> arranged = ItemLists::arrangedItems(*list);
    const QList<TODOItem*> selected = ItemLists::selectedItems(*list);
    if (arranged.isEmpty() || selected.isEmpty())
        return;
    // The items are moved beyond the present first or last row. If that row is itself selected,
    // nothing moves: with A and C selected in A, B, C, moving to the top does nothing.
    TODOItem* reference = toTop ? arranged.first() : arranged.last();
    if (selected.contains(reference))
        return;
    {
        UndoGrouping step(m_services.document->managedObjectContext()->undoManager());
        IndexAdjuster::moveBeyond(selected, reference, toTop, arranged);
    }
    list->rearrangeObjects();
    if (list->count() > 0)
        m_services.host->scrollRowToVisible(list, toTop ? 0 : list->count() - 1);
}

// Makes an item with the text as both its name and its description. Without an active quadrant it
// goes to quadrant 0, and the project is null when none or several are selected.
TODOItem* ItemCommands::createTaskFromPasteboard(const QString& text)
{
    const int active = m_services.host->activeQuadrant();
    const int quadrant = active >= 0 && active <= 3 ? active : 0;
    TODOList* project = m_services.host->selectedProject();
    TODOItem* item = nullptr;
    {
        UndoGrouping step(m_services.document->managedObjectContext()->undoManager());
        item = ItemLifecycle::makeItem(m_services.document->managedObjectContext(), [&] {
            TODOItem* made = m_services.document->newItemForProject(project, quadrant);
            made->setName(text);
            made->setDescriptionText(text);
            const bool mailLink = text.startsWith(QLatin1String("mailto:")) && text.contains(QLatin1Char('@'))
                                  && text.contains(QLatin1Char('.'));
            // "://" anywhere in the text is enough, and the whole text becomes the link; "mailto:"
            // must come first and be joined by an "@" and a dot.
            if (text.contains(QLatin1String("://")) || mailLink)
                made->setMacResourceURL(text);
            return made;
        });
    }
    if (ArrayController* list = m_services.host->controllerForSelection()) {
        // A negative row means that the item does not show in this list, so there is nothing to
        // scroll to.
        const int row = ItemLists::arrange(*list, item);
        list->setSelectedObjects({item});
        if (row >= 0)
            m_services.host->scrollRowToVisible(list, row);
    }
    Analytics::recordEvent(QStringLiteral("Create item"), {{QStringLiteral("From"), QStringLiteral("Pasteboard")}});
    return item;
}

void ItemCommands::getLinkForItem()
{
    copyLink(false);
}

void ItemCommands::getWebLinkForItem()
{
    copyLink(true);
}

// Only the first selected item is linked. The linkable check tells the user itself why it fails,
// so the return here stays silent.
void ItemCommands::copyLink(bool webLink)
{
    const QList<TODOItem*> items = selectedItems();
    TODOItem* item = items.isEmpty() ? nullptr : items.first();
    if (!item || !m_services.host->checkItemIsLinkable(item))
        return;
    const QUrl link = webLink ? Utils::webUrlForItem(*item) : Utils::urlForItem(*item);
    m_services.host->setStatusBarMessage(copyLinkToClipboard(link, webLink, QStringLiteral("Item")));
}
