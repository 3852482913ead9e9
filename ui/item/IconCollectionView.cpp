#include "ui/item/IconCollectionView.h"

#include "ui/item/IconViewBox.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>

namespace {

bool carriesFilesOrText(const QMimeData* data)
{
    return data && (data->hasUrls() || data->hasText());
}

} // namespace

IconCollectionView::IconCollectionView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("fileGrid"));
    setAccessibleName(tr("Files"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setWrapping(true);
    setGridSize(QSize(IconViewBox::kTileWidth + 4, IconViewBox::kTileHeight + 4));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new IconViewBox(this));
    // Dropped files reach the viewport, which a static list sets to refuse drops.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
}

void IconCollectionView::editFilenameOfSelection()
{
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.size() == 1)
        startFilenameEditing(selected.first());
}

void IconCollectionView::startFilenameEditing(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    if (state() == EditingState && currentIndex() == index) {
        // Editing ends; the name typed so far is kept.
        setFocus(Qt::OtherFocusReason);
        return;
    }
    setCurrentIndex(index);
    edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

void IconCollectionView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        editFilenameOfSelection();
    else if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && m_delegate.deletePressed)
        m_delegate.deletePressed(this);
    // Then the grid's own handling: moving the selection, typing a name to select it.
    QListView::keyPressEvent(event);
}

void IconCollectionView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool plainClick = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
    // The click takes the focus from the name field before it arrives here, which closes the field.
    const bool wasEditing = (state() == EditingState && currentIndex() == index) || m_closedByThisClick == index;
    if (plainClick && index.isValid() && wasEditing) {
        // A click on the tile whose name is being edited ends the editing.
        setFocus(Qt::OtherFocusReason);
    } else if (plainClick && index.isValid() && selectionModel() && selectionModel()->isSelected(index)
               && selectionModel()->selectedIndexes().size() == 1) {
        // On the next turn, so that a double click can still take it back.
        m_pendingEdit = index;
        QMetaObject::invokeMethod(this, [this] {
            if (m_pendingEdit.isValid())
                startFilenameEditing(m_pendingEdit);
            m_pendingEdit = QPersistentModelIndex();
        }, Qt::QueuedConnection);
    }
    QListView::mousePressEvent(event);
}

void IconCollectionView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    m_closedByThisClick = currentIndex();
    QMetaObject::invokeMethod(this, [this] { m_closedByThisClick = QPersistentModelIndex(); }, Qt::QueuedConnection);
    QListView::closeEditor(editor, hint);
}

// A name being typed stays as typed: a change of the item in the store meanwhile (a sync, another
// file's upload) repaints the tiles, but would otherwise write the stored name over the editor.
void IconCollectionView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (state() == EditingState && topLeft == bottomRight && topLeft == currentIndex()) {
        viewport()->update();
        return;
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
}

void IconCollectionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_pendingEdit = QPersistentModelIndex();
    if (state() == EditingState)
        setFocus(Qt::OtherFocusReason);
    if (event->button() == Qt::LeftButton && m_delegate.doubleClick && indexAt(event->position().toPoint()).isValid()) {
        m_delegate.doubleClick(this);
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

void IconCollectionView::dragEnterEvent(QDragEnterEvent* event)
{
    if (carriesFilesOrText(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void IconCollectionView::dragMoveEvent(QDragMoveEvent* event)
{
    if (carriesFilesOrText(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void IconCollectionView::dropEvent(QDropEvent* event)
{
    const bool taken = m_delegate.acceptDrop && m_delegate.acceptDrop(event->mimeData());
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
