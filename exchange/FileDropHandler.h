#pragma once

#include "exchange/DropTarget.h"

#include <QObject>
#include <QString>

class QMimeData;
class FileUploadQueue;
class UploadQuestions;

// Dropped files and folders become items linked to them; the user is asked whether to upload
// each file as a file of the item.
class FileDropHandler : public QObject
{
    Q_OBJECT
public:
    // Files above this size get the big-file warning instead of the ordinary question.
    static constexpr qint64 kBigFileLimit = 20'000'000;

    FileDropHandler(UploadQuestions& questions, FileUploadQueue& uploads, QObject* parent = nullptr);

    // An item titled with the file or folder name (without extension), linked to it; nothing when
    // nothing exists at the dropped path. A file is offered for upload at once. A folder's files
    // (hidden ones and subfolders skipped) are listed in the background, then each is offered;
    // each accepted file becomes the item's link and is queued, so the link ends as the last one.
    DroppedItemPtr handleFile(const QMimeData& drop, DropTarget* target);

    // The upload question for one file of that size.
    bool askUpload(const QString& fileName, qint64 size);

Q_SIGNALS:
    // A folder's files have all been offered (tests and progress).
    void folderOffered(const QString& folderPath);

private:
    void offerFolder(const DroppedItemPtr& item, const QString& folderPath);

    UploadQuestions& m_questions;
    FileUploadQueue& m_uploads;
};
