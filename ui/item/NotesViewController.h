#pragma once

#include "model/TODOItem.h"
#include "platform/ObjectHandle.h"
#include "ui/main/SubTaskTextView.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class ArrayController;
class QFocusEvent;
class QToolButton;
class QXRestManager;
class SelectionBinding;
class TODOItem;

// The notes editor of the item panel; its check boxes tick with a click. Lines that begin with a
// bullet or a check box ("-", "*", "+", "☐", "☑") make a light checklist: Return continues the
// prefix on the next line (a ticked box becomes an empty one), Return on a line that holds only the
// prefix removes that line, and the add-check-box command starts a new "☐ " line. While the notes
// are being written the item stays in the editing hold; the text is written into the item when
// editing ends (the focus leaves, Escape), as one edit.
class NotesViewController : public QWidget
{
    Q_OBJECT
public:
    static const QString kComponent; // "textViewNotesViewController"

    // Opens a link clicked in the notes (through the item link policy in the program).
    using LinkOpener = std::function<void(const QUrl& link)>;

    explicit NotesViewController(QXRestManager& rest, QWidget* parent = nullptr);

    void setRepresentedObject(ArrayController* controller);
    TODOItem* getItem() const;
    void setLinkOpener(LinkOpener opener) { m_linkOpener = std::move(opener); }

    SubTaskTextView* notesTextView() const { return m_notesTextView; }
    QString editingText() const { return m_editingText; }
    bool isEditing() const { return m_editing; }

public Q_SLOTS:
    // Takes the focus and loads the item's notes.
    void focus();
    // Ends editing and asks the panel to close the editor.
    void save();
    // Starts a new empty check box line at the caret.
    void addSubtask();

Q_SIGNALS:
    // The panel puts its notes summary back.
    void unstackNotes();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged();
    void beginEditing();
    void endEditing();
    void focusLeft(const QFocusEvent* event);
    bool insertNewline();
    bool openLinkAt(const QPoint& viewportPoint);

    QXRestManager& m_rest;
    SelectionBinding* m_selection = nullptr;
    SubTaskTextView* m_notesTextView = nullptr;
    QToolButton* m_addCheckBox = nullptr;
    LinkOpener m_linkOpener;
    QString m_editingText;
    bool m_editing = false;
    ObjectHandle<TODOItem> m_editingItem;
    bool m_loading = false; // the program, not the user, is changing the text
};
