/*
 * Moves items between a quadrant and the system clipboard. Copy and cut share one routine, which
 * gathers references and links from the active quadrant's selection, trashes the items for a cut
 * and then fills the clipboard. Paste decodes the references, moves or copies each item, then
 * places and selects the results in the active quadrant. The two directions share m_cutData, the
 * bytes of the last cut, by which paste tells its own cut from other item data. Clipboard content
 * without item data is handed to ItemCommands as text.
 */
#include "ui/main/ItemClipboard.h"

#include "model/IndexAdjuster.h"
#include "model/ItemCopier.h"
#include "model/ItemLifecycle.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/Analytics.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/UndoManager.h"
#include "platform/widgets/ArrayController.h"
#include "ui/main/ItemCommands.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ItemLists.h"
#include "ui/main/TODOItemDataType.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <chrono>

ItemClipboard::ItemClipboard(const ItemCommandServices& services, ItemCommands& commands, QObject* parent)
    : QObject(parent), m_services(services), m_commands(commands)
{
}

void ItemClipboard::copy()
{
    copyToPasteBoardWithCutting(false);
    Analytics::recordEvent(QStringLiteral("Copy"), {{QStringLiteral("Kind"), QStringLiteral("Item")}});
}

void ItemClipboard::cut()
{
    copyToPasteBoardWithCutting(true);
    Analytics::recordEvent(QStringLiteral("Cut"), {{QStringLiteral("Kind"), QStringLiteral("Item")}});
}

void ItemClipboard::copyToPasteBoardWithCutting(bool cutting)
{
    const int quadrant = m_services.host->activeQuadrant();
    if (quadrant < 0 || quadrant > 3)
        return;
    ArrayController* list = m_services.host->controllerForQuadrant(quadrant);
    const QList<TODOItem*> items = list ? ItemLists::selectedItems(*list) : QList<TODOItem*>();
    if (items.isEmpty())
        return;

    TODOItemDataType data;
    // Paste compares this with the project it pastes into, so that a cut only moves items within
    // the project it came from.
    if (const TODOList* project = m_services.host->selectedProject())
        data.sourceList = project->objectID();
    QStringList links;
    for (const TODOItem* item : items) {
        data.items.append(item->objectID());
        // An item without a valid id adds no link, but its reference is still copied.
        if (item->isValidUniID())
            links.append(Utils::webUrlForItem(*item).toString());
    }
    if (cutting) {
        UndoGrouping step(m_services.document->managedObjectContext()->undoManager());
        for (TODOItem* item : items)
            ItemLifecycle::markAsTrashed(item);
    }
    auto* clip = new QMimeData;
    if (!links.isEmpty())
        clip->setText(links.join(QLatin1Char('\n')));
    data.writeTo(*clip);
    QGuiApplication::clipboard()->setMimeData(clip);
    // A copy empties this, so copying after a cut makes the next paste copy. It outlasts a paste:
    // pasting the same cut again moves the same items again.
    m_cutData = cutting ? data.encoded() : QByteArray();
    if (cutting)
        list->rearrangeObjects();
}

// Takes the first non-empty source: plain text, then a link, then whichever text format comes
// first, read as UTF-8.
QString ItemClipboard::stringFromPasteboard(const QMimeData& data)
{
    if (const QString text = data.text(); !text.isEmpty())
        return text;
    for (const QUrl& url : data.urls())
        if (!url.isEmpty())
            return url.toString();
    for (const QString& format : data.formats())
        if (format.startsWith(QLatin1String("text/")))
            if (const QString text = QString::fromUtf8(data.data(format)); !text.isEmpty())
                return text;
    return QString();
}

