#pragma once

#include <QListView>

// The followers strip of the item panel. Any click on it, left or right, asks for the followers
// menu and then selects as a left click does; Return and the menu key ask for the menu too.
class FollowersCollectionView : public QListView
{
    Q_OBJECT
public:
    explicit FollowersCollectionView(QWidget* parent = nullptr);

Q_SIGNALS:
    void showFollowersMenu(FollowersCollectionView* view);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
