/*
 * Builds a table and two buttons over the manager's array controller and keeps the table's
 * selection and the list's selection equal. A click or key in the table reaches the list through
 * takeViewSelection, and a change or reset of the list comes back through showControllerSelection;
 * one shared flag stops each from answering the other. Painting asks this controller for the row
 * painter and the cell values of the row. Opening and clearing act at once and leave their last
 * step to a delayed call, and closing is passed on to the window controller.
 */
#include "collaboration/AttentionNeededViewController.h"

#include "collaboration/AttentionNeededWindowController.h"
#include "collaboration/MainWindowSelection.h"
#include "collaboration/QXNotificationManager.h"
#include "model/TODOItem.h"
#include "platform/ObjectHandle.h"
#include "platform/widgets/ValueTransformerRegistry.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

const QString AttentionNeededViewController::kIconTransformerName = QStringLiteral("ImageTransformerEnhanced");

namespace {

constexpr int kMargin = 6;

// Paints each row from the cell values of its entry through the program's item row painter; until
// one is installed a row shows the item's title.
class RowDelegate final : public QStyledItemDelegate
{
public:
    explicit RowDelegate(const AttentionNeededViewController& controller, QObject* parent)
        : QStyledItemDelegate(parent), m_controller(controller)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Looked up at every paint, so a painter installed later takes effect without a new
        // delegate.
        if (const ItemRowPainter* rowPainter = m_controller.rowPainter()) {
            rowPainter->paint(*painter, option, m_controller.cellValuesForRow(index.row()));
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The height is the painter's and does not depend on the row, as the table's uniform item
        // sizes require.
        if (const ItemRowPainter* rowPainter = m_controller.rowPainter())
            return QSize(option.rect.width(), rowPainter->rowHeight());
        return QStyledItemDelegate::sizeHint(option, index);
    }

private:
    // The delegate belongs to the table, which is gone by the end of the controller's destructor,
    // so the reference does not outlive its target.
    const AttentionNeededViewController& m_controller;
};

// Return and Enter open the selected item, as a double click does.
class OpenOnReturn final : public QObject
{
public:
    OpenOnReturn(AttentionNeededViewController& controller, QObject* parent) : QObject(parent), m_controller(controller) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_controller.openSelectedItem();
                // Consumes the key, even when nothing is selected, so the table does not handle it
                // as well. Other events take the normal path.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    AttentionNeededViewController& m_controller;
};

} // namespace

// The manager is kept by reference and must outlive this object; the timing is copied. The view
// becomes a child of viewParent, which may therefore delete it first.
AttentionNeededViewController::AttentionNeededViewController(QXNotificationManager& manager, const Timing& timing,
                                                             QWidget* viewParent)
    : m_manager(manager), m_timing(timing), m_view(new QWidget(viewParent))
{
    m_view->setObjectName(QStringLiteral("attentionNeededView"));
    QPalette white = m_view->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    m_view->setPalette(white);
    // Without this the widget would not fill its background with the white Window colour set
    // above.
    m_view->setAutoFillBackground(true);

    AttentionNeededArrayController& list = m_manager.attentionNeededArrayController();
    m_table = new QListView(m_view);
    m_table->setObjectName(QStringLiteral("attentionNeededTable"));
    m_table->setAccessibleName(tr("Items that need attention"));
    m_table->setModel(&list);
    m_table->setItemDelegate(new RowDelegate(*this, m_table));
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setUniformItemSizes(true);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->installEventFilter(new OpenOnReturn(*this, m_table));
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this] { openSelectedItem(); });
    // The selection model exists only once setModel has run, and another setModel would create a
    // new one that this connection does not follow.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { takeViewSelection(); });
    // A model reset clears the table's selection without a selectionChanged signal. This
    // connection is made after setModel, so it runs after the table's own reset handling and can
    // put the list's selection back.
    connect(&list, &QAbstractItemModel::modelReset, this, [this] { showControllerSelection(); });
    connect(&list, &AttentionNeededArrayController::selectionChanged, this, [this] { showControllerSelection(); });

    m_clearAllButton = new QPushButton(tr("Clear All"), m_view);
    m_clearAllButton->setObjectName(QStringLiteral("attentionNeededClearAllButton"));
    m_clearAllButton->setAccessibleName(tr("Clear all items that need attention"));
    connect(m_clearAllButton, &QPushButton::clicked, this, [this] { clearAll(); });
    m_openButton = new QPushButton(tr("Open"), m_view);
    m_openButton->setObjectName(QStringLiteral("attentionNeededOpenButton"));
    m_openButton->setAccessibleName(tr("Open the selected item"));
    connect(m_openButton, &QPushButton::clicked, this, [this] { openSelectedItem(); });

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    buttons->addWidget(m_clearAllButton);
    buttons->addStretch();
    buttons->addWidget(m_openButton);
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    // The list exists before this view and may already have a selection.
    showControllerSelection();
}

AttentionNeededViewController::~AttentionNeededViewController()
{
    // The pointer is guarded: if the parent widget has already deleted the view, it is null and
    // this does nothing.
    delete m_view;
}

