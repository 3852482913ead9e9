/*
 * Edits an item's notes as plain text with light checklists and clickable links. The first change
 * by the user pins the selected item and starts an editing session; each later change refreshes
 * the buffered text and the item's place in the editing hold. Escape, or focus leaving both the
 * text and the button, ends the session, which writes the trimmed buffer to the pinned item and
 * empties the hold. The event filter on the child widgets drives all of this, along with Return
 * and link clicks.
 */
#include "ui/item/NotesViewController.h"

#include "model/OnboardingAnnouncement.h"
#include "model/TODOItem.h"
#include "sync/QXRestManager.h"
#include "ui/item/SelectionBinding.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

const QString NotesViewController::kComponent = QStringLiteral("textViewNotesViewController");

namespace {

constexpr QChar kOpenBox = SubTaskTextView::kOpenBox;
constexpr QChar kTickedBox = SubTaskTextView::kTickedBox;

const QRegularExpression& prefixPattern()
{
    // Indentation, one or more marks and the blanks after them are captured together, so a
    // continued line keeps its indent. The blanks may include a line break: "- " followed by a
    // break matches as a whole, three characters.
    static const QRegularExpression pattern(QStringLiteral("^\\s*[\\-\\*\\+\u2611\u2610]+\\s*"));
    return pattern;
}

const QRegularExpression& linkPattern()
{
    // Shared by the highlighter and openLinkAt, so the text drawn as a link is the text that
    // opens. A link runs up to the next white space, angle bracket or double quote.
    static const QRegularExpression pattern(
        QStringLiteral("\\b(?:https?://|mailto:|quexel://|file://)[^\\s<>\"]+"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Links in the notes look like links.
class LinkHighlighter final : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override
    {
        QTextCharFormat format;
        format.setForeground(QColor(0x1c, 0x7e, 0xd6));
        format.setFontUnderline(true);
        QRegularExpressionMatchIterator matches = linkPattern().globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), format);
        }
    }
};

} // namespace

NotesViewController::NotesViewController(QXRestManager& rest, QWidget* parent) : QWidget(parent), m_rest(rest)
{
    setObjectName(QStringLiteral("notesEditor"));
    m_selection = new SelectionBinding(this);
    m_notesTextView = new SubTaskTextView(this);
    m_notesTextView->setObjectName(QStringLiteral("notesTextView"));
    m_notesTextView->setAccessibleName(tr("Notes"));
    // Only plain text is stored in the item, so pasted formatting is refused rather than shown and
    // then lost.
    m_notesTextView->setAcceptRichText(false);
    m_notesTextView->setTabChangesFocus(true);
    QFont font = m_notesTextView->font();
    font.setPointSize(12);
    m_notesTextView->setFont(font);
    m_notesTextView->document()->setDefaultFont(font);
    new LinkHighlighter(m_notesTextView->document());

    m_addCheckBox = new QToolButton(this);
    m_addCheckBox->setObjectName(QStringLiteral("addSubtaskButton"));
    m_addCheckBox->setAccessibleName(tr("Add check box"));
    m_addCheckBox->setText(QString(kOpenBox));
    m_addCheckBox->setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // At the left edge: a narrow panel cuts its right edge off under its scroll bar.
    layout->addWidget(m_addCheckBox, 0, Qt::AlignLeft);
    layout->addWidget(m_notesTextView, 1);
    setFocusProxy(m_notesTextView);

    m_notesTextView->installEventFilter(this);
    // A text edit gets its key and focus events itself but its mouse events through the viewport,
    // so both are watched. The button is watched too, because focus can leave the editor from
    // there.
    m_notesTextView->viewport()->installEventFilter(this);
    m_addCheckBox->installEventFilter(this);
    connect(m_notesTextView, &QTextEdit::textChanged, this, &NotesViewController::textChanged);
    connect(m_addCheckBox, &QToolButton::clicked, this, &NotesViewController::addSubtask);
}

void NotesViewController::setRepresentedObject(ArrayController* controller)
{
    m_selection->setController(controller);
}

TODOItem* NotesViewController::getItem() const
{
    return m_selection->item();
}

void NotesViewController::focus()
{
    m_notesTextView->setFocus(Qt::OtherFocusReason);
    TODOItem* item = getItem();
    m_editingText = item ? item->descriptionText() : QString();
    // setPlainText emits textChanged at once; the flag keeps this load from starting an editing
    // session and putting the item in the hold.
    m_loading = true;
    m_notesTextView->setPlainText(m_editingText);
    m_loading = false;
    m_notesTextView->moveCursor(QTextCursor::End);
}

void NotesViewController::save()
{
    if (m_editing)
        endEditing();
    Q_EMIT unstackNotes();
    m_editingText.clear();
    m_editingItem = {};
}

// ---- Editing ----

void NotesViewController::textChanged()
{
    if (m_loading)
        return;
    m_editingText = m_notesTextView->toPlainText();
    // The session must start before the hold is set, because beginEditing fills in m_editingItem.
    // With no item selected the hold gets an empty list.
    if (!m_editing)
        beginEditing();
    m_rest.setEditingObjects(m_editingItem ? QList<ManagedObject*>{m_editingItem.get()} : QList<ManagedObject*>{},
                             kComponent);
    if (m_editingItem)
        m_editingItem->setEdited_since(1);
}

