/*
 * Builds the handlers for dropped content and the upload queue they share. The file and mail
 * handlers get the same questions and the same queue, and the content handler is set on top of
 * these two and the page title fetcher. Uploads end in the shared file manager.
 */
#include "shell/ItemDropHandlers.h"

#include "exchange/AlertUploadQuestions.h"
#include "exchange/DroppedContentHandler.h"
#include "exchange/FileDropHandler.h"
#include "exchange/FileUploadQueue.h"
#include "exchange/MailDropHandler.h"
#include "exchange/NoMailClientBridge.h"
#include "exchange/StoreDroppedItem.h"
#include "exchange/WebPageTitleFetcher.h"
#include "sync/FileManager.h"

#include <QDir>

// Uploads through the file manager's queue, which keeps them across restarts and waits for the
// item to reach the server.
class ItemDropHandlers::FileManagerQueue : public FileUploadQueue
{
public:
    void uploadURLFile(const QString& fileUrl, const DroppedItemPtr& item, std::function<void()> uploaded) override
    {
        const auto* stored = dynamic_cast<const StoreDroppedItem*>(item.get());
        // Only an item that still exists in the store can take a file; for others nothing is
        // uploaded and the callback is not called.
        if (!stored || !stored->exists())
            return;
        FileManager::shared().uploadURLFile(fileUrl, stored->todoItem(), [uploaded = std::move(uploaded)](ItemFile*) {
            if (uploaded)
                uploaded();
        });
    }
};

ItemDropHandlers::ItemDropHandlers(const QString& dropFolder, std::function<bool()> collaborationEnabled)
    : m_questions(std::make_unique<AlertUploadQuestions>(std::move(collaborationEnabled))),
      m_uploads(std::make_unique<FileManagerQueue>())
{
    QDir().mkpath(dropFolder);
    // The handlers take references to objects made before them, so this order matters. Members are
    // destroyed in reverse order of declaration, the content handler first.
    m_files = std::make_unique<FileDropHandler>(*m_questions, *m_uploads);
    m_mail = std::make_unique<MailDropHandler>(DropFolder(dropFolder), *m_questions, *m_uploads,
                                               std::make_shared<NoMailClientBridge>());
    m_pages = std::make_unique<WebPageTitleFetcher>();
    m_droppedContent = std::make_unique<DroppedContentHandler>(*m_files, *m_mail, *m_pages);
}

ItemDropHandlers::~ItemDropHandlers() = default;
