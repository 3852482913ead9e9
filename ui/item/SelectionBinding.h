#pragma once

#include "platform/widgets/ArrayController.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <optional>

class ManagedObject;
class ObjectContext;
class TODOItem;
struct ObjectChanges;

// What an item editor edits: the selected items of the active list's array controller (the
// panel's represented object). Values are read and written by key path ("dueDate",
// "reminder.reminder_date"): a value reads as the one all selected items share, and a write goes
// to every selected item in one change event, so it is one undo step and one edit to send.
// It tells when the selection changes and when the store changes a selected item (or its reminder
// or files), so editors redraw from the store.
class SelectionBinding : public QObject
{
    Q_OBJECT
public:
    explicit SelectionBinding(QObject* parent = nullptr);

    ArrayController* controller() const { return m_controller; }
    // None clears the selection.
    void setController(ArrayController* controller);

    // The selected objects that are items.
    QList<TODOItem*> selectedItems() const;
    // The first selected object when it is an item.
    TODOItem* item() const;
    ObjectContext* context() const;

    // The value all selected items share at the key path; nothing when nothing is selected or the
    // values differ. An absent value reads as an invalid QVariant.
    std::optional<QVariant> commonValue(const QString& keyPath) const;
    // Sets the value on every selected item; items whose path ends early (no reminder) are left out.
    void setValue(const QString& keyPath, const QVariant& value);

    static QVariant valueAtKeyPath(const ManagedObject* object, const QString& keyPath);
    static void setValueAtKeyPath(ManagedObject* object, const QString& keyPath, const QVariant& value);

Q_SIGNALS:
    // Other objects are selected (or the controller changed).
    void selectionChanged();
    // The store changed a selected item, its reminder or its files.
    void selectedItemsChanged();

private:
    void followContext();
    void storeChanged(const ObjectChanges& changes);

    QPointer<ArrayController> m_controller;
    QMetaObject::Connection m_selectionConnection;
    QMetaObject::Connection m_rearrangeConnection;
    QPointer<ObjectContext> m_context;
    QMetaObject::Connection m_contextConnection;
};
