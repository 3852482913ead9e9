#pragma once

#include <QList>
#include <QListView>

// Tag tokens in a wrapping row (the item filter's and the project list's tag choices). A plain
// click adds a token to the selection or takes it out, leaving the others alone; a Ctrl-click
// selects the clicked token only. Backspace or Delete asks for the selected tags to be deleted.
// Every change of the selection, by mouse or keyboard, is told with the selection before and after.
class TokenCollectionView : public QListView
{
    Q_OBJECT
public:
    explicit TokenCollectionView(QWidget* parent = nullptr);

    // The selected rows, ascending.
    QList<int> selectedRows() const;

Q_SIGNALS:
    void deleteSelectedTags();
    void selectionChangedFrom(const QList<int>& previous, const QList<int>& following);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reportChange(const QList<int>& previous);
};