void ItemClipboard::paste()
{
    const int quadrant = m_services.host->activeQuadrant();
    if (quadrant < 0 || quadrant > 3)
        return;
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    if (!clip)
        return;
    const std::optional<TODOItemDataType> data = TODOItemDataType::read(*clip);
    if (!data) {
        // Item data that is not of the format makes nothing, not even an item of its text.
        if (clip->hasFormat(TODOItemDataType::kMimeType))
            return;
        if (const QString text = stringFromPasteboard(*clip); !text.isEmpty())
            m_commands.createTaskFromPasteboard(text);
        return;
    }
    if (!m_services.host->isShowingTotalView())
        return;
    ArrayController* list = m_services.host->controllerForQuadrant(quadrant);
    TODOList* project = m_services.host->selectedProject();
    if (!list || !project)
        return;

    ObjectContext* context = m_services.document->managedObjectContext();
    // All three must hold for a move: a cut is remembered, the clipboard still holds exactly its
    // bytes, and they name this project as the source.
    const bool ownCut = !m_cutData.isEmpty() && clip->data(TODOItemDataType::kMimeType) == m_cutData
                        && data->isFrom(*project);
    // Read before the selection is cleared below, which would lose the place to insert at.
    int position = list->selectionIndex();
    QList<TODOItem*> pasted;
    {
        UndoGrouping step(context->undoManager());
        for (TODOItem* source : data->resolveItems(context)) {
            // A cut item comes back into the open, whatever its completion.
            const auto place = [quadrant](TODOItem* item) {
                // State 2 becomes 0; from any other state the item gets the one that fits its
                // completion.
                item->setState(item->state() == 2 ? 0 : ItemLifecycle::stateForCompletion(*item));
                item->setQuadrant(quadrant);
            };
            TODOItem* item = source;
            // An item that has left the project since the cut is copied, even though the rest of
            // the cut moves.
            if (ownCut && source->list() == project) {
                place(item);
            } else {
                item = ItemLifecycle::makeItem(context, [&] {
                    TODOItem* copy = ItemCopier::copyOf(*source, project, *m_services.document);
                    place(copy);
                    return copy;
                });
            }
            pasted.append(item);
        }
        list->clearSelection();
        // Every pasted item shows: the filters are cleared, and when the cleared filter (open items)
        // still hides some, every item is shown.
        const auto someHidden = [list, &pasted] {
            const Predicate& filter = list->filterPredicate();
            return !filter.isNull() && std::any_of(pasted.cbegin(), pasted.cend(), [&filter](const TODOItem* item) {
                return !filter.evaluate(*item);
            });
        };
        // Tested twice because the filter predicate is read afresh: the reset changes it, and only
        // items still hidden after that call for showing everything.
        if (someHidden()) {
            m_services.host->resetAllFilters();
            if (someHidden())
                m_services.defaults->setValue(ItemFilter::kItemFilterState, 0);
        }
        // Pasted items keep their order from the selected row on: with row 2 selected, three items
        // go to rows 2, 3 and 4. Without a selection, or in an empty list, they are added by
        // addObject instead.
        for (TODOItem* item : pasted) {
            if (position >= 0 && list->count() > 0)
                list->insertObject(item, position++);
            else
                list->addObject(item);
        }
        list->setSelectedObjects(QList<ManagedObject*>(pasted.cbegin(), pasted.cend()));
        // In the manual order the rows' places are stored as indices, so they are rewritten from
        // the new arrangement, inside the same undo step.
        if (m_services.filter->sortModeIsManual())
            IndexAdjuster::adjustIndices(ItemLists::arrangedItems(*list), project);
    }
    list->rearrangeObjects();
    QPointer<ArrayController> shown(list);
    // The list may be gone when the delay ends, hence the guarded pointer; the row is read only
    // then, as it may have changed.
    m_services.scheduler->callAfter(std::chrono::milliseconds(kScrollAfterPasteMs), this, [this, shown] {
        if (shown && shown->selectionIndex() >= 0)
            m_services.host->scrollRowToVisible(shown, shown->selectionIndex());
    });
    Analytics::recordEvent(QStringLiteral("Paste"), {{QStringLiteral("Kind"), QStringLiteral("Item")}});
}
