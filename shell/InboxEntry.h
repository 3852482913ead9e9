#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class InboxCommands;
class TODOItem;

// Text or a file handed to the program from outside (the desktop entry's action, a start of the
// program with either, forwarded to the running copy) becomes one new inbox item. Text: the first
// line is the title, the rest (from the line break on) the notes. A file: its name without
// extension is the title and its address the item's link; when the user agrees, the file is
// uploaded to the item. Either way every item filter is cleared and the inbox is shown.
class InboxEntry
{
public:
    static constexpr qsizetype kLongestTitle = 512;    // UTF-16 code units
    static constexpr qsizetype kLongestNotes = 20000;

    struct TitleAndNotes
    {
        QString title;
        QString notes;
    };
    // The title and notes of a text: trimmed at both ends, the title is its first line cut to its
    // first 512 code units, the notes what follows the title, cut to 20000. Cuts never split a
    // character in two.
    static TitleAndNotes titleAndNotes(const QString& text);

    // Whether the user wants the file (named by the item's title) uploaded, and the upload.
    using AskUploadFile = std::function<bool(const QString& title)>;
    using UploadFile = std::function<void(TODOItem* item)>;
    InboxEntry(InboxCommands& inbox, AskUploadFile askUploadFile, UploadFile uploadFile);

    void addNewItemFromText(const QString& text);
    // Only the first file counts; a missing file or a folder adds nothing.
    void addNewItemFromFiles(const QStringList& paths);

private:
    void showNewItem();

    InboxCommands& m_inbox;
    AskUploadFile m_askUploadFile;
    UploadFile m_uploadFile;
};
