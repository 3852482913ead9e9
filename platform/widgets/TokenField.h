#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

#include <functional>

class QCompleter;
class QLineEdit;
class QMenu;
class QStringListModel;
class QToolButton;

// A field of tokens (tag names): each token is a chip, followed by a line where the user types the
// next one. Return or a comma turns the typed text into a token, as does choosing a completion;
// Backspace or the Left arrow at the start of the line moves onto the chips, where Backspace or
// Delete removes the chip and Return, Space or the Down arrow opens its menu.
//
// An editing session runs while the field has the keyboard focus: editingBegan comes with the
// user's first change in it, editingChanged with every change, and editingEnded when the user
// presses Return (returnPressed true) or the focus leaves the field (false). After Return the
// next change begins a new session. Tokens set by the program report nothing.
class TokenField : public QFrame
{
    Q_OBJECT
public:
    // Completions for the text being typed.
    using CompletionProvider = std::function<QStringList(const QString& substring)>;
    // Which of the tokens about to be added at `index` are taken (and in which form).
    using TokenFilter = std::function<QStringList(const QStringList& tokens, int index)>;
    // The menu of a token, or nothing for a token without one. The field does not own the menu.
    using MenuProvider = std::function<QMenu*(const QString& token)>;

    explicit TokenField(QWidget* parent = nullptr);
    ~TokenField() override;

    QStringList tokens() const { return m_tokens; }
    void setTokens(const QStringList& tokens);
    // The text typed after the last token.
    QString pendingText() const;

    void setCompletionProvider(CompletionProvider provider) { m_completions = std::move(provider); }
    void setTokenFilter(TokenFilter filter) { m_filter = std::move(filter); }
    void setMenuProvider(MenuProvider provider);

    QLineEdit* editor() const { return m_editor; }
    // The list of completions, made at its first use: most fields are never typed into.
    QCompleter* completer();
    // The chip of a token position, or nothing.
    QToolButton* chip(int position) const { return m_chips.value(position); }

Q_SIGNALS:
    void editingBegan();
    void editingChanged();
    void editingEnded(bool returnPressed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The typing line takes the field's name, so that a screen reader says which field it is in.
    void showEvent(QShowEvent* event) override;

private:
    void rebuildChips();
    QToolButton* makeChip(const QString& token);
    // Turns the typed text into tokens; true when any was added.
    bool tokenizePendingText();
    void removeToken(int position);
    void openMenu(int position);
    void focusChip(int position);
    void offerCompletions(const QString& text);
    bool completionsShown() const;
    void userChanged();
    void endSession(bool returnPressed);
    void focusMoved(QWidget* from, QWidget* to);
    bool editorKey(QKeyEvent* event);
    bool chipKey(int position, QKeyEvent* event);

    QStringList m_tokens;
    QList<QToolButton*> m_chips;
    QLineEdit* m_editor = nullptr;
    QCompleter* m_completer = nullptr;
    QStringListModel* m_completionModel = nullptr;
    CompletionProvider m_completions;
    TokenFilter m_filter;
    MenuProvider m_menus;
    bool m_sessionOpen = false;
    bool m_sessionChanged = false;
    // The application's focus changes: a field deleted while it has the focus hears of its own loss
    // from ~QWidget, after it has stopped being a field.
    QMetaObject::Connection m_focusWatch;
};