void AttentionNeededViewController::setRowPainter(std::shared_ptr<const ItemRowPainter> painter)
{
    m_rowPainter = std::move(painter);
    // Rows may have another height now.
    m_table->reset();
    // Resetting the table dropped its selection but not the list's, so it is copied back from
    // there.
    showControllerSelection();
}

bool AttentionNeededViewController::show()
{
    // Comes first, so that the count below is that of the checked list. An empty list returns
    // before the selection is touched.
    m_manager.check();
    AttentionNeededArrayController& list = m_manager.attentionNeededArrayController();
    if (list.count() == 0)
        return false;
    // The table follows through the list's selectionChanged signal.
    list.setSelectionIndex(0);
    m_table->scrollToTop();
    return true;
}

void AttentionNeededViewController::close()
{
    // Without a window controller, or after it is destroyed, closing does nothing.
    if (m_delegate)
        m_delegate->close();
}

void AttentionNeededViewController::openSelectedItem()
{
    const QList<TODOItem*> selected = m_manager.attentionNeededArrayController().selectedObjects();
    // With nothing selected the window stays open and no removal is scheduled.
    if (selected.isEmpty())
        return;
    TODOItem* item = selected.first();
    if (m_mainWindow)
        m_mainWindow->selectItem(item);
    close();
    // The item may be deleted, and its deletion saved, by then.
    m_timing.callAfter(std::chrono::milliseconds(500), this, [this, kept = ObjectHandle<TODOItem>(item)] {
        // Opening the same item twice within the 500 ms schedules two removals; the second finds
        // no such item and leaves the rows as they are.
        if (kept)
            m_manager.attentionNeededArrayController().removeObject(kept);
    });
}

void AttentionNeededViewController::clearAll()
{
    // The notifications go at once, while the window stays for another 100 ms.
    m_manager.removeAllNotifications();
    m_timing.callAfter(std::chrono::milliseconds(100), this, [this] { close(); });
}

ItemRowCellValues AttentionNeededViewController::cellValuesForRow(int row) const
{
    ItemRowCellValues values;
    const QList<TODOItem*> arranged = m_manager.attentionNeededArrayController().arrangedObjects();
    // A row outside the list gets default values with no item set, so a caller may pass a row that
    // has just gone.
    if (row < 0 || row >= arranged.size())
        return values;
    TODOItem* item = arranged.at(row);
    values.item = item;
    values.title = item->name().trimmed();
    values.notes = item->descriptionText();
    ValueTransformerRegistry& transformers = ValueTransformerRegistry::shared();
    // With no such transformer the icon keeps its default, and a result that cannot be converted
    // to QImage gives a null image. The item is passed as ManagedObject*, the same type that
    // ItemRole uses.
    if (transformers.contains(kIconTransformerName))
        values.icon = transformers.transformedValue(kIconTransformerName, QVariant::fromValue<ManagedObject*>(item))
                          .value<QImage>();
    values.completionPercentage = double(item->completionPercentage());
    values.dueDate = item->dueDate();
    values.frequency = item->frequency();
    values.link = item->macResourceURL();
    values.ownerUsername = item->ownerUsername();
    values.starred = item->starred();
    values.tags = item->getTagNames();
    values.hasFiles = !item->files().isEmpty();
    values.highlight = false;
    values.ownerNotInProject = false;
    return values;
}

void AttentionNeededViewController::showControllerSelection()
{
    // The flag is set while takeViewSelection hands its rows to the list, whose selectionChanged
    // signal leads back here. Every path that sets it must also clear it, or the two selections
    // stop following each other.
    if (m_syncingSelection)
        return;
    m_syncingSelection = true;
    AttentionNeededArrayController& list = m_manager.attentionNeededArrayController();
    QItemSelection selection;
    const QList<TODOItem*> arranged = list.arrangedObjects();
    for (TODOItem* item : list.selectedObjects()) {
        // An item with two rows is selected at the first of them.
        const QModelIndex index = list.index(int(arranged.indexOf(item)));
        selection.select(index, index);
    }
    // ClearAndSelect replaces the old selection, so an empty one leaves no row selected.
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Moves the current row, from which the arrow keys go on, to the selected one; NoUpdate keeps
    // the selection just made.
    if (!selection.isEmpty())
        m_table->selectionModel()->setCurrentIndex(selection.indexes().first(), QItemSelectionModel::NoUpdate);
    m_syncingSelection = false;
}

void AttentionNeededViewController::takeViewSelection()
{
    if (m_syncingSelection)
        return;
    m_syncingSelection = true;
    AttentionNeededArrayController& list = m_manager.attentionNeededArrayController();
    const QList<TODOItem*> arranged = list.arrangedObjects();
    QList<TODOItem*> selected;
    // Rows become items through the arranged list, and a row past its end is skipped.
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        if (index.row() < arranged.size())
            selected.append(arranged.at(index.row()));
    list.setSelectedObjects(selected);
    m_syncingSelection = false;
}
