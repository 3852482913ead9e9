/*
 * Carries out drags that start or end in the four-way item lists of the selected project. dragData
 * packs the dragged rows, validateDrop answers while the pointer moves, and acceptDrop sorts the
 * dropped data by kind. To-do items are moved within the project by handleTodoItem or brought in
 * from elsewhere by acceptDropToDifferentList, while other content goes to the foreign content
 * handler with the quadrant's drop target. Both item paths change the lists inside one undo group,
 * then rearrange the target and select the arrivals. dragBegan and dragEnded bracket a drag by
 * marking and releasing the selected items.
 */
#include "ui/lists/QuadrantDragAndDrop.h"

#include "exchange/DroppedContentHandler.h"
#include "exchange/DroppedContentRecognizer.h"
#include "model/IndexAdjuster.h"
#include "model/ItemCopier.h"
#include "model/ItemFile.h"
#include "model/ItemLifecycle.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/Analytics.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "sync/QXRestManager.h"
#include "ui/lists/QuadrantDropTarget.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ItemLists.h"
#include "ui/main/ManualSortingSuggestion.h"
#include "ui/main/TODOItemDataType.h"

#include <QLoggingCategory>
#include <QMimeData>

#include <algorithm>
#include <chrono>

namespace {

Q_LOGGING_CATEGORY(lcDrops, "quexel.drops")

void recordDrag(DropKind kind)
{
    QVariantMap segmentation{{QStringLiteral("Origin"), QStringLiteral("QuadrantView")},
                             {QStringLiteral("Kind"), DroppedContentRecognizer::kindName(kind)}};
    // The origin is left out when the kind has no name for it, so that no empty value is recorded.
    if (const QString from = DroppedContentRecognizer::fromName(kind); !from.isEmpty())
        segmentation.insert(QStringLiteral("From"), from);
    Analytics::recordEvent(QStringLiteral("Drag"), segmentation);
}

} // namespace

const QString QuadrantDragAndDrop::kDragComponent = QStringLiteral("draggedItemCustomCell");

QuadrantDragAndDrop::QuadrantDragAndDrop(const ItemCommandServices& services, ItemAdder& adder,
                                         ManualSortingSuggestion& suggestion, DroppedContentHandler* foreignContent,
                                         QObject* parent)
    : QObject(parent), m_services(services), m_adder(adder), m_suggestion(suggestion), m_foreignContent(foreignContent)
{
    // Each quadrant has its own target, whose position in the array is the quadrant number;
    // acceptDrop relies on this when it picks one by index.
    for (int quadrant = 0; quadrant < int(m_dropTargets.size()); ++quadrant)
        m_dropTargets[quadrant] = std::make_shared<QuadrantDropTarget>(m_services, m_adder, quadrant);
}

QuadrantDragAndDrop::~QuadrantDragAndDrop() = default;

// Answers null for a quadrant out of range; the array keeps ownership.
QuadrantDropTarget* QuadrantDragAndDrop::dropTarget(int quadrant) const
{
    return quadrant >= 0 && quadrant < int(m_dropTargets.size()) ? m_dropTargets[quadrant].get() : nullptr;
}

// The caller takes ownership of the returned data. Without a selected project the source list
// stays unset, and handleTodoItem refuses such data.
QMimeData* QuadrantDragAndDrop::dragData(int quadrant, const QList<int>& rows) const
{
    ArrayController* list = m_services.host->controllerForQuadrant(quadrant);
    TODOItemDataType data;
    if (const TODOList* project = m_services.host->selectedProject())
        data.sourceList = project->objectID();
    QList<int> ascending = rows;
    // Sorted and without duplicates, so rows {4, 1, 4} become {1, 4}. The items are then listed in
    // visible order, and the first row index is the topmost one, which handleTodoItem compares
    // with the drop row.
    std::sort(ascending.begin(), ascending.end());
    ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());
    for (int row : std::as_const(ascending))
        if (ManagedObject* object = list ? list->objectAt(row) : nullptr)
            data.items.append(object->objectID());
    data.rowIndexes = ascending;
    auto* mime = new QMimeData;
    data.writeTo(*mime);
    return mime;
}

// Marks the selected items as being edited under the drag's own component name. dragEnded must
// follow to release them; with nothing selected no mark is set.
void QuadrantDragAndDrop::dragBegan(int quadrant)
{
    ArrayController* list = m_services.host->controllerForQuadrant(quadrant);
    if (!list)
        return;
    const QList<ManagedObject*> selected = list->selectedObjects();
    if (!selected.isEmpty())
        m_services.rest->setEditingObjects(selected, kDragComponent);
}

void QuadrantDragAndDrop::dragEnded()
{
    // An empty list under the same component name releases whatever dragBegan marked, and does so
    // without needing to know the quadrant.
    m_services.rest->setEditingObjects({}, kDragComponent);
}

