#pragma once

#include "ui/lists/ProjectListDragAndDrop.h"

#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QTableView>

#include <functional>
#include <optional>

class NSTableProjects;
class QDrag;

// The project list's table: rows 64 points high of two cells that the list paints (the counters
// and the name with its tags). It hands the list its clicks, keys, focus and drags, and shows
// where a dragged project would land. Its scroll bar runs beside the rows only, so that the bars
// above and below them keep the list's whole width.
class ProjectsTableView : public QTableView
{
    Q_OBJECT
public:
    explicit ProjectsTableView(NSTableProjects& list, QWidget* parent = nullptr);

    // A bar of controls above the rows.
    void setTopBar(QWidget* bar);
    // A bar of controls below the rows.
    void setBottomBar(QWidget* bar);

    // Where a drop at a point of the viewport lands.
    ProjectListDragAndDrop::Target dropTargetAt(const QPoint& viewportPoint) const;

    // Carries a drag of rows to its end and answers the action it ended with.
    using DragPerformer = std::function<Qt::DropAction(QDrag& drag)>;
    // The desktop carries drags by default (QDrag::exec); tests carry them themselves.
    void setDragPerformer(DragPerformer performer) { m_dragPerformer = std::move(performer); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    void placeBars();
    bool rowsOverflow() const;

    void showDropTarget(const std::optional<ProjectListDragAndDrop::Target>& target);

    NSTableProjects& m_list;
    QWidget* m_topBar = nullptr;
    QWidget* m_bottomBar = nullptr;
    QScrollBar* m_rowsScrollBar = nullptr;
    std::optional<ProjectListDragAndDrop::Target> m_dropTarget;
    DragPerformer m_dragPerformer;
};

// Paints a row's cells: the list's counter cell and name cell of the row's project.
class ProjectRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ProjectRowDelegate(NSTableProjects& list, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    NSTableProjects& m_list;
};
