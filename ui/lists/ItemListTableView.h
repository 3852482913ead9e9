#pragma once

#include "platform/widgets/EditedRowTableView.h"

#include <QPersistentModelIndex>

class MainWindowController;

// A list of items in the window's centre (the inbox, the master list) and the keys they share: Tab
// and Shift+Tab leave the list, Space shows or hides the detail panel, the left arrow goes to the
// choices list on the list's own row. It also keeps the row whose title is being typed.
class ItemListTableView : public EditedRowTableView
{
    Q_OBJECT
public:
    // `choicesRow`: the list's row among the choices (a MainWindowController view type).
    ItemListTableView(int choicesRow, QWidget* parent);
    ~ItemListTableView() override;

    using QTableView::edit;

protected:
    virtual MainWindowController& mainWindow() const = 0;
    // The typing of a title started: its editor opened, or a key was typed into it.
    virtual void titleEditingStarted() = 0;
    // The typing of a title ended: its editor closed with `hint`, or went without closing when the
    // rows under it were reset or removed (NoHint).
    virtual void titleEditingEnded(QAbstractItemDelegate::EndEditHint hint) = 0;

    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    int editedRow() const override;

private:
    const int m_choicesRow;
    QPersistentModelIndex m_editedIndex;
    // The open editor, only compared: a reset of the rows deletes it without closing it.
    const QWidget* m_openEditor = nullptr;
    QMetaObject::Connection m_openEditorGone;
};
