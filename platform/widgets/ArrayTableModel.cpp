/*
 * Presents the controller's arranged objects to Qt's views, reading the row count and each object
 * straight from the controller instead of keeping a copy. The controller's paired signals before
 * and after a change become the model's begin and end calls. Two flags steer the selection: one
 * stops the controller and the selection model from answering each other's updates, the other
 * keeps the selection model's adjustments during row changes out of the controller. Edits and
 * object changes reach the views as dataChanged.
 */
#include "platform/widgets/ArrayTableModel.h"

#include "platform/ManagedObject.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"

#include <QItemSelectionModel>

#include <algorithm>

// The controller is held by reference and must outlive the model's use by views. The selection
// model is a child of this model and goes with it.
ArrayTableModel::ArrayTableModel(ArrayController& controller, QObject* parent)
    : QAbstractTableModel(parent), m_controller(controller), m_selectionModel(new QItemSelectionModel(this, this))
{
    // While rows change, the selection model adjusts itself; the controller's own selection, told
    // afterwards, is the one that counts.
    connect(&controller, &ArrayController::aboutToRearrange, this, [this] {
        m_rowsChanging = true;
        beginResetModel();
    });
    connect(&controller, &ArrayController::rearranged, this, [this] {
        endResetModel();
        m_rowsChanging = false;
        // A reset empties the selection model without a signal: show the kept selection again.
        showControllerSelection();
    });
    connect(&controller, &ArrayController::aboutToInsert, this, [this](int row) {
        m_rowsChanging = true;
        beginInsertRows({}, row, row);
    });
    connect(&controller, &ArrayController::inserted, this, [this] {
        endInsertRows();
        m_rowsChanging = false;
    });
    connect(&controller, &ArrayController::aboutToRemove, this, [this](int row) {
        // The flag goes up first because beginRemoveRows makes the selection model drop the row
        // and emit selectionChanged at once, which takeViewSelection would otherwise write into
        // the controller in the middle of its removal.
        m_rowsChanging = true;
        beginRemoveRows({}, row, row);
    });
    connect(&controller, &ArrayController::removed, this, [this] {
        endRemoveRows();
        m_rowsChanging = false;
    });
    connect(&controller, &ArrayController::selectionChanged, this, &ArrayTableModel::showControllerSelection);
    connect(m_selectionModel, &QItemSelectionModel::selectionChanged, this, &ArrayTableModel::takeViewSelection);
}

void ArrayTableModel::addColumn(Column column)
{
    const int at = int(m_columns.size());
    // The views must be told before the list grows, since columnCount reads its size; with two
    // columns present the new one is announced at index 2.
    beginInsertColumns({}, at, at);
    m_columns.append(std::move(column));
    endInsertColumns();
}

void ArrayTableModel::followChanges(const ObjectContext& context)
{
    // Only updated objects are repainted here; insertions and removals come through the
    // controller's signals. Each call adds another connection, which ends with the model.
    connect(&context, &ObjectContext::objectsDidChange, this, [this](const ObjectChanges& changes) {
        refreshObjects(changes.updated);
    });
}

int ArrayTableModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_controller.count();
}

int ArrayTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ArrayTableModel::data(const QModelIndex& index, int role) const
{
    ManagedObject* object = m_controller.objectAt(index.row());
    if (!object || index.column() < 0 || index.column() >= m_columns.size())
        return {};
    // Answered before the column is asked, so every column gives the row's object.
    if (role == ObjectRole)
        return QVariant::fromValue(object);
    const Column& column = m_columns.at(index.column());
    return column.data ? column.data(*object, role) : QVariant();
}

bool ArrayTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    ManagedObject* object = m_controller.objectAt(index.row());
    if (!object || index.column() < 0 || index.column() >= m_columns.size())
        return false;
    const Column& column = m_columns.at(index.column());
    if (!column.setData || !column.setData(*object, value, role))
        return false;
    // Sent only when the column took the value, and for this cell alone; other cells of the row
    // are repainted by refreshObjects.
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags ArrayTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | m_columns.at(index.column()).flags;
}

QVariant ArrayTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section).title;
    // The base class numbers the rows of a vertical header from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ArrayTableModel::refreshRows()
{
    // Without rows or columns the corner indexes would be invalid.
    if (m_controller.count() > 0 && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(m_controller.count() - 1, int(m_columns.size()) - 1));
}

void ArrayTableModel::refreshObjects(const QSet<ManagedObject*>& objects)
{
    if (objects.isEmpty() || m_columns.isEmpty())
        return;
    QList<int> rows;
    if (objects.size() <= kObjectsLookedUpOneByOne) {
        for (const ManagedObject* object : objects)
            if (const int row = m_controller.indexOf(object); row >= 0)
                rows.append(row);
        // A QSet has no order, and the runs below need ascending rows; the other branch finds them
        // in order already.
        std::sort(rows.begin(), rows.end());
    } else {
        const ArrayController::Objects& arranged = m_controller.arrangedObjects();
        for (int row = 0; row < arranged.size(); ++row)
            if (objects.contains(arranged.at(row)))
                rows.append(row);
    }
    // Runs of consecutive rows are one change each.
    const int lastColumn = int(m_columns.size()) - 1;
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        // Rows 2, 3, 4 and 7 give two signals: j stops at row 4, so 2 to 4 go out together, then 7
        // alone.
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        Q_EMIT dataChanged(index(rows.at(i), 0), index(rows.at(j), lastColumn));
        i = j + 1;
    }
}

void ArrayTableModel::showControllerSelection()
{
    if (m_syncingSelection)
        return;
    m_syncingSelection = true;
    // Runs of consecutive rows become one range each, so selecting every row stays cheap.
    QItemSelection selection;
    const QList<int>& rows = m_controller.selectionIndexes();
    // Without columns this is 0 rather than -1; index() then gives invalid indexes and nothing is
    // selected.
    const int lastColumn = std::max(int(m_columns.size()) - 1, 0);
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        selection.select(index(rows.at(i), 0), index(rows.at(j), lastColumn));
        i = j + 1;
    }
    // Replaces the whole selection, so an empty list clears it. The signal this raises returns
    // early in takeViewSelection because of the flag.
    m_selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    // The current cell moves only when it is in another row, so it keeps its column within the
    // first selected row. NoUpdate leaves the selection just made untouched.
    if (!rows.isEmpty() && m_selectionModel->currentIndex().row() != rows.first())
        m_selectionModel->setCurrentIndex(index(rows.first(), 0), QItemSelectionModel::NoUpdate);
    m_syncingSelection = false;
}

void ArrayTableModel::takeViewSelection()
{
    if (m_syncingSelection || m_rowsChanging)
        return;
    m_syncingSelection = true;
    QList<int> rows;
    // A row counts as selected when any of its cells is. Ranges side by side can name a row twice,
    // and setSelectionIndexes drops the repeats.
    for (const QItemSelectionRange& range : m_selectionModel->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    m_controller.setSelectionIndexes(rows);
    m_syncingSelection = false;
}
