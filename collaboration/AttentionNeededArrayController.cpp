/*
 * Holds the content, the shown rows and the selection as three separate lists of handles and
 * serves the shown rows as a flat model. Adding, inserting and removing edit the shown rows
 * directly, while rearrangeObjects alone filters and sorts them anew from the content. Each of
 * these ends in setArranged, which resets the model and reports a changed count or selection. The
 * selection may keep an item that has left the rows, so selectedObjects reads it against them.
 */
#include "collaboration/AttentionNeededArrayController.h"

#include "model/TODOItem.h"
#include "platform/ObjectHandleLists.h"

#include <algorithm>

QString AttentionNeededArrayController::counterText(qint64 count)
{
    return count > 99 ? QStringLiteral(">99") : QString::number(count);
}

bool AttentionNeededArrayController::isShown(const TODOItem* item)
{
    // The item must not be null, which is why rearrangeObjects purges the content before it asks.
    // States 0 and 1 pass, 2 and above do not.
    return !item->isDeleted() && !item->name().isEmpty() && item->state() <= 1;
}

QList<TODOItem*> AttentionNeededArrayController::arrangedObjects() const
{
    return objectsOf(m_arranged);
}

void AttentionNeededArrayController::addObjects(const QList<TODOItem*>& items)
{
    // Nothing is filtered, sorted or checked for duplicates here: an item added twice has two rows
    // until the next rearrange keeps one.
    for (TODOItem* item : items)
        m_content.append(item);
    QList<TODOItem*> arranged = arrangedObjects();
    arranged.append(items);
    setArranged(arranged);
}

void AttentionNeededArrayController::insertObjectAtArrangedObjectIndex(TODOItem* item, qsizetype index)
{
    // The sort leaves ties in content order, so the front of the content puts the item ahead of
    // its equals after a rearrange.
    m_content.prepend(item);
    QList<TODOItem*> arranged = arrangedObjects();
    // With 3 rows, index 7 becomes 3 (the end) and -1 becomes 0.
    arranged.insert(std::clamp<qsizetype>(index, 0, arranged.size()), item);
    setArranged(arranged);
}

void AttentionNeededArrayController::removeObject(TODOItem* item)
{
    removeObjects({item});
}

void AttentionNeededArrayController::removeObjects(const QList<TODOItem*>& items)
{
    const auto listed = [&items](TODOItem* item) { return items.contains(item); };
    m_content.removeIf(listed);
    m_selection.removeIf(listed);
    QList<TODOItem*> arranged = arrangedObjects();
    arranged.removeIf(listed);
    setArranged(arranged);
}

void AttentionNeededArrayController::rearrangeObjects()
{
    // A deleted item, or one of a store that has closed, is shown nowhere; the list lets go of it here.
    m_content.removeIf([](TODOItem* item) { return !item || item->isDeleted(); });
    QList<TODOItem*> arranged;
    for (TODOItem* item : m_content)
        if (isShown(item) && !arranged.contains(item))
            arranged.append(item);
    std::stable_sort(arranged.begin(), arranged.end(), [](const TODOItem* a, const TODOItem* b) {
        if (const int star = a->compareByStar(*b))
            return star < 0;
        // Within the same star rank, timestamp 9 comes before 5.
        return a->timestamp() > b->timestamp();
    });
    setArranged(arranged);
}

void AttentionNeededArrayController::setArranged(const QList<TODOItem*>& arranged)
{
    const qsizetype before = m_arranged.size();
    // Must be read before the rows change, because the result depends on them as well as on
    // m_selection.
    const QList<TODOItem*> selectedBefore = selectedObjects();
    beginResetModel();
    m_arranged.clear();
    for (TODOItem* item : arranged)
        m_arranged.append(item);
    endResetModel();
    // Signals wait until the reset is over, so that a listener reads the new rows.
    if (m_arranged.size() != before)
        Q_EMIT countChanged(m_arranged.size());
    if (selectedObjects() != selectedBefore)
        Q_EMIT selectionChanged();
}

QList<TODOItem*> AttentionNeededArrayController::selectedObjects() const
{
    QList<TODOItem*> selected;
    // Walking the rows rather than m_selection gives the shown order; an item with two rows is
    // reported once.
    for (TODOItem* item : m_arranged)
        if (m_selection.contains(item) && !selected.contains(item))
            selected.append(item);
    return selected;
}

bool AttentionNeededArrayController::setSelectionIndex(qsizetype row)
{
    if (row < 0 || row >= m_arranged.size()) {
        setSelectedObjects({});
        return false;
    }
    return setSelectedObjects({m_arranged.at(row)});
}

bool AttentionNeededArrayController::setSelectedObjects(const QList<TODOItem*>& items)
{
    const QList<TODOItem*> before = selectedObjects();
    m_selection.clear();
    // Items without a row are dropped, so the result is true only if at least one given item is
    // shown.
    for (TODOItem* item : items)
        if (m_arranged.contains(item))
            m_selection.append(item);
    if (selectedObjects() != before)
        Q_EMIT selectionChanged();
    return !m_selection.isEmpty();
}

int AttentionNeededArrayController::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_arranged.size());
}

QVariant AttentionNeededArrayController::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_arranged.size())
        return QVariant();
    TODOItem* item = m_arranged.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item->name().trimmed();
    case ItemRole:
        // Wrapped as the base pointer, so a reader has to ask the variant for ManagedObject*.
        return QVariant::fromValue<ManagedObject*>(item);
    default:
        return QVariant();
    }
}
