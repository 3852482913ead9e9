#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSet>

#include <functional>

class ArrayController;
class ManagedObject;
class ObjectContext;
class QItemSelectionModel;

// The rows of an array controller as a table model for Qt's views: one row per arranged object,
// columns that read (and, where given, write) each object. A rearrangement of the controller
// (a new filter, search text or order) resets the model from the arranged array; single
// insertions and removals arrive as row insertions and removals. The selection model it offers
// and the controller's selection follow each other both ways, also across resets.
class ArrayTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The arranged object of a row, as a ManagedObject*.
    static constexpr int ObjectRole = Qt::UserRole + 1000;

    struct Column
    {
        QString title;
        // The value for a role; an empty QVariant for roles the column does not show.
        std::function<QVariant(const ManagedObject& object, int role)> data;
        // Writes an edited value; empty for a read-only column. True when the value was taken.
        std::function<bool(ManagedObject& object, const QVariant& value, int role)> setData;
        // Flags beyond selectable and enabled (Qt::ItemIsEditable, Qt::ItemIsUserCheckable, ...).
        Qt::ItemFlags flags;
    };

    explicit ArrayTableModel(ArrayController& controller, QObject* parent = nullptr);

    ArrayController& controller() const { return m_controller; }
    void addColumn(Column column);
    // Give this to the view (QAbstractItemView::setSelectionModel).
    QItemSelectionModel* selectionModel() const { return m_selectionModel; }
    // Repaints the rows of the objects of the context that changed, once per change event: one
    // edited object repaints its own row and nothing else.
    void followChanges(const ObjectContext& context);
    // Tells the views that the rows of these objects may show other values now (objects that are
    // not arranged are passed over).
    void refreshObjects(const QSet<ManagedObject*>& objects);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

public Q_SLOTS:
    // Tells the views that every row may show other values now.
    void refreshRows();

private:
    // Up to this many changed objects are looked up row by row; more are found in one pass.
    static constexpr int kObjectsLookedUpOneByOne = 8;

    void showControllerSelection();
    void takeViewSelection();

    ArrayController& m_controller;
    QList<Column> m_columns;
    QItemSelectionModel* m_selectionModel = nullptr;
    bool m_syncingSelection = false;
    bool m_rowsChanging = false;
};
