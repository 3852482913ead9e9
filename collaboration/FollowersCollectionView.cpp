/*
 * Shows followers as a single row of icons and turns clicks and some keys into requests for a
 * menu. The signal carries the view itself, so a receiver knows which strip to open the menu for.
 */
#include "collaboration/FollowersCollectionView.h"

#include <QKeyEvent>
#include <QMouseEvent>

FollowersCollectionView::FollowersCollectionView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("followersCollectionView"));
    setAccessibleName(tr("Followers"));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void FollowersCollectionView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        QListView::mousePressEvent(event);
        return;
    }
    // The signal goes out before the base class handles the press, so directly connected receivers
    // run before the selection changes.
    Q_EMIT showFollowersMenu(this);
    if (event->button() == Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    // The press is replayed with the left button at the same position and with the same modifiers,
    // so the base class selects as it would for a left click.
    QMouseEvent asLeftClick(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                            Qt::LeftButton, Qt::LeftButton, event->modifiers(), event->pointingDevice());
    QListView::mousePressEvent(&asLeftClick);
}

void FollowersCollectionView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Menu:
        // These keys stop here, so the base class does not also treat Return as activating the
        // current entry.
        Q_EMIT showFollowersMenu(this);
        return;
    default:
        QListView::keyPressEvent(event);
    }
}