void NotesViewController::beginEditing()
{
    m_editing = true;
    announceOnboardingStep(OnboardingStepID::kNotesEditingBegan, this);
    m_editingItem = getItem();
}

void NotesViewController::endEditing()
{
    m_editing = false;
    // The notes go to the item whose editing began, even when another one is shown by now.
    TODOItem* edited = m_editingItem && !m_editingItem->isDeleted() ? m_editingItem.get() : nullptr;
    // A deleted item gets no text, and both calls below still run so that the hold is emptied.
    // Trimming applies to the whole text: "\n- milk\n" is stored as "- milk".
    if (edited)
        edited->setDescriptionText(m_editingText.trimmed());
    m_editingItem = {};
    m_rest.markAsEditedIfNeeded(edited ? QList<ManagedObject*>{edited} : QList<ManagedObject*>{});
    m_rest.setEditingObjects({}, kComponent);
    Q_EMIT unstackNotes();
}

bool NotesViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_notesTextView) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                save();
                return true;
            }
            // Return with a modifier such as Shift skips the checklist handling and goes on to the
            // text edit.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier)
                return insertNewline();
        } else if (event->type() == QEvent::FocusOut) {
            focusLeft(static_cast<QFocusEvent*>(event));
        }
    } else if (watched == m_addCheckBox && event->type() == QEvent::FocusOut) {
        focusLeft(static_cast<QFocusEvent*>(event));
    } else if (watched == m_notesTextView->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Dragging over a link to select it also ends in a button release; the selection test
        // keeps that from opening the link.
        if (mouse->button() == Qt::LeftButton && !m_notesTextView->textCursor().hasSelection()
            && openLinkAt(mouse->position().toPoint()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Editing ends when the focus leaves the editor, not when it moves between the text and the
// check box button. Menus and popups take the focus for a moment without ending it.
void NotesViewController::focusLeft(const QFocusEvent* event)
{
    if (!m_editing || event->reason() == Qt::PopupFocusReason)
        return;
    // Qt has already moved the focus when it sends FocusOut, so this is the widget that gains it.
    // None at all, as when another application becomes active, ends editing too.
    const QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused))
        return;
    endEditing();
}

// Return on a checklist line continues or ends the list; false lets Return take its usual course.
bool NotesViewController::insertNewline()
{
    QTextCursor cursor = m_notesTextView->textCursor();
    const QTextBlock block = m_notesTextView->document()->findBlock(cursor.selectionStart());
    const bool hasBreak = block.next().isValid();
    // The block's text lacks its line break, so it is added here for the removal below to take it
    // along. The last line has none to add.
    const QString line = block.text() + (hasBreak ? QStringLiteral("\n") : QString());
    // At the very start of a line, Return just pushes the line down, so no prefix is added.
    if (line.size() <= 1 || cursor.selectionStart() == block.position())
        return false;
    const QRegularExpressionMatch prefix = prefixPattern().match(line);
    if (!prefix.hasMatch())
        return false;
    // A line holding nothing but the prefix ends the list; any text after it, whatever its first
    // character, keeps the line.
    if (line.mid(prefix.capturedLength()).trimmed().isEmpty()) {
        QTextCursor lineCursor(block);
        // For "- " and its break at position 10, positions 10 to 13 go and the next line moves up.
        // On the last line only the two prefix characters go, leaving an empty line.
        lineCursor.setPosition(block.position() + int(line.size()), QTextCursor::KeepAnchor);
        lineCursor.removeSelectedText();
        return true;
    }
    // "  ☑ milk" gives "  ☐ " for the next line. Text behind the caret moves after the new prefix:
    // "- milkeggs" split before "eggs" becomes "- milk" and "- eggs".
    QString continued = prefix.captured(0);
    continued.replace(kTickedBox, kOpenBox);
    // One edit block makes the break and the prefix a single undo step.
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral("\n"));
    cursor.insertText(continued);
    cursor.endEditBlock();
    m_notesTextView->setTextCursor(cursor);
    return true;
}

void NotesViewController::addSubtask()
{
    QTextCursor cursor = m_notesTextView->textCursor();
    const QString box = QString(kOpenBox) + QLatin1Char(' ');
    // An empty line takes the box itself; otherwise a new line is started at the caret, so
    // "milkeggs" split before "eggs" becomes "milk" and "☐ eggs".
    cursor.insertText(cursor.block().text().isEmpty() ? box : QStringLiteral("\n") + box);
    m_notesTextView->setTextCursor(cursor);
    // Typing goes on behind the new box.
    m_notesTextView->setFocus(Qt::OtherFocusReason);
}

bool NotesViewController::openLinkAt(const QPoint& viewportPoint)
{
    if (!m_linkOpener)
        return false;
    const QTextCursor at = m_notesTextView->cursorForPosition(viewportPoint);
    const QTextBlock block = at.block();
    const int column = at.position() - block.position();
    QRegularExpressionMatchIterator matches = linkPattern().globalMatch(block.text());
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // The end is exclusive: a link at columns 4 to 11 has capturedEnd 12. A click in the blank
        // space after a line yields the line's end position, so it doesn't open a link that ends
        // there.
        if (column >= match.capturedStart() && column < match.capturedEnd()) {
            m_linkOpener(QUrl(match.captured(0)));
            return true;
        }
    }
    return false;
}
