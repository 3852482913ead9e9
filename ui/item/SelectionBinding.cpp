/*
 * Connects item editors to the selection of an array controller and to the store behind it. Reads
 * and writes go through selectedItems(), which is worked out afresh at each call, so no list of
 * items can go stale. followContext() keeps one connection to the context of the first selected
 * item and has to run before selectionChanged is emitted, so that listeners find the binding
 * already on the new context. storeChanged() then sorts store changes into a changed selection or
 * changed values.
 */
#include "ui/item/SelectionBinding.h"

#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"

namespace {

// The entity name is compared first because the static_cast itself checks nothing; null and
// objects of other entities give null.
TODOItem* asItem(ManagedObject* object)
{
    return object && object->entity().name() == TODOItem::entityName() ? static_cast<TODOItem*>(object) : nullptr;
}

// A discarded item (state 3, as when its project is deleted on another device) is gone for the
// user as much as one removed from the store: editors neither show nor write it, or the write
// would mark it edited with nothing ever sending it.
bool isEditable(const TODOItem* item)
{
    return !item->isDeleted() && item->state() != 3;
}

// The item a changed object belongs to, as far as an item editor shows it.
TODOItem* owningItem(ManagedObject* object)
{
    const QString& entity = object->entity().name();
    if (entity == TODOItem::entityName())
        return static_cast<TODOItem*>(object);
    // A reminder or file may give no item here, which storeChanged() passes over like an unrelated
    // object.
    if (entity == ItemReminder::entityName())
        return static_cast<ItemReminder*>(object)->item();
    if (entity == ItemFile::entityName())
        return static_cast<ItemFile*>(object)->item();
    return nullptr;
}

} // namespace

SelectionBinding::SelectionBinding(QObject* parent) : QObject(parent) {}

void SelectionBinding::setController(ArrayController* controller)
{
    if (m_controller == controller)
        return;
    // Without this the former controller would go on reporting its selection through this binding.
    disconnect(m_selectionConnection);
    disconnect(m_rearrangeConnection);
    m_controller = controller;
    if (controller) {
        m_selectionConnection = connect(controller, &ArrayController::selectionChanged, this, [this] {
            followContext();
            Q_EMIT selectionChanged();
        });
        // A rearrangement keeps the selected objects; only a new content can change them.
        m_rearrangeConnection = connect(controller, &ArrayController::rearranged, this, [this] {
            followContext();
            Q_EMIT selectionChanged();
        });
    }
    // Runs for a null controller too, so the old context is let go and editors redraw as empty.
    followContext();
    Q_EMIT selectionChanged();
}

QList<TODOItem*> SelectionBinding::selectedItems() const
{
    QList<TODOItem*> items;
    if (!m_controller)
        return items;
    for (ManagedObject* object : m_controller->selectedObjects())
        if (TODOItem* item = asItem(object); item && isEditable(item))
            items.append(item);
    return items;
}

TODOItem* SelectionBinding::item() const
{
    if (!m_controller)
        return nullptr;
    // Looks at the first selected object alone: when that one is discarded the result is null,
    // even if selectedItems() still finds others behind it.
    const ArrayController::Objects selected = m_controller->selectedObjects();
    TODOItem* first = selected.isEmpty() ? nullptr : asItem(selected.first());
    return first && isEditable(first) ? first : nullptr;
}

ObjectContext* SelectionBinding::context() const
{
    TODOItem* first = item();
    return first ? first->context() : nullptr;
}

std::optional<QVariant> SelectionBinding::commonValue(const QString& keyPath) const
{
    const QList<TODOItem*> items = selectedItems();
    if (items.isEmpty())
        return std::nullopt;
    // Invalid values compare equal, so two items without a reminder share an invalid QVariant,
    // while one with and one without a reminder give nullopt.
    const QVariant first = valueAtKeyPath(items.first(), keyPath);
    for (qsizetype index = 1; index < items.size(); ++index)
        if (valueAtKeyPath(items.at(index), keyPath) != first)
            return std::nullopt;
    return first;
}

void SelectionBinding::setValue(const QString& keyPath, const QVariant& value)
{
    // The loop runs over a list made before the first write, so a selection that changes during
    // the writes does not disturb it.
    for (TODOItem* item : selectedItems())
        setValueAtKeyPath(item, keyPath, value);
}

QVariant SelectionBinding::valueAtKeyPath(const ManagedObject* object, const QString& keyPath)
{
    const QStringList keys = keyPath.split(QLatin1Char('.'));
    QVariant value;
    for (qsizetype index = 0; index < keys.size(); ++index) {
        if (!object)
            return {};
        value = object->value(keys.at(index));
        // For "reminder.enabled" the first round reads the reminder and makes it the next object,
        // the second reads its flag. A null object midway ends the walk with an invalid value.
        object = index + 1 < keys.size() ? value.value<ManagedObject*>() : nullptr;
    }
    return value;
}

void SelectionBinding::setValueAtKeyPath(ManagedObject* object, const QString& keyPath, const QVariant& value)
{
    // "reminder.repeat_after" has its last dot at 8: left(8) finds the target and mid(9) is the
    // key. "dueDate" has none, so -1 + 1 takes the whole text and the item itself is the target.
    const qsizetype lastDot = keyPath.lastIndexOf(QLatin1Char('.'));
    ManagedObject* target = object;
    if (lastDot >= 0)
        target = valueAtKeyPath(object, keyPath.left(lastDot)).value<ManagedObject*>();
    if (target)
        target->setValue(keyPath.mid(lastDot + 1), value);
}

void SelectionBinding::followContext()
{
    ObjectContext* current = context();
    // Most selection changes stay within one context and need no reconnecting. Without an editable
    // first item the context is null and the connection is dropped.
    if (current == m_context)
        return;
    disconnect(m_contextConnection);
    m_context = current;
    if (current)
        m_contextConnection = connect(current, &ObjectContext::objectsDidChange, this, &SelectionBinding::storeChanged);
}

void SelectionBinding::storeChanged(const ObjectChanges& changes)
{
    if (!m_controller)
        return;
    const ArrayController::Objects selected = m_controller->selectedObjects();
    bool selectedItemChanged = false;
    for (const QSet<ManagedObject*>* set : {&changes.updated, &changes.inserted, &changes.deleted})
        for (ManagedObject* object : *set) {
            TODOItem* owner = owningItem(object);
            if (!owner || !selected.contains(owner))
                continue;
            // A selected item that is discarded or removed leaves what the editors edit, even
            // while the list still shows it selected.
            if (!isEditable(owner)) {
                followContext();
                Q_EMIT selectionChanged();
                return;
            }
            // Only noted, so a change event touching many selected items gives one signal, and an
            // uneditable item found later in the loop gives selectionChanged instead.
            selectedItemChanged = true;
        }
    if (selectedItemChanged)
        Q_EMIT selectedItemsChanged();
}
