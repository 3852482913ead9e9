/*
 * Edits a list of tokens as a row of chips followed by a line for typing. m_tokens is the truth
 * and m_chips mirrors it position by position, so each change of the tokens goes through
 * rebuildChips(). Typed text becomes tokens in tokenizePendingText() on Return, on a comma, on a
 * chosen completion or when the focus leaves. The user's changes are reported through
 * userChanged(), which opens an editing session when none is open; Return or the focus leaving the
 * field closes it through endSession().
 */
#include "platform/widgets/TokenField.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStringListModel>
#include <QToolButton>

namespace {

// Lays its widgets out in lines, left to right, wrapping at the field's width.
class FlowLayout final : public QLayout
{
public:
    explicit FlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(4, 3, 4, 3); }
    ~FlowLayout() override
    {
        // QLayout leaves its items to the subclass. takeAt() returns null once the list is empty,
        // which ends the loop; deleting an item does not delete its widget.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void insertWidget(int index, QWidget* widget)
    {
        // Gives the widget the layout's parent widget, which inserting into m_items alone would
        // not do.
        addChildWidget(widget);
        m_items.insert(std::clamp(index, 0, int(m_items.size())), new QWidgetItem(widget));
        invalidate();
    }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // value() gives null past the end, which is how Qt's walks over a layout find the end.
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        QSize size;
        for (const QLayoutItem* item : m_items)
            size = size.expandedTo(item->minimumSize());
        const QMargins margins = contentsMargins();
        return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    static constexpr int kSpacing = 4;

    // Walks the items once and returns the height they need, margins included; with `place` false
    // it only measures, which is how heightForWidth() uses it. At width 200 the usable area runs
    // from x 4 to 196: two chips of 80 go to x 4 and 88, and an editor of 60 would start at 172
    // and end at 232, so it wraps and gets the full 192. With every item 20 high the lines start
    // at y 3 and 27, and the result is 27 + 20 + 3 = 50.
    int arrange(const QRect& rect, bool place) const
    {
        const QRect area = rect.marginsRemoved(contentsMargins());
        int x = area.x();
        int y = area.y();
        int lineHeight = 0;
        for (QLayoutItem* item : m_items) {
            const QSize hint = item->sizeHint();
            // An item wider than the whole area stays on a line it starts, since wrapping it would
            // gain nothing; lineHeight is 0 only there.
            if (x + hint.width() > area.right() + 1 && lineHeight > 0) {
                x = area.x();
                y += lineHeight + kSpacing;
                lineHeight = 0;
            }
            // The line for typing takes what is left of its line.
            const bool last = item == m_items.last();
            const int width = last ? std::max(hint.width(), area.right() + 1 - x) : hint.width();
            if (place)
                item->setGeometry(QRect(QPoint(x, y), QSize(width, hint.height())));
            x += width + kSpacing;
            lineHeight = std::max(lineHeight, hint.height());
        }
        const QMargins margins = contentsMargins();
        return y + lineHeight - rect.y() + margins.bottom();
    }

    QList<QLayoutItem*> m_items;
};

// The line for typing. Its keys are seen here rather than through an event filter because the
// completion list hands the keys it does not use straight to the line's own handling.
class TokenLine final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    // Returns true when it has used the key up; the line then does nothing more with it.
    std::function<bool(QKeyEvent*)> handleKey;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (handleKey && handleKey(event))
            return;
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

TokenField::TokenField(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("tokenField"));
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new FlowLayout(this);

    auto* line = new TokenLine(this);
    line->handleKey = [this](QKeyEvent* event) { return editorKey(event); };
    m_editor = line;
    m_editor->setObjectName(QStringLiteral("tokenFieldEditor"));
    m_editor->setAccessibleName(tr("New token"));
    m_editor->setFrame(false);
    m_editor->setMinimumWidth(60);
    layout->insertWidget(0, m_editor);
    setFocusProxy(m_editor);

    m_completionModel = new QStringListModel(this);

    // textEdited comes from the user's typing only, not from setText() or clear(), so the field's
    // own changes to the line start no session and offer no completions.
    connect(m_editor, &QLineEdit::textEdited, this, [this](const QString& text) {
        userChanged();
        offerCompletions(text);
    });
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, &TokenField::focusMoved);
}

TokenField::~TokenField()
{
    // The child widgets are destroyed later, by the base classes. A focus change caused by that
    // would otherwise call focusMoved() on an object whose own part is already gone.
    disconnect(m_focusWatch);
}

