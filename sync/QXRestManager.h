#pragma once

#include "model/InstantSyncStatus.h"
#include "platform/NetworkReachability.h"
#include "platform/ObjectHandle.h"
#include "platform/Scheduler.h"
#include "sync/ClientParameters.h"
#include "sync/CollaborationHooks.h"
#include "sync/EditingHold.h"
#include "sync/RestSession.h"
#include "sync/SyncError.h"
#include "sync/SyncRandom.h"
#include "sync/SyncServerClock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class AccountManager;
class ChangeChannel;
class DataModelProtocol;
class ItemUpdaterLoop;
class LocalNotificationSink;
class ManagedObject;
class ObjectContext;
class ProjectLoopControl;
class QXRestManagerDelegate;
class Clock;
class TODOItem;
class TODOList;
class ProjectUpdaterLoop;
class QXRemindersManager;
class RestTagRequests;
struct PushToken;
class QJsonObject;
class UndoRegistrationSwitch;

// The program's one REST client: the shared HTTP session on the sync server, the session cookie,
// the server clock, the store's row of polling dates, the online state and the status line, the
// editing hold, edit marking and the merge bracket. It owns the item updater loop and forwards
// item work to it. Everything runs on the main thread.
class QXRestManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isOnline READ isOnline WRITE setIsOnline NOTIFY isOnlineChanged)
    Q_PROPERTY(qint64 syncingObjectsCount READ syncingObjectsCount WRITE setSyncingObjectsCount NOTIFY syncingObjectsCountChanged)
    Q_PROPERTY(bool itemsAreEdited READ itemsAreEdited WRITE setItemsAreEdited NOTIFY itemsAreEditedChanged)
    Q_PROPERTY(bool projectsAreEdited READ projectsAreEdited WRITE setProjectsAreEdited NOTIFY projectsAreEditedChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage WRITE setStatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QString loggingMessage READ loggingMessage NOTIFY loggingMessageChanged)
    Q_PROPERTY(bool collaborationEnabled READ collaborationEnabled WRITE setCollaborationEnabled NOTIFY collaborationEnabledChanged)

