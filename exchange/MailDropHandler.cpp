/*
 * Makes items from dragged mail and adds their notes and message files afterwards. For the system
 * mail client the item is created first, a separate thread asks for the text, and the promised
 * file is offered for upload meanwhile. For the other client each promised file gives an item, and
 * its notes are read from the file itself. Both paths meet in writeNotesLater(), which waits
 * before touching the item, and in uploadMessageFile(), which moves the file to the item's folder
 * through the queue's callback.
 */
#include "exchange/MailDropHandler.h"

#include "exchange/DropItemFactory.h"
#include "exchange/DropTypes.h"
#include "exchange/DroppedContentRecognizer.h"
#include "exchange/FileUploadQueue.h"
#include "exchange/MailClientBridge.h"
#include "exchange/MailMessageReader.h"
#include "exchange/UploadQuestions.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QThread>
#include <QTimer>

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <memory>

namespace {

// "message:" and the escaped angle brackets around the id: "message:%3C" ... "%3E".
constexpr qsizetype kMessageLinkPrefix = 11;
constexpr qsizetype kMessageLinkSuffix = 3;

// These deleters let unique_ptr release libxml2 objects with the library's own functions on each
// return path. unique_ptr does not call them for a null pointer.
struct XmlDocDeleter
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XPathContextDeleter
{
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct XPathObjectDeleter
{
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

} // namespace

// The questions and the upload queue are held by reference and must outlive the handler.
MailDropHandler::MailDropHandler(DropFolder folder, UploadQuestions& questions, FileUploadQueue& uploads,
                                 std::shared_ptr<MailClientBridge> mailClient, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_questions(questions)
    , m_uploads(uploads)
    , m_mailClient(std::move(mailClient))
{
}

// Returns the item without waiting for its notes, or null when none could be made. Declining the
// upload, or a drag without a promised file, still returns the item.
DroppedItemPtr MailDropHandler::handleEmail(const QMimeData& drop, DropTarget* target)
{
    const DropSnapshot snapshot = DropSnapshot::of(drop);
    const DroppedItemPtr item = DropItemFactory::handleLink(snapshot, target, snapshot.text, DropIcons::kEnvelope,
                                                            snapshot.url, std::nullopt);
    if (!item)
        return nullptr;

    // The mail client may take its time: ask it on a thread of its own, write the notes here.
    // The thread holds the client and the result itself; a handler gone meanwhile gets no notes.
    auto body = std::make_shared<std::optional<QString>>();
    // The message id is extracted while the capture is set up, on the calling thread, so the fetch
    // thread never reads the drag's data.
    QThread* fetch = QThread::create([mailClient = m_mailClient, body, messageId = extractMessageID(drop)] {
        *body = mailClient->messageBody(messageId);
    });
    // With the handler as context, this runs on the handler's thread and is dropped if the handler
    // is destroyed. The body is written before finished() is emitted, so reading it here needs no
    // lock.
    connect(fetch, &QThread::finished, this, [this, item, body] { writeNotesLater(item, body->value_or(QString())); });
    // The thread object has no parent, so it has to delete itself once it is done.
    connect(fetch, &QThread::finished, fetch, &QObject::deleteLater);
    fetch->start(QThread::LowestPriority);

    const std::optional<QUrl> messageFile = urlFromEmail(drop);
    if (!messageFile)
        return item;
    if (!m_questions.askUploadFile(messageFile->fileName()))
        return item;
    const QString fileUrl = messageFile->toString(QUrl::FullyEncoded);
    // The answer only decides whether the item's link becomes the file's address; the upload
    // follows either way.
    if (m_questions.askLinkUploadedMessage()) {
        item->setLink(fileUrl);
        item->markEdited();
    }
    uploadMessageFile(item, fileUrl);
    return item;
}

// Handles the names in order; one that is rejected or yields no item does not stop the others. The
// result is null when the drag promises no files or no item was made.
DroppedItemPtr MailDropHandler::handleOutlookEmail(const QMimeData& drop, DropTarget* target,
                                                   const QStringList& promisedFiles)
{
    if (!DroppedContentRecognizer::hasFilesPromise(drop))
        return nullptr;
    const DropSnapshot snapshot = DropSnapshot::of(drop);
    DroppedItemPtr lastItem;
    for (const QString& name : promisedFiles) {
        const std::optional<QString> path = m_folder.fileForName(name);
        if (!path) {
            qWarning() << "Ignoring a promised message file named outside the drop folder:" << name;
            continue;
        }
        const QString fileUrl = QUrl::fromLocalFile(*path).toString(QUrl::FullyEncoded);
        const DroppedItemPtr item = DropItemFactory::handleLink(snapshot, target, DropItemFactory::titleForFile(*path),
                                                                DropIcons::kEnvelope, fileUrl, std::nullopt);
        if (!item)
            continue;
        // Recorded before the file is read, so an unreadable message still counts as an item and
        // only lacks its notes.
        lastItem = item;

        QFile file(*path);
        if (file.open(QIODevice::ReadOnly)) {
            const MailMessage message = MailMessageReader::read(file.readAll());
            if (message.notes && !message.notes->isEmpty())
                writeNotesLater(item, *message.notes);
        } else {
            qWarning() << "Cannot read message file" << *path << file.errorString();
        }
        if (m_questions.askUploadFile(QFileInfo(*path).fileName()))
            uploadMessageFile(item, item->link());
    }
    return lastItem;
}

std::optional<QUrl> MailDropHandler::urlFromEmail(const QMimeData& drop) const
{
    if (!DroppedContentRecognizer::hasFilesPromise(drop))
        return std::nullopt;
    QString name = DroppedContentRecognizer::extractText(drop);
    // The name has to become a single file name: the text "Re: a/b" with the extension "eml" gives
    // "Re_ a_b.eml".
    name.replace(QLatin1Char(':'), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('_'));
    const std::optional<QString> path =
        m_folder.fileForName(QStringLiteral("%1.%2").arg(name, extractExtension(drop)));
    if (!path)
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

QString MailDropHandler::extractMessageID(const QMimeData& drop)
{
    const QString link = drop.hasFormat(DropTypes::kUrl) ? QString::fromUtf8(drop.data(DropTypes::kUrl))
                                                         : DroppedContentRecognizer::urlText(drop).value_or(QString());
    // The two parts take 14 characters. At 13 the length passed to mid() would be -1, which Qt
    // takes as "up to the end".
    if (link.size() < kMessageLinkPrefix + kMessageLinkSuffix)
        return {};
    // For "message:%3Cid1%3E", 17 characters long, this takes 3 characters from position 11:
    // "id1".
    return link.mid(kMessageLinkPrefix, link.size() - kMessageLinkPrefix - kMessageLinkSuffix);
}

QString MailDropHandler::extractExtension(const QMimeData& drop)
{
    const QByteArray plist = drop.data(DropTypes::kFilesPromise);
    if (plist.isEmpty())
        return {};
    // XML_PARSE_NONET keeps libxml2 from loading anything over the network, and the other two
    // flags keep it from printing its own messages. A list that cannot be parsed gives an empty
    // extension.
    std::unique_ptr<xmlDoc, XmlDocDeleter> document(
        xmlReadMemory(plist.constData(), int(plist.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!document)
        return {};
    std::unique_ptr<xmlXPathContext, XPathContextDeleter> context(xmlXPathNewContext(document.get()));
    if (!context)
        return {};
    std::unique_ptr<xmlXPathObject, XPathObjectDeleter> strings(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("//array/string"), context.get()));
    // The node set can be null when nothing matches, so it is tested before its count.
    if (!strings || !strings->nodesetval || strings->nodesetval->nodeNr < 1)
        return {};
    // The caller owns this buffer; fromUtf8() copies it, so it can be freed before the return.
    xmlChar* content = xmlNodeGetContent(strings->nodesetval->nodeTab[0]);
    const QString extension = QString::fromUtf8(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return extension;
}

void MailDropHandler::writeNotesLater(const DroppedItemPtr& item, const QString& notes)
{
    // The text is cut now, so the timer holds no more than the limit. The timer is bound to the
    // handler and does not fire once that is gone.
    QTimer::singleShot(m_notesDelay, this, [item, notes = MailMessageReader::limitNotes(notes)] {
        // The user may have deleted the item meanwhile.
        if (!item->exists())
            return;
        item->setNotes(notes);
        item->markEdited();
    });
}

void MailDropHandler::uploadMessageFile(const DroppedItemPtr& item, const QString& fileUrl)
{
    // The callback holds its own copies of the folder, item and path and does not use the handler.
    // An item deleted in the meantime leaves the file where it is.
    m_uploads.uploadURLFile(fileUrl, item, [folder = m_folder, item, path = QUrl(fileUrl).toLocalFile()] {
        if (item->exists() && !folder.moveIntoItemFolder(path, item->localId()))
            qWarning() << "Could not move the uploaded message file into the item's folder";
    });
}
