#pragma once

#include <QString>

#include <functional>
#include <memory>

class DroppedContentHandler;
class FileDropHandler;
class MailDropHandler;
class UploadQuestions;
class WebPageTitleFetcher;

// The program's handlers for content of other programs dropped on its lists: texts, links, web
// pages, files and e-mail messages become items. Their files are written into a private drop folder;
// the user is asked before a file is uploaded as a file of the item, and the file manager's queue
// uploads it once the item is on the server.
class ItemDropHandlers
{
public:
    // `dropFolder`: where the files of drops are written (made when missing).
    ItemDropHandlers(const QString& dropFolder, std::function<bool()> collaborationEnabled);
    ~ItemDropHandlers();

    DroppedContentHandler& droppedContent() const { return *m_droppedContent; }

private:
    class FileManagerQueue;

    std::unique_ptr<UploadQuestions> m_questions;
    std::unique_ptr<FileManagerQueue> m_uploads;
    std::unique_ptr<FileDropHandler> m_files;
    std::unique_ptr<MailDropHandler> m_mail;
    std::unique_ptr<WebPageTitleFetcher> m_pages;
    std::unique_ptr<DroppedContentHandler> m_droppedContent;
};