public:
    // User defaults of the REST client.
    static const QString kCurrentSessionIDKey;       // "_currentSessionID"
    static const QString kWorkOfflineOnlyKey;        // "kWorkOfflineOnly"
    static const QString kItemPollingIntervalKey;    // "item_polling_interval"
    static const QString kProjectPollingIntervalKey; // "project_polling_interval"
    static const QString kCollaborationEnabledKey;   // "collaboration_enabled"
    static const QString kSessionCookieName;         // "sessionid"

    // The program uses sharedInstance(); tests make their own.
    explicit QXRestManager(const Clock& clock, QObject* parent = nullptr);
    ~QXRestManager() override;
    static QXRestManager& sharedInstance();

    // ---- Configuration ----

    // The account whose user the headers and the status line name; the shared one by default.
    void setAccountManager(AccountManager* accountManager) { m_accountManager = accountManager; }
    AccountManager* accountManager() const;
    // When a document makes its windows: keeps the data model (weakly), points the session at
    // the sync server's API, makes the item loop and reads the server settings kept in the defaults.
    void configureWithDataModel(DataModelProtocol* dataModel);
    bool isConfigured() const { return bool(m_itemLoop); }
    // The main window's switch of undo registration and edit marking; a ContextEditMarking on the
    // data model's context until one is set.
    void setUndoRegistrationSwitch(UndoRegistrationSwitch* registrationSwitch);

    RestSession& manager() { return *m_session; }
    DataModelProtocol* dataModel() const;
    ObjectContext* managedContext() const;
    const Clock& clock() const { return m_clock; }
    // Aborts every request, none of which answers, and the session refuses new ones until
    // reopenSession() (used while the program quits, and before another store is bound).
    void cancelPendingRequests();
    void reopenSession();

    // ---- Client identity ----

    ClientParameters clientParameters() const;
    QList<QPair<QByteArray, QByteArray>> defaultHeaders() const { return clientParameters().headers(); }
    // Gives the session the default headers, worked out again for every request.
    void configurateDefaultHeaders();
    QString getExtraUrlParametersWithPrefix(const QString& prefix) const;
    // "https://<host>/api/v1/" from the setting "sync_server_url".
    static QUrl restApiBaseURL();

    // ---- Session cookie ----
    // The cookie lives in the session's cookie jar for the run (the keychain keeps it across runs);
    // the defaults hold only a SHA-256 digest of the value registered when instant sync started.

    void setSessionCookie(const QString& value);
    QString currentSessionID() const;
    void removeCurrentSessionID();
    QString registeredSessionID() const; // the digest, or a null text
    void registerSessionID(const QString& sessionValue);
    void removeRegisteredSessionID();
    static QString sessionDigest(const QString& sessionValue);
    // Registers the current cookie; true when it replaced a different registered one.
    bool saveCurrentCookie();
    bool isValidSessionID() const;
    bool canInstantSync() const;
    bool workingOfflineOnly() const;
    void setWorkingOfflineOnly(bool offline);

    // ---- Server clock and polling dates ----

    SyncServerClock& serverClock() { return m_serverClock; }
    std::optional<qint64> getServerSecondsSince1970() const { return m_serverClock.secondsSince1970(); }
    QDateTime getServerDate() const { return m_serverClock.date(); }
    InstantSyncStatus* getInstantSyncStatus();
    void setInstantSyncStatus(InstantSyncStatus* status);

    // ---- Editing hold, edit marking and the merge bracket ----

    void setEditingObjects(const QList<ManagedObject*>& objects, const QString& componentName);
    bool hasObjectsBeingEditing() const { return !m_editingHold.isEmpty(); }
    bool isObjectBeingEditing(const ManagedObject* object) const { return m_editingHold.isObjectBeingEdited(object); }
    QString editingComponentName() const { return m_editingHold.componentName(); }
    const EditingHold& editingHold() const { return m_editingHold; }
    // Marks every project and item whose tracked properties changed in this change event and that
    // is not marked yet: edited_since 1, timestamp the server clock.
    void markAsEditedIfNeeded(const QList<ManagedObject*>& objects);
    void disableUndoRegistration();
    void enableUndoRegistration();
    void processPendingChanges();
    void processPendingChangesDisablingRegistration();
    // Runs a merge with undo registration and edit marking off, then lets the context announce its
    // changes while both are still off. Brackets may nest: only the outermost one switches back on.
    void processPendingChangesDisablingRegistrationWithBlock(const std::function<void()>& block);

    // ---- Status ----

    QString updateStatusMessage();
    QString statusMessage() const { return m_statusMessage; }
    void setStatusMessage(const QString& message);
    QString loggingMessage() const { return m_loggingMessage; }

    // ---- Observed state ----

    bool isOnline() const { return m_isOnline; }
    void setIsOnline(bool online);
    qint64 syncingObjectsCount() const { return m_syncingObjectsCount; }
    void setSyncingObjectsCount(qint64 count);
    void addSyncingObjects(qint64 delta) { setSyncingObjectsCount(m_syncingObjectsCount + delta); }
    bool itemsAreEdited() const { return m_itemsAreEdited; }
    void setItemsAreEdited(bool edited);
    bool projectsAreEdited() const { return m_projectsAreEdited; }
    void setProjectsAreEdited(bool edited);
    // Some item (or project) keeps being refused at the longest resubmission wait.
    bool itemsHaveSendProblem() const { return m_itemsHaveSendProblem; }
    void setItemsHaveSendProblem(bool problem);
    bool projectsHaveSendProblem() const { return m_projectsHaveSendProblem; }
    void setProjectsHaveSendProblem(bool problem);
    bool collaborationEnabled() const { return m_collaborationEnabled; }
    void setCollaborationEnabled(bool enabled);
    // No keychain keeps the session: the status line says that it lasts for this run only.
    void setSessionForThisRunOnly(bool runOnly);
    // The server answered 401 to a list or create request: sync stopped until the user signs in.
    bool isSessionRefused() const { return m_sessionRefused; }
    // The last run ended without its quit (a crash, a power cut): objects this device made that
    // the server holds and the store lacks were lost before a save, and are taken back.
    bool isRecoveringFromUncleanEnd() const { return m_recoveringFromUncleanEnd; }
    void setRecoveringFromUncleanEnd(bool recovering) { m_recoveringFromUncleanEnd = recovering; }
    std::optional<qint64> itemPollingInterval() const { return m_itemPollingInterval; }
    void setItemPollingInterval(std::optional<qint64> seconds) { m_itemPollingInterval = seconds; }
    std::optional<qint64> projectPollingInterval() const { return m_projectPollingInterval; }
    void setProjectPollingInterval(std::optional<qint64> seconds) { m_projectPollingInterval = seconds; }

    // ---- Item loop and its forwarders ----

    ItemUpdaterLoop* itemLoop() const { return m_itemLoop.get(); }
    void fireSendModifiedItems();
    void fireGETModifiedItems();
    void fireGETModifiedInboxItems();
    void getItemWithServerID(const QVariant& serverID, std::function<void(TODOItem*)> success, SyncFailure failure);
    void getAllItems(std::function<void(const QList<TODOItem*>&)> success, SyncFailure failure);
    void blockSyncForItem(TODOItem* item);
    void unblockSyncForItem(TODOItem* item);

    // The notification manager that merged objects are handed to; none until one is set.
    void setNotificationSink(LocalNotificationSink* sink) { m_notificationSink = sink; }
    LocalNotificationSink* notificationSink() const { return m_notificationSink; }

    // ---- Projects ----
    // Fetching a project (with its items when it needs them) belongs to the project loop; a fetcher
    // set here takes its place.
    using ProjectFetcher = std::function<void(qint64 projectID, bool downloadingItems,
                                              std::function<void(TODOList*)> success, SyncFailure failure)>;
    void setProjectFetcher(ProjectFetcher fetcher) { m_projectFetcher = std::move(fetcher); }
    void getProjectWithID(qint64 projectID, bool downloadingItemsIfItNeeds, std::function<void(TODOList*)> success,
                          SyncFailure failure);

    // ---- Project loop and the forwarders of single objects (QXRestManagerRequests.cpp) ----

    ProjectUpdaterLoop* projectUpdaterLoop() const { return m_projectUpdaterLoop.get(); }
    void fireGETModifiedProjects();
    void fireSendModifiedProjects();
    // Marks the item edited, then asks the item loop to send it; true when a request went out.
    bool sendItemToServer(TODOItem* item);
    bool sendItemToServer(TODOItem* item, std::function<void(TODOItem*)> success, SyncFailure failure);
    // A send the user asked for, which waits while the sync engine is busy with the item and then
    // makes `change` and goes out (ItemSender::sendWhenFree); false when it cannot go out now.
    bool sendItemToServerWhenFree(TODOItem* item, std::function<void(TODOItem*)> change,
                                  std::function<void(TODOItem*)> success, SyncFailure failure);
    // The first marks the project edited; the second sends it only when it is marked already.
    bool sendProjectToServer(TODOList* project);
    bool sendProjectToServer(TODOList* project, std::function<void(TODOList*)> success, SyncFailure failure);
    void blockSyncForProject(TODOList* project);
    void unblockSyncForProject(TODOList* project);
    void getProjects(std::function<void(const QList<TODOList*>&)> success, SyncFailure failure);
    // A project made on the server from a server template, with its items; false when not sent.
    bool instantiateTemplate(qint64 templateID, const std::optional<QDateTime>& startingDate,
                             std::function<void(TODOList*)> success, SyncFailure failure);

    // The read-only share link of a project: "<server>/qxwebng/read_only/#?format=json&projectIdd=..."
    void getURLToShareProjectWithID(qint64 projectID, std::function<void(const QString& link)> success,
                                    SyncFailure failure);
    // The usage ping of a main view ("/key/inbox", ...); nothing while signed out.
    void track(const QString& address);
    // Registers a push token with the server; never sent without a valid session.
    void uploadPushToken(const QString& token);
    void uploadPushToken(const QString& token, std::function<void(const PushToken&)> success, SyncFailure failure);
    // The folder "Quexel" in the user's caches folder, made when missing.
    static QString applicationCachesDirectoryString();

    // Tag changes through the action resource "tag/"; true when the request was started. While it
    // runs the object counts as being sent by its loop.
    bool addTagName(const QString& name, TODOItem* item, std::function<void()> success = {}, SyncFailure failure = {});
    bool removeTagName(const QString& name, TODOItem* item, std::function<void()> success = {}, SyncFailure failure = {});
    bool addTagName(const QString& name, TODOList* project, std::function<void()> success = {}, SyncFailure failure = {});
    bool removeTagName(const QString& name, TODOList* project, std::function<void()> success = {},
                       SyncFailure failure = {});
    bool setTagNames(const QStringList& names, TODOItem* item, std::function<void()> success = {}, SyncFailure failure = {});
    bool setTagNames(const QStringList& names, TODOList* project, std::function<void()> success = {},
                     SyncFailure failure = {});

    // The uploader of changed reminders, made on first use.
    QXRemindersManager& remindersManager();

    // ---- Instant sync: start, stop, configuration poll, reconnection, change channel ----

    // Notifications of reconnection (the REST client is their sender).
    static const QString QXRestManagerWillTryReconnectionNotification;
    static const QString QXRestManagerDidEndReconnectionWithSuccessNotification;
    static const QString QXRestManagerDidEndReconnectionWithErrorNotification;
    static const QString QXRestManagerReconnectionTimeKey;  // the wait, or the failed-attempt count
    static const QString QXRestManagerReconnectionErrorKey; // the SyncError, when there is one
    static constexpr int kRestConfigPollSeconds = 120;
    static constexpr int kSlowSyncFactor = 12;

    // Told about reconnection (the main window); not owned.
    void setDelegate(QXRestManagerDelegate* delegate) { m_delegate = delegate; }
    QXRestManagerDelegate* delegate() const { return m_delegate; }
    // The project loop plugs in here; not owned. Without one only items are polled.
    void setProjectLoop(ProjectLoopControl* projectLoop) { m_projectLoop = projectLoop; }
    ProjectLoopControl* projectLoop() const { return m_projectLoop; }
    void setCollaborationHooks(CollaborationHooks hooks) { m_collaboration = std::move(hooks); }
    // Where the waits run (tests run them by hand) and where the random parts of the waits come from.
    void setScheduler(Scheduler& scheduler);
    Scheduler& scheduler() const { return *m_scheduler; }
    void setRandom(SyncRandom random);

    // Starts instant sync; a date first sets every polling date to it (the start of a full sync).
    void startInstantSyncFromDate(const std::optional<QDateTime>& date = std::nullopt);
    void resetPollingDatesFrom(const std::optional<QDateTime>& date);
    bool startAllLoops();
    void _startAllLoops();
    bool stopAllLoops();
    void _stopAllLoops();
    // Sign-out: the session's cookies, the loops, collaboration, the registered session, the last full sync.
    void stopAndClean();
    bool isOn() const { return m_isOn; }

    void setSlowSync(bool slow);
    bool slowSync() const { return m_slowSync; }
    int _factorSlowSync() const { return m_slowSync ? kSlowSyncFactor : 1; }

    // The configuration poll: fire() runs the timer's poll now (nothing without a timer).
    void fire();
    void loadRESTConfigFromServer();
    bool isRetrievingRestConfig() const { return m_retrievingRestConfig; }
    bool hasRestConfigTimer() const { return m_aliveTimer.isActive(); }
    // One configuration request and its application. The failure gets the reply's HTTP status (0
    // without a reply) and the error (none when the reply held no configuration).
    using RestConfigFailure = std::function<void(int httpStatus, const std::optional<SyncError>& error)>;
    void _loadRESTConfigFromServerWith(std::function<void()> success, RestConfigFailure failure);

    // Reconnection with the randomised back-off.
    void _initReconnectionWithDelay(bool withDelay);
    unsigned _reconnectionTime() const;
    void _increaseFailedAttempts();
    void _resetReconnection() { m_failedReconnectionAttempts = 0; }
    quint32 failedReconnectionAttempts() const { return m_failedReconnectionAttempts; }
    bool isReconnecting() const { return m_isReconnecting; }
    // A request that failed without an HTTP reply because it timed out or the connection or the
    // network was lost (the failures after which a reconnection is tried).
    static bool isConnectionLoss(const SyncError& error);

    // Network reachability: every report stops the loops when unreachable and starts afresh. The
    // program's own monitor unless one is given.
    void installReachabilityObserver(NetworkReachability* monitor = nullptr);
    void removeReachabilityObserver();
    void reachabilityChanged(NetworkReachability::Status status);

    // The failure watcher: observes every failed request from each successful reconnection on.
    void _addTaskDidCompleteNotification();
    void _removeTaskDidCompleteNotification();
    bool isWatchingFailures() const { return bool(m_failureWatch); }
    void taskDidCompleteNotification(const QUrl& url, const SyncError& error);

    // The sync server's web address as the session uses it (the setting until configured).
    QUrl syncServerAddress() const;

    // The change channel.
    void _restartSocket();
    void _closeSocket();
    ChangeChannel& changeChannel() { return *m_changeChannel; }
    // Hands a pushed resource to the item loop or the project loop by its "resource_uri".
    void processChangeMessage(const QJsonObject& message);

