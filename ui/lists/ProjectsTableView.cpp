/*
 * Passes mouse, key, focus and drag events on to the project list and does the drawing and layout
 * around its rows. Two optional bars sit in the viewport's margins, and a separate scroll bar
 * between them mirrors the hidden built-in one. A drag moves through dragMoveEvent, which turns
 * the pointer position into a target, asks the list to validate it and stores it for paintEvent to
 * draw; dropEvent works the target out again before handing the data over. The delegate draws the
 * row background itself and leaves the contents to cells supplied by the list.
 */
#include "ui/lists/ProjectsTableView.h"

#include "model/TODOList.h"
#include "platform/widgets/ArrayTableModel.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/NameProjectTableCellView.h"
#include "ui/lists/ProjectCountersTableCellView.h"

#include <algorithm>

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace {

TODOList* projectOf(const QModelIndex& index)
{
    return static_cast<TODOList*>(index.data(ArrayTableModel::ObjectRole).value<ManagedObject*>());
}

} // namespace

ProjectsTableView::ProjectsTableView(NSTableProjects& list, QWidget* parent) : QTableView(parent), m_list(list)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Fixed sections together with the default size keep the rows at one height, whatever their
    // contents.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(NSTableProjects::kRowHeight);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setFocusPolicy(Qt::StrongFocus);
    // Up and down move between projects; Tab goes on to the window's next control.
    setTabKeyNavigation(false);

    // The table's own scroll bar would run the whole height, over the bars; it keeps scrolling (by
    // wheel and keys) unseen, and a bar of the rows' height shows and moves the same position.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsScrollBar = new QScrollBar(Qt::Vertical, this);
    m_rowsScrollBar->setObjectName(QStringLiteral("projectRowsScrollBar"));
    m_rowsScrollBar->hide();
    QScrollBar* position = verticalScrollBar();
    // Whether the rows overflow follows from this range, so a change also has to recompute the
    // right margin and the visibility of the visible bar, which updateGeometries does.
    connect(position, &QScrollBar::rangeChanged, this, [this, position](int minimum, int maximum) {
        m_rowsScrollBar->setRange(minimum, maximum);
        m_rowsScrollBar->setPageStep(position->pageStep());
        m_rowsScrollBar->setSingleStep(position->singleStep());
        updateGeometries();
    });
    // The two bars drive each other. This does not loop, because QScrollBar emits valueChanged
    // only when the value really differs.
    connect(position, &QScrollBar::valueChanged, m_rowsScrollBar, &QScrollBar::setValue);
    connect(m_rowsScrollBar, &QScrollBar::valueChanged, position, &QScrollBar::setValue);
}

// The built-in bar keeps its range while its policy hides it, so a range wider than one value
// means that some rows lie outside the viewport.
bool ProjectsTableView::rowsOverflow() const
{
    return verticalScrollBar()->maximum() > verticalScrollBar()->minimum();
}

// The bar becomes a child of the table, which then owns it. Its size hint decides how much of the
// top margin is reserved, and the other three margins are kept.
void ProjectsTableView::setTopBar(QWidget* bar)
{
    m_topBar = bar;
    bar->setParent(this);
    const QMargins margins = viewportMargins();
    setViewportMargins(margins.left(), bar->sizeHint().height(), margins.right(), margins.bottom());
    placeBars();
}

void ProjectsTableView::setBottomBar(QWidget* bar)
{
    m_bottomBar = bar;
    bar->setParent(this);
    const QMargins margins = viewportMargins();
    setViewportMargins(margins.left(), margins.top(), margins.right(), bar->sizeHint().height());
    placeBars();
}

// Lays out the bars in the margins and the scroll bar between them. Heights are read from the size
// hints each time, and a bar that was not set counts as height 0.
void ProjectsTableView::placeBars()
{
    const QRect area = contentsRect();
    const int top = m_topBar ? m_topBar->sizeHint().height() : 0;
    const int bottom = m_bottomBar ? m_bottomBar->sizeHint().height() : 0;
    if (m_topBar)
        m_topBar->setGeometry(area.left(), area.top(), area.width(), top);
    if (m_bottomBar)
        m_bottomBar->setGeometry(area.left(), area.bottom() + 1 - bottom, area.width(), bottom);
    const int width = m_rowsScrollBar->sizeHint().width();
    m_rowsScrollBar->setGeometry(area.right() + 1 - width, area.top() + top, width, area.height() - top - bottom);
    m_rowsScrollBar->setVisible(rowsOverflow());
}

