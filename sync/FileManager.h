#pragma once

#include "model/PendingFileUpload.h"
#include "model/Utils.h"
#include "platform/ObjectHandle.h"
#include "platform/Scheduler.h"
#include "sync/RestSession.h"
#include "sync/SyncError.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class AccountManager;
class ItemFile;
class ManagedObject;
class ObjectContext;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QXRestManager;
class TODOItem;

// Posted after each successful upload, with the file manager as sender and {"fileID": idd}.
inline const QString kNotificationFileUploaded = QStringLiteral("kNotificationFileUploaded");

// The one owner of item-file transfers with the sync server's file store: uploads (at once, or
// queued until the item exists on the server), downloads, deletions, renames and opening with the
// default application. It publishes a short status text and a percentage while transfers run, and
// the storage quota otherwise. Queued uploads are kept in the store, so they survive a restart.
// Everything runs on the main thread.
class FileManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString operationMessage READ operationMessage NOTIFY operationMessageChanged)
    Q_PROPERTY(QString upDownOperationMessage READ upDownOperationMessage NOTIFY upDownOperationMessageChanged)
    Q_PROPERTY(double pctg READ pctg NOTIFY pctgChanged)
    Q_PROPERTY(double upDownPctg READ upDownPctg NOTIFY upDownPctgChanged)

public:
    using UploadSuccess = std::function<void(ItemFile* file)>;
    using UploadFailure = std::function<void(const SyncError& error, const QString& message)>;
    using DownloadSuccess = std::function<void(const QUrl& savedFile)>;
    using Failure = std::function<void(const SyncError& error)>;
    using FileOpener = std::function<bool(const QUrl& file)>;

    static constexpr int kMessageLifetimeMs = 5000;
    static constexpr int kProcessingIntervalMs = 5000;
    static constexpr qint64 kMegabyte = 1048576;

    // The program uses shared(), which also starts the 5-second run of the pending queue; tests make
    // their own and run the queue themselves.
    FileManager(QXRestManager& restManager, AccountManager& accountManager, QObject* parent = nullptr);
    ~FileManager() override;
    static FileManager& shared();
    void startProcessingTimer();

    // Hooks of the interface layer.
    void setAlertPresenter(Utils::AlertPresenter presenter) { m_alertPresenter = std::move(presenter); }
    // Status messages expire through it.
    void setScheduler(Scheduler& scheduler) { m_scheduler = &scheduler; }
    void setFileOpener(FileOpener opener) { m_fileOpener = std::move(opener); }
    // Where downloads of any URL go; the user's caches folder by default.
    void setCachesFolder(const QString& folder) { m_cachesFolder = folder; }

    // ---- Transfers ----

    // Uploads a local file to an item, or in place of a stored file (an ItemFile). False when no
    // request was sent; the reason has been shown.
    bool uploadFileAt(const QUrl& fileURL, ManagedObject* object, bool overwriteItemURL, UploadSuccess success,
                      UploadFailure failure);
    // Queues an upload for an item that may not exist on the server yet.
    void uploadURLFile(const QString& fileURL, TODOItem* item, UploadSuccess run = {});
    void uploadURLFileForUnsyncedItem(TODOItem* item, UploadSuccess run = {});
    bool downloadItemFile(ItemFile* file, const QUrl& folder, DownloadSuccess success, Failure failure);
    // Into the caches folder, under the name the reply suggests. Only addresses on the sync server
    // go through the REST session; any other is fetched without the client's headers and cookies.
    void downloadURL(const QUrl& url, DownloadSuccess success, Failure failure);
    bool deleteItemFile(ItemFile* file, std::function<void()> success, Failure failure);
    bool renameItemFile(ItemFile* file, const QString& newName, UploadSuccess success, Failure failure);
    // Opens the item's copy with the default application, downloading it first when needed. A file
    // that can run programs is opened only when the user says so.
    void openFile(ItemFile* file);

    ItemFile* findFileWithID(qint64 fileID);
    bool checkUploadConstraints(const QUrl& fileURL);

    // ---- Status ----

    void displayRemainingQuota();
    void showMessage(const QString& text, bool alert = false);
    QString operationMessage() const { return m_operationMessage; }
    QString upDownOperationMessage() const { return m_upDownOperationMessage; }
    double pctg() const { return m_pctg; }
    double upDownPctg() const { return m_upDownPctg; }

    // ---- Queues ----

    void processOperations();
    void cancelCurrentTasks();
    void cancelPendingTasks();
    int pendingUploadCount() const { return int(m_operationsQueue.size()); }
    int currentTaskCount() const { return int(m_currentTasks.size()); }
    QList<qint64> downloadingFiles() const { return m_downloadingFiles; }

    // A name from the server or a reply reduced to one plain file name: no folders, never "." or "..".
    static QString plainFileName(const QString& name);
    // Whether the file is of a type that runs programs (executables, scripts, launchers).
    static bool isLaunchable(const QString& path);

Q_SIGNALS:
    void operationMessageChanged(const QString& message);
    void upDownOperationMessageChanged(const QString& message);
    void pctgChanged(double percent);
    void upDownPctgChanged(double percent);
    // A transfer, deletion or rename started or ended (or was cancelled).
    void currentTaskCountChanged(int count);

private:
    struct PendingOperation
    {
        ObjectHandle<PendingFileUpload> row; // stays in memory while queued, even once deleted
        UploadSuccess success;
    };
    struct Download;

    ObjectContext* context() const;
    void presentAlert(const Utils::Alert& alert);
    void setOperationMessage(const QString& message);
    void setUpDownOperationMessage(const QString& message);
    void setPctg(double percent);
    void setUpDownPctg(double percent);
    void showProgress(const QString& format, const QString& name, qint64 done, qint64 total);
    void updateQuotaWithDelta(qint64 freedBytes);

    QNetworkRequest sessionRequest(const QString& path) const;
    void track(QNetworkReply* reply);
    void untrack(QNetworkReply* reply);
    // Sends a request about a stored file through the REST session (`send` hands it both ends and
    // returns its reply), tracked until it ends; a failure says so before it reaches `failure`.
    template <typename Send>
    void sendTracked(Send send, RestSession::Success answered, Failure failure);
    bool downloadItemFileInto(ItemFile* file, const QString& folder, bool replaceExisting, DownloadSuccess success,
                              Failure failure);
    void startDownload(QNetworkAccessManager* network, const QNetworkRequest& request,
                       const std::shared_ptr<Download>& download);
    void openLocalCopy(const QString& path);

    void loadPendingUploads();
    void rememberPermanentItemURIs();
    TODOItem* itemOf(const PendingFileUpload* row) const;
    void removePendingRow(PendingFileUpload* row);
    ItemFile* storedFile(qint64 fileID) const;

    QXRestManager& m_restManager;
    AccountManager& m_accountManager;
    Utils::AlertPresenter m_alertPresenter;
    Scheduler* m_scheduler = &Scheduler::system();
    FileOpener m_fileOpener;
    QString m_cachesFolder;
    QNetworkAccessManager* m_plainNetwork = nullptr;

    bool m_processingOperations = false;
    int m_numMessages = 0;
    QList<QPointer<QNetworkReply>> m_currentTasks;
    QList<PendingOperation> m_operationsQueue;
    QPointer<ObjectContext> m_queueContext; // the context whose stored uploads are in the queue
    QList<qint64> m_downloadingFiles;
    QString m_operationMessage;
    QString m_upDownOperationMessage;
    double m_pctg = 0;
    double m_upDownPctg = 0;
};
