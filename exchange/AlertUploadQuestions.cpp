/*
 * Passes the upload questions on to Utils. The team-feature state is fetched anew for each
 * question that needs it, so a change counts from the next one; the size-limit question does not
 * use it.
 */
#include "exchange/AlertUploadQuestions.h"

#include "model/Utils.h"

AlertUploadQuestions::AlertUploadQuestions(std::function<bool()> collaborationEnabled)
    : m_collaborationEnabled(std::move(collaborationEnabled))
{
}

bool AlertUploadQuestions::askUploadFile(const QString& fileName)
{
    return Utils::askUploadFile(fileName, m_collaborationEnabled());
}

bool AlertUploadQuestions::askUploadBigFile(const QString& fileName, qint64 sizeLimit)
{
    return Utils::askUploadFile(fileName, sizeLimit);
}

bool AlertUploadQuestions::askLinkUploadedMessage()
{
    return Utils::askUploadAppleMail(m_collaborationEnabled());
}