QuadrantDragAndDrop::DropProposal QuadrantDragAndDrop::validateDrop(int quadrant, int row, bool ontoRow,
                                                                    const QMimeData& data, Qt::DropActions allowed) const
{
    const ArrayController* list = m_services.host->controllerForQuadrant(quadrant);
    // Drops go between rows only. A row equal to the count is valid and means after the last one.
    if (!list || ontoRow || row < 0 || row > list->count())
        return {};
    DropProposal proposal{Qt::MoveAction, row};
    // The row under the pointer counts only for to-do items. In a list of 5, an item dropped at
    // row 2 keeps row 2, while text from another program is proposed at row 0 or 5, depending on
    // the setting.
    if (!data.hasFormat(TODOItemDataType::kMimeType)) {
        // New items from other programs' content stand where quick-added items do.
        const bool atTop = m_services.defaults->boolValue(QString::fromLatin1(ItemAdder::kAddNewItemsToTopKey));
        proposal.row = atTop ? 0 : list->count();
    }
    // Files prefer a link, then a copy, according to what the drag source allows. If it allows
    // neither, the proposal stays a move.
    if (DroppedContentRecognizer::isFile(data) || DroppedContentRecognizer::hasFilesPromise(data)) {
        if (allowed & Qt::LinkAction)
            proposal.action = Qt::LinkAction;
        else if (allowed & Qt::CopyAction)
            proposal.action = Qt::CopyAction;
    }
    return proposal;
}

// The result says whether the drop is accepted now. Content whose item is made afterwards reports
// through madeLater, which is passed on only for foreign content.
bool QuadrantDragAndDrop::acceptDrop(int quadrant, int row, const QMimeData& data, std::optional<int> sourceQuadrant,
                                     const QStringList& promisedFiles, std::function<void(bool accepted)> madeLater)
{
    if (!m_services.host->controllerForQuadrant(quadrant))
        return false;
    const DropKind kind = DroppedContentRecognizer::recognize(data, DropTargetKind::Quadrant);
    // A colour counts as accepted, but no item is made here and no drag is recorded.
    if (kind == DropKind::Colour)
        return true;
    if (kind == DropKind::TodoItem) {
        const std::optional<TODOItemDataType> items = TODOItemDataType::read(data);
        // Data that cannot be read as to-do items is refused, though the drag is still recorded.
        const bool accepted = items && handleTodoItem(quadrant, row, *items, sourceQuadrant);
        recordDrag(kind);
        return accepted;
    }
    if (!m_foreignContent || quadrant < 0 || quadrant >= int(m_dropTargets.size()))
        return false;
    const DropOutcome outcome = m_foreignContent->handleDrop(
        data, m_dropTargets[quadrant], DropTargetKind::Quadrant, promisedFiles,
        [madeLater = std::move(madeLater)](const DroppedItemPtr& item) {
            // The caller learns only whether an item came of it: a null item is reported as false.
            // The callback itself may be empty.
            if (madeLater)
                madeLater(item != nullptr);
        });
    // Content of no known kind is recorded only if it gave an item at once; the known kinds are
    // recorded whatever the outcome.
    if (kind != DropKind::Other || outcome.item)
        recordDrag(kind);
    return outcome.accepted;
}