Q_SIGNALS:
    void isOnlineChanged(bool online);
    void syncingObjectsCountChanged(qint64 count);
    void itemsAreEditedChanged(bool edited);
    void projectsAreEditedChanged(bool edited);
    void statusMessageChanged(const QString& message);
    // Nothing is held any more: lists that kept still for the edit may follow what was merged meanwhile.
    void editingHoldReleased();
    void loggingMessageChanged(const QString& message);
    void collaborationEnabledChanged(bool enabled);
    // Sync stopped because the server no longer accepts the session: the user must sign in again.
    void sessionRefused();

private:
    void refuseSession();
    // Makes the project loop and plugs the tag requests into the tag manager.
    void configureProjectSync();
    bool _tagName(const QString& name, ManagedObject* object, const QString& action, std::function<void()> success,
                  SyncFailure failure);
    bool setTagNames(const QStringList& names, ManagedObject* object, std::function<void()> success, SyncFailure failure);
    bool postTagChange(ManagedObject* object, const QJsonObject& body, std::function<void()> success, SyncFailure failure);
    void applyRestConfig(double serverSeconds, bool online, qint64 itemInterval, qint64 projectInterval,
                         bool collaboration);
    void reconnectionFailed(int httpStatus, const std::optional<SyncError>& error);
    void reportReconnectionFailure(const std::optional<SyncError>& error);
    void workOfflineOnlyChanged(const QVariant& oldValue, const QVariant& newValue);
    bool fullSyncRunning() const;
    void setUpInstantSync();
    void observeWorkOfflineOnly();
    void recomputeStatusMessage() { setStatusMessage(updateStatusMessage()); }
    void setLoggingMessage(const QString& message);
    QString signedInEmail() const;

    const Clock& m_clock;
    std::unique_ptr<RestSession> m_session;
    SyncServerClock m_serverClock;
    EditingHold m_editingHold;
    AccountManager* m_accountManager = nullptr;

    DataModelProtocol* m_dataModel = nullptr;
    QPointer<QObject> m_dataModelObject; // the data model as a QObject, to notice its destruction
    bool m_dataModelIsObject = false;
    ObjectHandle<InstantSyncStatus> m_instantSyncStatus;
    QPointer<ObjectContext> m_instantSyncStatusContext; // the context the cached row belongs to
    std::unique_ptr<ItemUpdaterLoop> m_itemLoop;
    std::unique_ptr<ProjectUpdaterLoop> m_projectUpdaterLoop;
    std::unique_ptr<RestTagRequests> m_tagRequests;
    std::unique_ptr<QXRemindersManager> m_remindersManager;
    QString m_pushToken; // the token being uploaded by uploadPushToken(token)
    std::unique_ptr<UndoRegistrationSwitch> m_ownSwitch;
    UndoRegistrationSwitch* m_registrationSwitch = nullptr;
    int m_bracketDepth = 0;
    // Switches marking back on once the context's running change notice has ended.
    QMetaObject::Connection m_enableRegistrationWhenDelivered;
    ProjectFetcher m_projectFetcher;
    LocalNotificationSink* m_notificationSink = nullptr;

    bool m_isOnline = false;
    qint64 m_syncingObjectsCount = 0;
    bool m_itemsAreEdited = false;
    bool m_projectsAreEdited = false;
    bool m_itemsHaveSendProblem = false;
    bool m_projectsHaveSendProblem = false;
    bool m_collaborationEnabled = false;
    bool m_sessionForThisRunOnly = false;
    bool m_sessionRefused = false;
    // Counts the refusals: a configuration answer to a request sent before the latest refusal
    // leaves the online flag as it is.
    quint64 m_refusalCount = 0;
    bool m_recoveringFromUncleanEnd = false;
    std::optional<qint64> m_itemPollingInterval;
    std::optional<qint64> m_projectPollingInterval;
    QString m_statusMessage;
    QString m_loggingMessage;

    // Instant sync.
    QXRestManagerDelegate* m_delegate = nullptr;
    ProjectLoopControl* m_projectLoop = nullptr;
    CollaborationHooks m_collaboration;
    Scheduler* m_scheduler = &Scheduler::system();
    SyncRandom m_random = systemSyncRandom();
    std::unique_ptr<ChangeChannel> m_changeChannel;
    QPointer<NetworkReachability> m_reachability;
    QMetaObject::Connection m_reachabilityConnection;
    QMetaObject::Connection m_failureWatch;
    QMetaObject::Connection m_workOfflineWatch;
    QTimer m_aliveTimer;
    QDateTime m_aliveRequestDate;
    QDateTime m_aliveReplyDate;
    double m_lastServerSecondsSince1970 = 0;
    bool m_isOn = false;
    bool m_isReconnecting = false;
    quint32 m_failedReconnectionAttempts = 0;
    bool m_retrievingRestConfig = false;
    bool m_slowSync = false;
};
