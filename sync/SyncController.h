#pragma once

#include "sync/FullSyncRunner.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class FullSyncTransfer;
class QNetworkAccessManager;
class QNetworkReply;
class QXRestManager;
class Clock;

// The full sync: every local change goes to the server as one transfer message in a form POST to
// "/sync/fullSyncV4", and the server answers "<>" (nothing to merge), a short reply code, or the
// merged data set as a Base64 transfer message. Instant sync stops while it runs and restarts from
// the sync's start time after a success. The delegate hears how every run ended, exactly once.
class SyncController : public QObject, public FullSyncRunner
{
    Q_OBJECT
public:
    static const QString kLastSyncTimeKey; // "kLastSyncTime"
    static const QString kIsFirstSyncKey;  // "kIsFirstSync"
    static constexpr int kTimeoutSeconds = 240;
    // Reply codes are shorter than this.
    static constexpr int kLongestReplyCode = 25;

    // The program uses sharedInstance() with the shared REST client; tests make their own.
    explicit SyncController(QXRestManager& restManager, const Clock& clock, QObject* parent = nullptr);
    ~SyncController() override;
    static SyncController& sharedInstance();

    // The converter behind the message (set by the program once the document is open); not owned.
    void setTransfer(FullSyncTransfer* transfer) { m_transfer = transfer; }
    // The rolling backup of the store file on a track (the shell's); none in tests.
    void setStoreBackup(std::function<void(const QString& track)> backup) { m_storeBackup = std::move(backup); }
    void setDelegate(SyncControllerDelegate* delegate) override { m_delegate = delegate; }
    // How long the request may go without data before it fails as timed out (240 s).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    SyncControllerDelegate* delegate() const { return m_delegate; }

    // Starts a full sync; false, and nothing happens, while one runs. The sender is not read.
    bool uploadToServer(QObject* sender = nullptr) override;
    bool isSyncing() const override { return m_syncing; }
    // Ends a running full sync without an outcome, because the program quits or clears its data:
    // the request is cancelled, nothing is merged or recorded, and the delegate is not told (it
    // would sign the user out).
    void abandon();

    std::optional<QDateTime> timeLastSync() const;
    void setLastTimeSync(const QDateTime& date);
    // Sign-out forgets the last full sync.
    static void clearTimeLastSync();
    // Records a success started at the date (now when none is given).
    void registerTimeLastSync(const std::optional<QDateTime>& date);
    bool isFirstSync() const;
    void setIsFirstSync(bool first);
    void clearIsFirstSync() override { setIsFirstSync(true); }

    // The user-facing text of a reply code, or a null text when the reply is no code.
    static QString processResponseErrorCode(const QString& reply);
    void processSyncReply();

    // The body of the form POST for a message.
    static QByteArray formBody(const QByteArray& message);
    // The full-sync address with the client parameters.
    QUrl fullSyncURL() const;

private:
    void connectionFinished(QNetworkReply* reply);
    void succeed(const QString& message);
    void fail(const QString& message);
    void finishRun();
    // A merged data set the store would not save while an edit was under way waits in memory, and
    // the sync with it, until the edit has ended.
    void saveMergeAfterEditing();
    void saveHeldMerge();
    static QString localized(const QString& text);

    QXRestManager& m_restManager;
    const Clock& m_clock;
    QNetworkAccessManager* m_network;
    FullSyncTransfer* m_transfer = nullptr;
    SyncControllerDelegate* m_delegate = nullptr;
    std::function<void(const QString&)> m_storeBackup;
    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_timeout{std::chrono::seconds(kTimeoutSeconds)};
    bool m_syncing = false;
    QDateTime m_syncStartDate;
    QDateTime m_heldMergeStart; // the start of the sync whose merge waits for an edit to end
    QMetaObject::Connection m_editingEndWatch;
    QByteArray m_responseData;
};
