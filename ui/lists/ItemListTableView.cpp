#include "ui/lists/ItemListTableView.h"

#include "ui/main/MainWindowController.h"

#include <QKeyEvent>
#include <QLineEdit>

ItemListTableView::ItemListTableView(int choicesRow, QWidget* parent)
    : EditedRowTableView(parent), m_choicesRow(choicesRow)
{
}

ItemListTableView::~ItemListTableView()
{
    // The editors go with the view's children: nothing is left to end for a view taken down.
    disconnect(m_openEditorGone);
}

void ItemListTableView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
        focusNextPrevChild(true);
        event->accept();
        return;
    case Qt::Key_Backtab:
        focusNextPrevChild(false);
        event->accept();
        return;
    case Qt::Key_Space:
        mainWindow().toggleShowDetail();
        break;
    case Qt::Key_Left:
        if (event->modifiers() == Qt::NoModifier) {
            mainWindow().enableToolbarChoicesWithViewType(m_choicesRow);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

bool ItemListTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!QTableView::edit(index, trigger, event))
        return false;
    if (QWidget* editor = indexWidget(index)) {
        m_editedIndex = index;
        if (editor != m_openEditor) {
            m_openEditor = editor;
            disconnect(m_openEditorGone);
            // A reset or removal of the rows deletes the editor without closing it: the typing has
            // ended all the same, and what it held (the lists kept still for it) is let go.
            m_openEditorGone = connect(editor, &QObject::destroyed, this, [this](QObject* gone) {
                if (gone != m_openEditor)
                    return;
                m_openEditor = nullptr;
                m_editedIndex = QPersistentModelIndex();
                titleEditingEnded(QAbstractItemDelegate::NoHint);
            });
            if (auto* field = qobject_cast<QLineEdit*>(editor))
                connect(field, &QLineEdit::textEdited, this, [this] { titleEditingStarted(); });
        }
        titleEditingStarted();
    }
    return true;
}

void ItemListTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableView::closeEditor(editor, hint);
    m_editedIndex = QPersistentModelIndex();
    if (editor == m_openEditor) {
        m_openEditor = nullptr;
        disconnect(m_openEditorGone);
    }
    titleEditingEnded(hint);
}

int ItemListTableView::editedRow() const
{
    return m_editedIndex.isValid() && state() == EditingState ? m_editedIndex.row() : -1;
}