// Built at the first completions offered. Code that only asks about or hides the popup tests
// m_completer instead, so as not to create it.
QCompleter* TokenField::completer()
{
    if (m_completer)
        return m_completer;
    m_completer = new QCompleter(m_completionModel, this);
    // The strings in the model already answer the typed text, so the completer shows them all
    // without matching them again.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(m_editor);
    m_completer->popup()->setObjectName(QStringLiteral("tokenFieldCompletions"));
    m_completer->popup()->setAccessibleName(tr("Completions"));
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& completion) {
        // The completion replaces what was typed and then takes the same way as typed text,
        // through m_filter as well.
        m_editor->setText(completion);
        if (tokenizePendingText())
            userChanged();
    });
    return m_completer;
}

bool TokenField::completionsShown() const
{
    return m_completer && m_completer->popup()->isVisible();
}

void TokenField::setTokens(const QStringList& tokens)
{
    // Setting equal tokens keeps the chips, and with them the focus one of them may have. Tokens
    // set here emit no editing signal.
    if (tokens == m_tokens)
        return;
    m_tokens = tokens;
    rebuildChips();
}

QString TokenField::pendingText() const
{
    return m_editor->text();
}

void TokenField::setMenuProvider(MenuProvider provider)
{
    m_menus = std::move(provider);
    // The chips' text depends on whether there is a provider, so they are made anew.
    rebuildChips();
}

void TokenField::rebuildChips()
{
    // The focus leaves a chip before it goes, so it never leaves the field on the way.
    if (m_chips.contains(QApplication::focusWidget()))
        m_editor->setFocus(Qt::OtherFocusReason);
    // Deleting a chip also removes its item from the layout. Only the editor's item is left, so
    // inserting at 0, 1, 2 and so on keeps the chips in token order with the editor last.
    qDeleteAll(m_chips);
    m_chips.clear();
    auto* flow = static_cast<FlowLayout*>(layout());
    for (qsizetype position = 0; position < m_tokens.size(); ++position) {
        QToolButton* chip = makeChip(m_tokens.at(position));
        flow->insertWidget(int(position), chip);
        chip->show(); // at once, so the keys can reach it
        m_chips.append(chip);
    }
    updateGeometry();
}

QToolButton* TokenField::makeChip(const QString& token)
{
    auto* chip = new QToolButton(this);
    chip->setObjectName(QStringLiteral("tokenFieldToken"));
    chip->setText(m_menus ? token + QStringLiteral(" \u25BE") : token);
    chip->setAccessibleName(token);
    chip->setAccessibleDescription(tr("Token"));
    // The Tab key passes the chips by; they are reached by a click or by the arrow keys.
    chip->setFocusPolicy(Qt::ClickFocus);
    chip->setAutoRaise(false);
    chip->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid palette(mid); border-radius: 8px; padding: 0px 6px;"
        " background: palette(alternate-base); }"
        "QToolButton:focus { background: palette(highlight); color: palette(highlighted-text); }"));
    chip->installEventFilter(this);
    connect(chip, &QToolButton::clicked, this, [this, chip] {
        // Looked up when clicked, because the chip joins m_chips only after it is made.
        const int position = int(m_chips.indexOf(chip));
        focusChip(position);
        openMenu(position);
    });
    return chip;
}

// Returns true only when tokens were added; telling the listeners is left to the caller. "red,
// ,blue" splits into "red", " " and "blue", of which the blank piece is dropped and two candidates
// remain. Trimming only decides what is blank: the candidates go on as typed.
bool TokenField::tokenizePendingText()
{
    const QStringList typed = m_editor->text().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The line is emptied whatever follows, so text that m_filter refuses does not stay in it.
    m_editor->clear();
    if (m_completer)
        m_completer->popup()->hide();
    QStringList candidates;
    for (const QString& text : typed)
        if (!text.trimmed().isEmpty())
            candidates.append(text);
    if (candidates.isEmpty())
        return false;
    // The filter also gets the position at which the accepted tokens will go, the end of the list.
    const QStringList accepted = m_filter ? m_filter(candidates, int(m_tokens.size())) : candidates;
    if (accepted.isEmpty())
        return false;
    m_tokens += accepted;
    rebuildChips();
    return true;
}

