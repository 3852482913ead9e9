#include "ui/lists/InboxTableView.h"

#include "platform/widgets/ArrayController.h"
#include "sync/QXRestManager.h"
#include "ui/lists/InboxViewController.h"
#include "ui/main/MainWindowController.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Escape in a title being typed ends the typing and keeps what was typed, as a click elsewhere does.
class EscapeEndsEditing : public QObject
{
public:
    EscapeEndsEditing(QAbstractItemView& view, QObject* parent) : QObject(parent), m_view(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_view.setFocus(Qt::OtherFocusReason);
            return true;
        }
        Q_UNUSED(watched);
        return false;
    }

private:
    QAbstractItemView& m_view;
};

} // namespace

InboxTableView::InboxTableView(InboxViewController& controller, QWidget* parent)
    : ItemListTableView(MainWindowController::InboxView, parent), m_controller(controller)
{
}

MainWindowController& InboxTableView::mainWindow() const
{
    return m_controller.mainWindow();
}

void InboxTableView::titleEditingStarted()
{
    m_controller.titleEditingStarted();
}

bool InboxTableView::event(QEvent* event)
{
    // The new-item keys belong to the list while it has the focus.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::New)) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void InboxTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::New)) {
        m_controller.addNewItemtoInbox();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        m_controller.removeSelectedItems();
        event->accept();
        return;
    }
    ItemListTableView::keyPressEvent(event);
}

void InboxTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    if (indexAt(event->position().toPoint()).isValid())
        m_controller.openSelectedItems();
    else
        m_controller.addNewItemtoInbox();
    event->accept();
}

void InboxTableView::contextMenuEvent(QContextMenuEvent* event)
{
    const int row = rowAt(event->pos().y());
    ArrayController& items = m_controller.arrayController();
    if (row >= 0 && !items.selectionIndexes().contains(row))
        items.setSelectionIndex(row);
    m_controller.showContextMenu(event->globalPos());
}

bool InboxTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!ItemListTableView::edit(index, trigger, event))
        return false;
    if (QWidget* editor = indexWidget(index))
        editor->installEventFilter(new EscapeEndsEditing(*this, editor));
    return true;
}

void InboxTableView::titleEditingEnded(QAbstractItemDelegate::EndEditHint hint)
{
    // On the next turn, once the table has finished with the key that ended the typing (and never
    // after the window has gone: an editor also closes while the window is taken down).
    const bool returnKey = hint == QAbstractItemDelegate::SubmitModelCache;
    QMetaObject::invokeMethod(
        &m_controller,
        [controller = &m_controller, returnKey, entry = m_controller.addingItemURI()] {
            controller->titleEditingEnded(returnKey, entry);
        },
        Qt::QueuedConnection);
}

// A change in the store (the item's sync marks, a repaint) never overwrites a title being typed: the
// edited row repaints its state column only.
int InboxTableView::columnRepaintedWhileEditing() const
{
    return InboxViewController::kStateColumn;
}

void InboxTableView::startDrag(Qt::DropActions supportedActions)
{
    // While the rows travel, merges leave their items alone.
    QXRestManager& rest = *m_controller.mainWindow().services().rest;
    ArrayController& items = m_controller.arrayController();
    const QModelIndexList rows = selectionModel()->selectedRows(InboxViewController::kNameAndDescriptionColumn);
    if (rows.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(model()->mimeData(rows));
    drag->setPixmap(viewport()->grab(visualRect(rows.first())));
    rest.setEditingObjects(items.selectedObjects(), InboxViewController::kDragComponent);
    if (m_dragPerformer) {
        m_dragPerformer(*drag);
        drag->deleteLater();
    } else {
        // The drag deletes itself when it ends.
        drag->exec(supportedActions, Qt::MoveAction);
    }
    rest.setEditingObjects({}, InboxViewController::kDragComponent);
    items.rearrangeObjects();
}

// Content of other programs lands on the list as a whole, as a move; the program's own item drags
// are not taken here.
void InboxTableView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_controller.canTakeDrop(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void InboxTableView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!m_controller.canTakeDrop(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void InboxTableView::dropEvent(QDropEvent* event)
{
    if (!m_controller.acceptDrop(*event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
