#pragma once

#include <QListView>

#include <functional>

class QMimeData;

// The grid of an item's files: it takes dropped files and text, Return starts editing the name of
// the one selected file, Delete asks to delete the selection, a double click asks to open, and a
// click on a tile that is selected already starts (or ends) editing its name.
class IconCollectionView : public QListView
{
    Q_OBJECT
public:
    // What the grid asks of the files view; a request left unset is not made.
    struct Delegate
    {
        std::function<void(IconCollectionView*)> doubleClick;
        std::function<void(IconCollectionView*)> deletePressed;
        // Whether the drop was taken.
        std::function<bool(const QMimeData*)> acceptDrop;
    };

    explicit IconCollectionView(QWidget* parent = nullptr);

    void setCollectionDelegate(Delegate delegate) { m_delegate = std::move(delegate); }
    // Starts editing the name of the one selected tile; nothing with none or several selected.
    void editFilenameOfSelection();
    // Starts editing the tile's name, or ends it when its name is being edited.
    void startFilenameEditing(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = {}) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    Delegate m_delegate;
    QPersistentModelIndex m_pendingEdit;       // a click asked to edit this tile's name on the next turn
    QPersistentModelIndex m_closedByThisClick; // the name field closed in the event being handled
};