void TokenField::removeToken(int position)
{
    if (position < 0 || position >= m_tokens.size())
        return;
    m_tokens.removeAt(position);
    rebuildChips();
    // If the removed chip had the focus, rebuildChips() has moved it to the editor. Removing the
    // second of three tokens then focuses the first chip; removing the first leaves the focus
    // where it is.
    if (position > 0)
        focusChip(position - 1);
    userChanged();
}

void TokenField::openMenu(int position)
{
    if (!m_menus || position < 0 || position >= m_tokens.size())
        return;
    if (QMenu* menu = m_menus(m_tokens.at(position))) {
        QToolButton* chip = m_chips.at(position);
        menu->popup(chip->mapToGlobal(QPoint(0, chip->height())));
    }
}

void TokenField::focusChip(int position)
{
    if (position >= 0 && position < m_chips.size())
        m_chips.at(position)->setFocus(Qt::OtherFocusReason);
}

void TokenField::offerCompletions(const QString& text)
{
    const QStringList completions = m_completions && !text.trimmed().isEmpty() ? m_completions(text.trimmed()) : QStringList();
    m_completionModel->setStringList(completions);
    if (!completions.isEmpty())
        completer()->complete();
    else if (m_completer)
        m_completer->popup()->hide();
}

// Emits editingBegan() once per session, ahead of its first editingChanged(). It also opens a
// session itself, for a change that arrives without the focus having entered the field.
void TokenField::userChanged()
{
    if (!m_sessionOpen)
        m_sessionOpen = true;
    if (!m_sessionChanged) {
        m_sessionChanged = true;
        Q_EMIT editingBegan();
    }
    Q_EMIT editingChanged();
}

void TokenField::endSession(bool returnPressed)
{
    if (!m_sessionOpen)
        return;
    m_sessionOpen = false;
    m_sessionChanged = false;
    Q_EMIT editingEnded(returnPressed);
}

void TokenField::focusMoved(QWidget* from, QWidget* to)
{
    const bool wasInside = from && (from == this || isAncestorOf(from));
    const bool isInside = to && (to == this || isAncestorOf(to));
    // Menus and the completion list take the focus for a moment without ending the editing, and
    // so does a window that loses the focus altogether.
    if (!to || to->window()->windowType() == Qt::Popup)
        return;
    // Moving between the editor and a chip is inside on both ends and takes neither branch, so the
    // session goes on.
    if (isInside && !wasInside) {
        m_sessionOpen = true;
        m_sessionChanged = false;
    } else if (wasInside && !isInside) {
        // Text still in the line becomes tokens first, so the last editingChanged() comes before
        // editingEnded().
        if (tokenizePendingText())
            userChanged();
        endSession(false);
    }
}

bool TokenField::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    // For anything but a chip the cast or the search fails and the position is -1.
    const int position = int(m_chips.indexOf(qobject_cast<QToolButton*>(watched)));
    if (position >= 0)
        return chipKey(position, static_cast<QKeyEvent*>(event));
    return QFrame::eventFilter(watched, event);
}

bool TokenField::editorKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (completionsShown()) {
            // Left to the completion list, which takes the chosen completion.
            event->ignore();
            return true;
        }
        if (tokenizePendingText())
            userChanged();
        m_sessionOpen = true; // Return ends the session even when nothing was typed
        endSession(true);
        return true;
    case Qt::Key_Comma:
        if (tokenizePendingText())
            userChanged();
        // The comma is used up even when no token came of it, so typing never puts one into the
        // line.
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Left:
        // At the very start of the line there is nothing to delete or move over, so the last chip
        // takes the focus. A second Backspace then reaches chipKey() and removes that token.
        if (m_editor->cursorPosition() == 0 && !m_editor->hasSelectedText() && !m_chips.isEmpty()) {
            focusChip(int(m_chips.size()) - 1);
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TokenField::chipKey(int position, QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        removeToken(position);
        // The chip that got this key was deleted while the chips were rebuilt, so Qt must not
        // deliver the event any further.
        return true;
    case Qt::Key_Left:
        // On the first chip this focuses the same chip again, so the focus stays in the row.
        focusChip(std::max(position - 1, 0));
        return true;
    case Qt::Key_Right:
        if (position + 1 < m_chips.size())
            focusChip(position + 1);
        else
            m_editor->setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
        openMenu(position);
        return true;
    default:
        return false;
    }
}

void TokenField::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // The editor is the field's focus proxy and so the widget a screen reader meets; it takes over
    // a name given to the field after construction.
    if (!accessibleName().isEmpty())
        m_editor->setAccessibleName(accessibleName());
}