void ProjectsTableView::resizeEvent(QResizeEvent* event)
{
    // The base class goes first so that the scroll range already fits the new size when placeBars
    // decides whether to show the scroll bar.
    QTableView::resizeEvent(event);
    placeBars();
}

// The table sets its margins for its headers anew whenever its geometry changes; the bars keep
// their room above and below the rows.
void ProjectsTableView::updateGeometries()
{
    QTableView::updateGeometries();
    const QMargins margins = viewportMargins();
    const int top = m_topBar ? m_topBar->sizeHint().height() : 0;
    const int bottom = m_bottomBar ? m_bottomBar->sizeHint().height() : 0;
    const int right = rowsOverflow() ? m_rowsScrollBar->sizeHint().width() : 0;
    // The top and bottom margins only have to be large enough, but the right one must match
    // exactly, since it has to shrink back to 0 once the rows fit. Margins that are already right
    // are left alone, because setting them changes the geometry again.
    if (margins.top() < top || margins.bottom() < bottom || margins.right() != right)
        setViewportMargins(margins.left(), margins.top() < top ? margins.top() + top : margins.top(), right,
                           std::max(margins.bottom(), bottom));
    placeBars();
}

// Splits a row into three zones: the upper quarter means before it, the lower quarter after it,
// and the middle onto it. With rows 64 high the edge is 16, so offsets 0 to 15 give {row, true},
// 16 to 47 give {row, false} and 48 to 63 give {row + 1, true}. A point on no row means the end of
// the list.
ProjectListDragAndDrop::Target ProjectsTableView::dropTargetAt(const QPoint& viewportPoint) const
{
    const QModelIndex index = indexAt(viewportPoint);
    if (!index.isValid())
        return {model()->rowCount(), true};
    const QRect row = visualRect(index);
    const int edge = row.height() / 4;
    if (viewportPoint.y() < row.top() + edge)
        return {index.row(), true};
    if (viewportPoint.y() > row.bottom() - edge)
        return {index.row() + 1, true};
    return {index.row(), false};
}

// ---- Mouse, keys and focus ----------------------------------------------------------------------------

void ProjectsTableView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        // The selection stays; with none, the first project is chosen.
        event->accept();
        m_list.emptySpaceClicked();
        return;
    }
    // The base class updates the selection first, so the list finds the clicked row already
    // selected in rowClicked. Other buttons may change the selection but are not reported as a
    // click.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_list.rowClicked();
}

void ProjectsTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        m_list.emptySpaceDoubleClicked();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void ProjectsTableView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    // A right click on an unselected row selects it first, so that the selection and the clicked
    // row agree while the menu is open.
    if (index.isValid() && !selectionModel()->isRowSelected(index.row(), QModelIndex()))
        selectRow(index.row());
    // The clicked row must be set before exec and cleared after it: exec blocks until the menu
    // closes, and a chosen action runs within that time. Empty space is passed as -1.
    m_list.setClickedRow(index.isValid() ? index.row() : -1);
    m_list.contextMenu()->exec(event->globalPos());
    m_list.setClickedRow(-1);
}

void ProjectsTableView::keyPressEvent(QKeyEvent* event)
{
    // The list gets each key first, and only keys it does not handle reach the table's own
    // navigation.
    if (m_list.keyPressed(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ProjectsTableView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    m_list.becameFirstResponder();
}

// The name is edited by the row's name cell, which holds the project out of merges meanwhile.
bool ProjectsTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    Q_UNUSED(event);
    // The view calls edit() for many kinds of event, so triggers that were not enabled in the
    // constructor have to be turned away here.
    if (!index.isValid() || !(editTriggers() & trigger))
        return false;
    m_list.findAndEditProject(projectOf(index));
    // False tells the view that no delegate editor was opened, so it does not enter its own
    // editing state.
    return false;
}

// ---- Dragging -----------------------------------------------------------------------------------------

void ProjectsTableView::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions);
    if (!m_list.canStartDrag())
        return;
    QList<int> rows;
    // The rows come from the selection, not from the pointer; in single selection mode there is at
    // most one.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(m_list.dragData(rows));
    // The row as it is drawn, fully opaque, under the pointer.
    const QRect rowRect = visualRect(model()->index(rows.first(), 0)).united(
        visualRect(model()->index(rows.first(), NSTableProjects::kNameColumn)));
    drag->setPixmap(viewport()->grab(rowRect));
    // The hot spot is the pointer's place within the row, so the picture does not jump when the
    // drag starts. With the pointer at (50, 140) and the row's corner at (0, 128) it is (50, 12).
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rowRect.topLeft());
    // QDrag::exec disposes of the drag object itself. A performer may never call it, so the object
    // is released here, once the performer has returned.
    if (m_dragPerformer) {
        m_dragPerformer(*drag);
        drag->deleteLater();
        return;
    }
    // Only a move is offered, and the result is not used: no row is removed here, as the list does
    // the moving when it accepts the drop.
    drag->exec(Qt::MoveAction);
}

