/*
 * Lays tokens out as wrapping icons and changes what a click means by flipping the Ctrl modifier
 * before QListView sees it. Both event handlers take the selected rows before and after the base
 * class acts, and reportChange signals only a difference.
 */
#include "ui/main/TokenCollectionView.h"

#include "ui/main/TokenCollectionViewItem.h"

#include <QKeyEvent>
#include <QMouseEvent>

TokenCollectionView::TokenCollectionView(QWidget* parent) : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setSpacing(3);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new TokenCollectionViewItem(this));
}

QList<int> TokenCollectionView::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.append(index.row());
    // selectedIndexes promises no order; sorted lists let reportChange compare two selections with
    // a plain !=.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TokenCollectionView::mousePressEvent(QMouseEvent* event)
{
    // A plain click toggles one token as a Ctrl-click would, and a Ctrl-click selects one alone.
    const QList<int> previous = selectedRows();
    // The XOR adds Ctrl when it is not held and removes it when it is; other modifiers such as
    // Shift pass unchanged.
    QMouseEvent flipped(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                        event->button(), event->buttons(), event->modifiers() ^ Qt::ControlModifier,
                        event->pointingDevice());
    QListView::mousePressEvent(&flipped);
    // The base class marked the copy, so its verdict is carried back to the real event.
    event->setAccepted(flipped.isAccepted());
    reportChange(previous);
}

void TokenCollectionView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        Q_EMIT deleteSelectedTags();
    // Taken after the delete signal, so a selection change made by a directly connected receiver
    // is not reported as the key's.
    const QList<int> previous = selectedRows();
    QListView::keyPressEvent(event);
    reportChange(previous);
}

void TokenCollectionView::reportChange(const QList<int>& previous)
{
    const QList<int> following = selectedRows();
    if (following != previous)
        Q_EMIT selectionChangedFrom(previous, following);
}
