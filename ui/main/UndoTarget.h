#pragma once

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;
class WebView;

// Where the Edit menu's Undo and Redo go, as the keys for them would: to the text of the editor
// that has the keys while it has a step of its own to take back or bring back (its own Ctrl+Z
// works on that), to the page of a web view while a field of the page has the keys (the page keeps
// the history of its typing), or else to the store's steps. A page without a field being typed into
// (a conversation, the reports) has nothing of its own to take back. Opening the menu leaves the keys where they were, so the menu asks
// for the window's focus widget both when it opens and when a command is chosen.
class UndoTarget
{
public:
    enum class Command { Undo, Redo };

    // For the widget that has the keys; none leaves every command to the store.
    explicit UndoTarget(QWidget* keyHolder);

    // Whether the editor or page takes `command`; otherwise it goes to the store.
    bool takes(Command command) const;
    // Gives `command` to the editor or page; false, with nothing done, when it goes to the store.
    bool run(Command command) const;

private:
    QLineEdit* m_line = nullptr;
    QTextEdit* m_text = nullptr;
    QPlainTextEdit* m_plainText = nullptr;
    WebView* m_page = nullptr;
};
