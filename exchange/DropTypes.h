#pragma once

#include <QString>

// The drag-and-drop types read from drops of other applications, by the names those
// applications give them. Plain text, URLs and colours use the platform's own types
// (QMimeData::text(), urls(), colorData()).
namespace DropTypes {

// The program's own item drag.
inline const QString kTodoItem = QStringLiteral("TODOItemDataType");
// Tasks of the task-manager application, as XML text, and the task's link as rich text.
inline const QString kTaskManagerTasks = QStringLiteral("com.omnigroup.omnifocus.pboard.tasks.v1");
inline const QString kRichText = QStringLiteral("public.rtf");
// Marks a message dragged from the other mail client (delivered as promised files).
inline const QString kOtherMailMessage = QStringLiteral("ERMessagePasteboardType");
// HTML of a note link of the note-taking application, then plain HTML.
inline const QString kNoteLinkHtml = QStringLiteral("com.evernote.notelink.html");
inline const QString kHtml = QStringLiteral("public.html");
// The dragged link as text (a mail client's "message:" link).
inline const QString kUrl = QStringLiteral("public.url");
// The property list naming the types of the files a drag promises to write.
inline const QString kFilesPromise = QStringLiteral("NSFilesPromisePboardType");

} // namespace DropTypes
