#pragma once

#include "exchange/DropFolder.h"
#include "exchange/DropTarget.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QMimeData;
class FileUploadQueue;
class MailClientBridge;
class UploadQuestions;

// Mail messages dragged out of a mail client become items: titled from the drag, with the
// message's text as notes and, when the user agrees, the message file uploaded as a file of the
// item. The system mail client puts a "message:" link on the drag and promises the message file;
// the other mail client only promises message files.
class MailDropHandler : public QObject
{
    Q_OBJECT
public:
    // Notes are written this long after the message text is known.
    static constexpr std::chrono::milliseconds kNotesDelay{2000};

    // The mail client is shared with the threads that ask it for message texts, so that it
    // outlives a fetch that is still running when the handler goes away.
    MailDropHandler(DropFolder folder, UploadQuestions& questions, FileUploadQueue& uploads,
                    std::shared_ptr<MailClientBridge> mailClient, QObject* parent = nullptr);

    // A message of the system mail client. Its text is asked of the mail client in the
    // background; the promised message file is offered for upload when the drop target had it
    // written into the drop folder.
    DroppedItemPtr handleEmail(const QMimeData& drop, DropTarget* target);

    // Messages of the other mail client: one item per message file that the drop target had the
    // drag write into the drop folder (`promisedFiles`, their names). Returns the last item made.
    DroppedItemPtr handleOutlookEmail(const QMimeData& drop, DropTarget* target,
                                      const QStringList& promisedFiles);

    // Where the drag's promised message file is expected: the drag's text (":" and "/" made "_")
    // with the promised extension, inside the drop folder. Nothing when the drag promises no files.
    std::optional<QUrl> urlFromEmail(const QMimeData& drop) const;

    // The message id inside the drag's "message:%3C...%3E" link, escapes kept; empty when the link
    // is too short to hold one.
    static QString extractMessageID(const QMimeData& drop);
    // The first file type the drag promises (the first string of an array in its property list).
    static QString extractExtension(const QMimeData& drop);

    // Shortens the delay before notes are written (tests).
    void setNotesDelay(std::chrono::milliseconds delay) { m_notesDelay = delay; }

private:
    void writeNotesLater(const DroppedItemPtr& item, const QString& notes);
    void uploadMessageFile(const DroppedItemPtr& item, const QString& fileUrl);

    DropFolder m_folder;
    UploadQuestions& m_questions;
    FileUploadQueue& m_uploads;
    std::shared_ptr<MailClientBridge> m_mailClient;
    std::chrono::milliseconds m_notesDelay = kNotesDelay;
};
