#pragma once

#include "ui/item/ItemTextEditSession.h"

#include <QPlainTextEdit>

class AlertPresenter;
class ArrayController;
class QXRestManager;
class SelectionBinding;
class TODOItem;

// The item panel's title editor: it shows the shown item's name and, while the user types, holds
// the selected items under "nameTextViewItemViewController". A title longer than 512 characters is
// kept but told about at every change; Return and Tab do not edit the title but move on to the
// comment input. Leaving the editor commits the title without its surrounding blanks and line
// breaks, as one edit.
class ItemTitleEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int kTitleLimit = 512;

    ItemTitleEditor(QXRestManager& rest, AlertPresenter& alerts, QWidget* parent = nullptr);

    void setRepresentedObject(ArrayController* controller);
    TODOItem* getItem() const;
    bool isEditing() const { return m_session.isEditing(); }

Q_SIGNALS:
    // Return or Tab: the conversation's comment input takes the focus.
    void gotoCommentInput();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showTitle();
    // To the next control that Tab reaches, past the text editor's own refusal to leave by Tab.
    void moveFocusOn();
    void userChanged();
    void endEditing();

    AlertPresenter& m_alerts;
    SelectionBinding* m_selection = nullptr;
    ItemTextEditSession m_session;
    bool m_loading = false;
};
