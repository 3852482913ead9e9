/*
 * Describes an item table to its model and its view: one function adds the title and completion
 * columns as pairs of role-based reader and writer, the other sets up the view that shows them.
 * The two halves meet in the column numbers kTitle and kState, which layOut uses to size the
 * header sections.
 */
#include "ui/lists/ItemTableColumns.h"

#include "model/TODOItem.h"
#include "platform/widgets/ArrayTableModel.h"
#include "ui/main/FontTier.h"

#include <QHeaderView>
#include <QTableView>

namespace ItemTableColumns {

namespace {

constexpr int kStateWidth = 24;

const TODOItem& itemOf(const ManagedObject& object)
{
    return static_cast<const TODOItem&>(object);
}

} // namespace

void addTo(ArrayTableModel& model, Qt::ItemFlags flags)
{
    // Columns are numbered in the order they are added, so the title has to come first to match
    // kTitle and the state second to match kState.
    model.addColumn({QStringLiteral("nameAndDescription"),
                     [](const ManagedObject& object, int role) -> QVariant {
                         if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole)
                             return itemOf(object).name();
                         return {};
                     },
                     [](ManagedObject& object, const QVariant& value, int role) {
                         if (role != Qt::EditRole)
                             return false;
                         static_cast<TODOItem&>(object).setName(value.toString());
                         return true;
                     },
                     Qt::ItemIsEditable | flags});
    // No writer is given here, unlike for the title. A state of 0 reads as unticked and any other
    // value as ticked, so 1 and 2 look the same.
    model.addColumn({QStringLiteral("state"),
                     [](const ManagedObject& object, int role) -> QVariant {
                         if (role == Qt::CheckStateRole)
                             return itemOf(object).state() != 0 ? Qt::Checked : Qt::Unchecked;
                         return {};
                     },
                     {},
                     Qt::ItemIsUserCheckable | flags});
}

void layOut(QTableView& table, UserDefaults& defaults)
{
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::ExtendedSelection);
    table.setEditTriggers(QAbstractItemView::EditKeyPressed);
    table.setTabKeyNavigation(false);
    table.setShowGrid(false);
    table.setWordWrap(false);
    table.setFrameShape(QFrame::NoFrame);
    table.setDragEnabled(true);
    table.setDropIndicatorShown(false);
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    // These calls address single sections, so the table needs its model, with both columns in it,
    // before layOut is called.
    table.horizontalHeader()->setSectionResizeMode(kTitle, QHeaderView::Stretch);
    table.horizontalHeader()->setSectionResizeMode(kState, QHeaderView::Fixed);
    table.horizontalHeader()->resizeSection(kState, kStateWidth);
    FontTier::followRowHeight(table, &defaults);
}

} // namespace ItemTableColumns
