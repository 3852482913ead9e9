#pragma once

#include <QString>

#include <optional>

class QMimeData;

// What a drop onto a quadrant or the inbox holds, in the order the drop targets test for it.
enum class DropKind {
    Colour,           // a colour: a quadrant accepts it and makes nothing
    TodoItem,         // the program's own items: moved or copied by the views
    MailMessage,      // a "message:" link of the system mail client
    OtherMailMessage, // promised message files of the other mail client
    EmailAddress,     // plain text that is one address
    RichEmailAddress, // "Name <address>"
    NoteLink,         // an "evernote:" link of the note-taking application
    Tasks,            // tasks of the task-manager application
    File,             // a file: URL
    WebPage,          // an http or https URL
    Other,            // anything else: an item from the drag's text
};

// Where the drop lands: the two targets differ only in colours and bare addresses.
enum class DropTargetKind { Quadrant, Inbox };

// The type tests of dropped content and the text and link a drop carries.
class DroppedContentRecognizer
{
public:
    static bool isColour(const QMimeData& drop);
    static bool isTodoItem(const QMimeData& drop);
    static bool isOmniFocus(const QMimeData& drop);
    static bool isEvernote(const QMimeData& drop);
    static bool isEmailAddress(const QMimeData& drop);
    static bool isRichEmailAddress(const QMimeData& drop);
    static bool isWWW(const QMimeData& drop);
    static bool isEmail(const QMimeData& drop);
    static bool isOutlookEmail(const QMimeData& drop);
    static bool isFile(const QMimeData& drop);
    static bool hasFilesPromise(const QMimeData& drop);

    // The first kind whose test succeeds, in the drop targets' order. Colours are a quadrant's
    // only; the inbox tests from the item drag on.
    static DropKind recognize(const QMimeData& drop, DropTargetKind target);

    // The "Kind" and "From" values of the "Drag" usage event.
    static QString kindName(DropKind kind);
    static QString fromName(DropKind kind);

    // The drag's plain text; without one, the plain text of its rich text (HTML); else empty.
    static QString extractText(const QMimeData& drop);
    // The absolute text of the dragged URL, nothing when the drag carries none.
    static std::optional<QString> urlText(const QMimeData& drop);
};
