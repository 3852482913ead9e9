/*
 * Turns keys, focus and drags on the list into calls to the controller and its delegate. A key
 * that leaves the list goes to the delegate, which is fetched anew at each key press and may be
 * null; other keys fall through to QListView. A drag is tested for its data on entering and again
 * on each move, where the controller names the action for the row under the pointer.
 */
#include "ui/main/ChoicesTableView.h"

#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/ChoicesTableViewDelegate.h"

#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace {

bool isRegisteredDrag(const QMimeData* data)
{
    return data && (data->hasUrls() || data->hasText() || data->hasColor());
}

} // namespace

ChoicesTableView::ChoicesTableView(ChoicesTableViewController& controller, QWidget* parent)
    : QListView(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("choicesTableView"));
    setAccessibleName(QStringLiteral("Views"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setFrameShape(QFrame::NoFrame);
}

void ChoicesTableView::keyPressEvent(QKeyEvent* event)
{
    ChoicesTableViewDelegate* delegate = m_controller.delegate();
    if (event->key() == 0 || event->key() == Qt::Key_unknown) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Right && delegate) {
        delegate->enableCenter();
        return;
    }
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // Down leaves the list only from the last row, row 4 of the five. With no selection or no
    // delegate, QListView moves as usual.
    if (event->key() == Qt::Key_Down && delegate && !selected.isEmpty()
        && selected.first().row() == model()->rowCount() - 1) {
        delegate->enableProjectView();
        return;
    }
    QListView::keyPressEvent(event);
}

// Coming into the list with nothing chosen chooses the inbox (once the focus has settled).
void ChoicesTableView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Queued, so that a mouse press that brought the focus selects its own row first. Choosing at
    // once would switch the window to the inbox before the clicked view.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!selectionModel()->hasSelection() && model()->rowCount() > 0)
                setCurrentIndex(model()->index(0, 0));
        },
        Qt::QueuedConnection);
}

void ChoicesTableView::dragEnterEvent(QDragEnterEvent* event)
{
    if (isRegisteredDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ChoicesTableView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!isRegisteredDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // Asking has an effect: validateDrop opens the row's view even when it answers IgnoreAction.
    // Below the last row indexAt gives an invalid index, whose row is -1, and nothing opens.
    const Qt::DropAction action = m_controller.validateDrop(indexAt(event->position().toPoint()).row());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The drag may propose another action, so the controller's answer is set first and then
    // accepted.
    event->setDropAction(action);
    event->accept();
}

// Dropping happens on the view the hover opened, never on the list.
void ChoicesTableView::dropEvent(QDropEvent* event)
{
    event->ignore();
}