bool QuadrantDragAndDrop::handleTodoItem(int quadrant, int row, const TODOItemDataType& data,
                                         std::optional<int> sourceQuadrant)
{
    TODOList* project = m_services.host->selectedProject();
    if (!data.sourceList) {
        qCWarning(lcDrops) << "When accepting drop, we got uriRepresentationForSourceList == nil. This should not happen. BUG";
        return false;
    }
    // Items of another project, or a drop with no project selected, take the other path, which
    // ignores the drop row and checks the project again.
    if (!project || !data.isFrom(*project))
        return acceptDropToDifferentList(quadrant, data);
    ArrayController* source = sourceQuadrant ? m_services.host->controllerForQuadrant(*sourceQuadrant) : nullptr;
    ArrayController* target = m_services.host->controllerForQuadrant(quadrant);
    if (!source)
        return false;
    const bool manual = m_services.filter->sortModeIsManual();
    if (source == target) {
        // Checked before the sort mode, so that putting an item back in its place does not bring
        // up the suggestion below.
        if (data.rowIndexes && !data.rowIndexes->isEmpty() && data.rowIndexes->first() == row)
            return false; // dropped where it was
        // Under automatic sorting a new position within the same quadrant would not last, so
        // manual sorting is suggested and nothing moves. A drop into a different quadrant goes
        // ahead in every sort mode.
        if (!manual) {
            m_suggestion.suggestManualSortingForDragging();
            return false;
        }
    }

    // The carried items are the listed items of this project that the source list shows.
    ObjectContext* context = m_services.document->managedObjectContext();
    QList<TODOItem*> carried;
    for (TODOItem* item : data.resolveItems(context))
        if (item->list() == project && source->indexOf(item) >= 0)
            carried.append(item);
    if (carried.isEmpty())
        return false;
    // Sorting by the source list's order keeps the items in the sequence the user saw. It has to
    // happen before they are removed, while indexOf still finds them.
    std::sort(carried.begin(), carried.end(),
              [source](const TODOItem* a, const TODOItem* b) { return source->indexOf(a) < source->indexOf(b); });
    // Within one quadrant, the rows taken out above the drop row move it up.
    int place = row;
    // If rows 1 and 3 are dropped at row 4, both lie above it, so the place becomes 4 - 2 = 2.
    // After their removal rows 0, 2 and 4 remain, and inserting at 2 puts the items between old
    // rows 2 and 4. This too must be counted before the removal.
    if (source == target)
        place -= int(std::count_if(carried.cbegin(), carried.cend(),
                                   [source, row](const TODOItem* item) { return source->indexOf(item) < row; }));

    {
        // Removal, new indices and insertion share this block, so that a single undo takes the
        // whole drop back.
        UndoGrouping step(context->undoManager());
        for (TODOItem* item : std::as_const(carried))
            source->removeObject(item);
        // Computed after the removal, so that within one quadrant the carried items are not
        // counted among their own neighbours, and place refers to the shortened list.
        const QList<int> indices = IndexAdjuster::indicesForDrop(ItemLists::arrangedItems(*target), place, int(carried.size()));
        for (int h = 0; h < carried.size(); ++h) {
            TODOItem* item = carried[h];
            item->setIndex(indices[h]);
            item->setQuadrant(quadrant);
            // An insertion needs an existing row at that place; past the end, or when the sort
            // order decides the position anyway, the item is simply added.
            if (manual && place + h < target->count())
                target->insertObject(item, place + h);
            else
                target->addObject(item);
        }
        source->clearSelection();
        if (manual)
            IndexAdjuster::adjustIndices(ItemLists::arrangedItems(*target), project);
    }
    // The rows are settled only after rearranging, so selectLater has to come after this call.
    target->rearrangeObjects();
    selectLater(quadrant, carried);
    m_services.onboardingStepAccomplished(QStringLiteral("500"));
    return true;
}

// Brings items into the selected project from another one or from the inbox. There is no row
// parameter: with manual sorting they go to the top of the quadrant, otherwise the sort order
// places them.
bool QuadrantDragAndDrop::acceptDropToDifferentList(int quadrant, const TODOItemDataType& data)
{
    TODOList* project = m_services.host->selectedProject();
    ArrayController* target = m_services.host->controllerForQuadrant(quadrant);
    if (!project || !target)
        return false;
    const bool manual = m_services.filter->sortModeIsManual();
    ObjectContext* context = m_services.document->managedObjectContext();
    QList<TODOItem*> placed;
    {
        UndoGrouping step(context->undoManager());
        for (TODOItem* dragged : data.resolveItems(context)) {
            TODOItem* item = dragged;
            // Only an item that belongs to a different project is copied. One without a list, or
            // already in this project, is moved as the same object.
            if (dragged->list() && dragged->list() != project) {
                // From another project: a copy here, the dragged item to the trash of its own.
                ItemLifecycle::markAsTrashed(dragged);
                item = ItemLifecycle::makeItem(context, [&] {
                    TODOItem* copy = ItemCopier::copyOf(*dragged, project, *m_services.document);
                    copy->setQuadrant(quadrant);
                    // The dragged item has already been marked as trashed at this point, so the
                    // copy's state is derived from its completion instead.
                    copy->setState(ItemLifecycle::stateForCompletion(*dragged));
                    return copy;
                });
                // The files travel with the item: the trashed original keeps none. Moved after the
                // making, whose own changes undo passes over, so that undo gives them back.
                for (ItemFile* file : dragged->files())
                    file->setItem(item);
            } else {
                // From the inbox (or already of this project): the item itself joins the quadrant.
                item->setList(project);
                item->setQuadrant(quadrant);
            }
            if (manual && target->count() > 0)
                target->insertObject(item, 0);
            else
                target->addObject(item);
            placed.append(item);
        }
        // Run once after the loop, when all arrivals are in the list, and still inside the undo
        // group.
        if (manual)
            IndexAdjuster::adjustIndices(ItemLists::arrangedItems(*target), project);
    }
    target->rearrangeObjects();
    selectLater(quadrant, placed);
    // False when none of the dragged items could be resolved, so the drop is reported as refused.
    return !placed.isEmpty();
}

// Expects a quadrant whose controller exists, which both callers have checked. Rows are looked up
// now but selected from a zero-delay callback, after the current drop handling has returned.
void QuadrantDragAndDrop::selectLater(int quadrant, const QList<TODOItem*>& items)
{
    ArrayController* target = m_services.host->controllerForQuadrant(quadrant);
    QList<int> rows;
    for (const TODOItem* item : items)
        if (const int row = target->indexOf(item); row >= 0)
            rows.append(row);
    std::sort(rows.begin(), rows.end());
    m_services.scheduler->callAfter(std::chrono::milliseconds(0), this,
                                    [this, quadrant, rows] { m_services.host->selectRows(quadrant, rows); });
}
