/*
 * Turns a dropped local path into an item linked to it, then puts the upload questions to the
 * user. The item is made before anything is asked, so a refusal leaves it in place. A file is
 * dealt with inside handleFile; a folder is listed on a worker thread, and its files are offered
 * after handleFile may already have returned.
 */
#include "exchange/FileDropHandler.h"

#include "exchange/DropItemFactory.h"
#include "exchange/DroppedContentRecognizer.h"
#include "exchange/FileUploadQueue.h"
#include "exchange/UploadQuestions.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QThread>
#include <QUrl>

#include <memory>

FileDropHandler::FileDropHandler(UploadQuestions& questions, FileUploadQueue& uploads, QObject* parent)
    : QObject(parent)
    , m_questions(questions)
    , m_uploads(uploads)
{
}

DroppedItemPtr FileDropHandler::handleFile(const QMimeData& drop, DropTarget* target)
{
    const DropSnapshot snapshot = DropSnapshot::of(drop);
    if (!snapshot.url)
        return nullptr;
    // A URL that is not a file: URL gives an empty path and is turned away below.
    const QString path = QDir::cleanPath(QUrl(*snapshot.url).toLocalFile());
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return nullptr;
    const DroppedItemPtr item = DropItemFactory::handleLink(snapshot, target, DropItemFactory::titleForFile(path),
                                                            DropIcons::kFileCabinet, std::nullopt, std::nullopt);
    if (!item)
        return nullptr;
    if (info.isDir())
        offerFolder(item, path);
    else if (askUpload(info.fileName(), info.size()))
        m_uploads.uploadURLFile(item->link(), item, {});
    return item;
}

bool FileDropHandler::askUpload(const QString& fileName, qint64 size)
{
    if (size <= kBigFileLimit)
        return m_questions.askUploadFile(fileName);
    return m_questions.askUploadBigFile(fileName, kBigFileLimit);
}

void FileDropHandler::offerFolder(const DroppedItemPtr& item, const QString& folderPath)
{
    // A folder on a slow or network disk must not hold up the window: it is listed on a thread of
    // its own, and the questions and uploads follow here.
    auto files = std::make_shared<QFileInfoList>();
    // The worker fills the shared list and the slot reads it only after the thread has finished,
    // so no lock is needed.
    QThread* listing = QThread::create([folderPath, files] {
        *files = QDir(folderPath).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    });
    // With `this` as context the slot runs on the handler's thread, and not at all once the
    // handler is destroyed.
    connect(listing, &QThread::finished, this, [this, item, files, folderPath] {
        for (const QFileInfo& file : std::as_const(*files)) {
            // The item can vanish while a question is open, so it is checked before each file;
            // folderOffered is still emitted after the break.
            if (!item->exists())
                break;
            if (!file.isFile() || !askUpload(file.fileName(), file.size()))
                continue;
            const QString fileUrl = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
            item->setLink(fileUrl);
            m_uploads.uploadURLFile(fileUrl, item, {});
        }
        Q_EMIT folderOffered(folderPath);
    });
    connect(listing, &QThread::finished, listing, &QObject::deleteLater);
    listing->start(QThread::LowestPriority);
}
