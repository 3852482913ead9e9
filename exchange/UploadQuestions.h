#pragma once

#include <QString>

// The questions asked before a dropped file is uploaded as a file of an item.
class UploadQuestions
{
public:
    virtual ~UploadQuestions() = default;

    // "Upload file?" for a file up to the size limit.
    virtual bool askUploadFile(const QString& fileName) = 0;
    // "Big file warning" for a file above the limit (in bytes).
    virtual bool askUploadBigFile(const QString& fileName, qint64 sizeLimit) = 0;
    // "Local link or uploaded file?": whether a dropped message's item links the uploaded file
    // (true) or keeps the mail client's link (false).
    virtual bool askLinkUploadedMessage() = 0;
};
