/*
 * Shows the recent items as a table with a single column and no visible headers, fed from the
 * list's ArrayController through an ArrayTableModel. The table uses the model's selection, and
 * openSelectedItem reads the selected row back from the controller. The view opens and closes
 * nothing itself: it emits itemOpened and closeRequested for its owner to act on.
 */
#include "shell/RecentItemsViewController.h"

#include "collaboration/CapManager.h"
#include "model/TODOItem.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ArrayTableModel.h"
#include "shell/RecentItemsManager.h"
#include "ui/lists/ItemCustomCell.h"
#include "ui/main/FontTier.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

RecentItemsViewController::RecentItemsViewController(RecentItemsManager& recentItems, QWidget* parent)
    : QWidget(parent), m_recentItems(recentItems),
      m_model(new ArrayTableModel(recentItems.recentItemsArrayController(), this)), m_table(new QTableView(this))
{
    setObjectName(QStringLiteral("recentItemsView"));
    // A child widget does not fill its own background by default, so the white set below would not
    // be painted without this.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    ArrayTableModel::Column title;
    title.title = QStringLiteral("Item");
    // Other roles get an empty value; a name such as " Call Bob " is given as "Call Bob".
    title.data = [](const ManagedObject& object, int role) -> QVariant {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
            return {};
        return static_cast<const TODOItem&>(object).name().trimmed();
    };
    m_model->addColumn(title);

    m_table->setObjectName(QStringLiteral("recentItemsTable"));
    m_table->setAccessibleName(QStringLiteral("Recent Items"));
    m_table->setModel(m_model);
    // Must follow setModel, which installs a fresh selection model and would replace this one.
    m_table->setSelectionModel(m_model->selectionModel());
    // Each row is drawn as the item's row in its quadrant: icon, due date, completion, tags, owner,
    // files, recurrence, link and star.
    m_table->setItemDelegate(new ItemCustomCell({}, m_table));
    // The owner's avatar shows only with the team features.
    CapManager::sharedInstance().whenCollaborationChanges(m_table, [table = m_table] { table->viewport()->update(); });
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->horizontalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    FontTier::followRowHeight(*m_table);
    // The activated index is not passed on; the slot goes by the selection.
    connect(m_table, &QAbstractItemView::activated, this, &RecentItemsViewController::openSelectedItem);
    // Focus given to this view lands in the table, so the arrow keys work at once.
    setFocusProxy(m_table);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
}

void RecentItemsViewController::openSelectedItem()
{
    const ArrayController& list = m_recentItems.recentItemsArrayController();
    const int row = list.selectionIndex();
    // A negative index means no row is selected; the window then stays open.
    if (row < 0)
        return;
    Q_EMIT itemOpened(static_cast<TODOItem*>(list.objectAt(row)));
    Q_EMIT closeRequested();
}

void RecentItemsViewController::keyPressEvent(QKeyEvent* event)
{
    // Key presses the table ignores travel up to this parent widget.
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}
