#pragma once

#include "exchange/UploadQuestions.h"

#include <functional>

// The upload questions as the program's alerts ask them. Accounts without team features upload
// nothing, so they are not asked.
class AlertUploadQuestions : public UploadQuestions
{
public:
    explicit AlertUploadQuestions(std::function<bool()> collaborationEnabled);

    bool askUploadFile(const QString& fileName) override;
    bool askUploadBigFile(const QString& fileName, qint64 sizeLimit) override;
    bool askLinkUploadedMessage() override;

private:
    std::function<bool()> m_collaborationEnabled;
};