void ProjectsTableView::dragEnterEvent(QDragEnterEvent* event)
{
    // Every drag is followed: project rows may move, other drags switch the shown project.
    event->acceptProposedAction();
}

void ProjectsTableView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint point = event->position().toPoint();
    const bool projectRows = ProjectListDragAndDrop::hasProjectRows(*event->mimeData());
    ProjectListDragAndDrop::Target target = dropTargetAt(point);
    // For other drags the quarter zones do not count: at any height within row 2 the target is row
    // 2 itself, and below the rows it is the row count.
    if (!projectRows) {
        const QModelIndex hovered = indexAt(point);
        target = {hovered.isValid() ? hovered.row() : model()->rowCount(), false};
    }
    const Qt::DropAction action = m_list.validateDrop(*event->mimeData(), target);
    // Any answer but a move also removes the marker left by the previous position.
    showDropTarget(action == Qt::MoveAction ? std::optional(target) : std::nullopt);
    if (action == Qt::MoveAction && (event->possibleActions() & action)) {
        event->setDropAction(action);
        event->accept();
    } else {
        // Nothing but project rows is ever taken here.
        event->ignore();
    }
}

void ProjectsTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    showDropTarget(std::nullopt);
    QTableView::dragLeaveEvent(event);
}

void ProjectsTableView::dropEvent(QDropEvent* event)
{
    // Cleared before the list is asked, so that the marker disappears even when the drop is
    // refused.
    showDropTarget(std::nullopt);
    const ProjectListDragAndDrop::Target target = dropTargetAt(event->position().toPoint());
    if (m_list.acceptDrop(*event->mimeData(), target)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ProjectsTableView::showDropTarget(const std::optional<ProjectListDragAndDrop::Target>& target)
{
    // Drag moves arrive for every small step of the pointer, so the viewport is repainted only
    // when the target changes. The row and edge are compared only when both targets exist, as a
    // difference in presence has already decided the matter.
    const bool changed = target.has_value() != m_dropTarget.has_value()
        || (target && (target->row != m_dropTarget->row || target->above != m_dropTarget->above));
    m_dropTarget = target;
    if (changed)
        viewport()->update();
}

void ProjectsTableView::paintEvent(QPaintEvent* event)
{
    // The rows are painted first, otherwise they would cover the marker.
    QTableView::paintEvent(event);
    if (!m_dropTarget)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().highlight().color(), 2));
    const int rows = model()->rowCount();
    if (m_dropTarget->above) {
        // A target equal to the row count has no row to stand above, so the line goes to the lower
        // edge of the last row. With three unscrolled rows of 64 that is 128 + 64 = 192.
        const int y = m_dropTarget->row < rows ? rowViewportPosition(m_dropTarget->row)
                                               : rowViewportPosition(rows - 1) + rowHeight(rows - 1);
        painter.drawLine(0, y, viewport()->width(), y);
    } else {
        // drawRect outlines one pixel more than the rectangle's width and height, so both are
        // reduced by 1 to stay within the row.
        painter.drawRect(QRect(0, rowViewportPosition(m_dropTarget->row), viewport()->width() - 1,
                               rowHeight(m_dropTarget->row) - 1));
    }
}

// ---- Rows ---------------------------------------------------------------------------------------------

ProjectRowDelegate::ProjectRowDelegate(NSTableProjects& list, QObject* parent) : QStyledItemDelegate(parent), m_list(list)
{
}

void ProjectRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    TODOList* project = projectOf(index);
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // With the text removed, the style draws just the item's background, such as the selection,
    // and the cells paint their own text over it.
    background.text.clear();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);
    // A row without a project keeps its background but gets no cell, as both cell lookups need the
    // project.
    if (!project)
        return;
    if (index.column() == NSTableProjects::kCounterColumn)
        m_list.counterCell(project)->paint(*painter, option.rect);
    else
        m_list.nameCell(project)->paint(*painter, option.rect);
}
