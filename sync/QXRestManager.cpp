/*
 * Holds what the parts of instant sync share: the REST session and its cookie, the online state,
 * the polling dates, the editing hold and the status line. configureWithDataModel ties it to a
 * document and creates the item and project loops; before that, calls forwarded to the loops find
 * none. Requests are meant to run only while canInstantSync holds, which needs a registered
 * session. Changes that sync makes to the store go through
 * processPendingChangesDisablingRegistrationWithBlock, which keeps them from being marked as user
 * edits, while markAsEditedIfNeeded marks the real ones for upload.
 */
#include "sync/QXRestManager.h"

#include "model/CurrentUser.h"
#include "model/DataModelProtocol.h"
#include "model/InstantSyncStatus.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"
#include "sync/AccountManager.h"
#include "sync/ChangeChannel.h"
#include "sync/ContextEditMarking.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/ProjectUpdaterLoop.h"
#include "sync/QXRemindersManager.h"
#include "sync/RestTagRequests.h"
#include "platform/Clock.h"
#include "sync/SyncStatusMessage.h"

#include <QCryptographicHash>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

// What is stored under this key is the SHA-256 digest of the session cookie, not the cookie's
// value.
const QString QXRestManager::kCurrentSessionIDKey = QStringLiteral("_currentSessionID");
const QString QXRestManager::kWorkOfflineOnlyKey = QStringLiteral("kWorkOfflineOnly");
const QString QXRestManager::kItemPollingIntervalKey = QStringLiteral("item_polling_interval");
const QString QXRestManager::kProjectPollingIntervalKey = QStringLiteral("project_polling_interval");
const QString QXRestManager::kCollaborationEnabledKey = QStringLiteral("collaboration_enabled");
const QString QXRestManager::kSessionCookieName = QStringLiteral("sessionid");

namespace {

UserDefaults& defaults()
{
    return UserDefaults::standardUserDefaults();
}

// Tells a missing or non-numeric setting apart from a stored 0: "30" gives 30, 0 gives 0, and
// "abc" or no value gives nullopt.
std::optional<qint64> optionalInteger(const QVariant& value)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return value.isValid() && ok ? std::optional<qint64>(number) : std::nullopt;
}

} // namespace

QXRestManager::QXRestManager(const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_session(std::make_unique<RestSession>()), m_serverClock(clock)
{
    setUpInstantSync();
}

QXRestManager::~QXRestManager()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // Requests are cancelled before the objects they were started from go away. Those objects hold
    // a reference to this manager, so they are destroyed here, while its members still exist.
    m_session->invalidateAndCancel();
    m_remindersManager.reset();
    m_tagRequests.reset();
    // The pointer is cleared only if it refers to the loop destroyed next; a loop control set from
    // elsewhere is left alone.
    if (m_projectLoop == m_projectUpdaterLoop.get())
        m_projectLoop = nullptr;
    m_projectUpdaterLoop.reset();
    m_itemLoop.reset();
}

QXRestManager& QXRestManager::sharedInstance()
{
    // Lives until the process ends.
    static QXRestManager* shared = new QXRestManager(Clock::system());
    return *shared;
}

AccountManager* QXRestManager::accountManager() const
{
    return m_accountManager ? m_accountManager : &AccountManager::sharedInstance();
}

void QXRestManager::configureWithDataModel(DataModelProtocol* dataModel)
{
    m_dataModel = dataModel;
    // A data model need not be a QObject. Whether it was one is remembered separately, so that
    // dataModel() can tell an object that has since been destroyed from a model that never was an
    // object.
    m_dataModelObject = dynamic_cast<QObject*>(dataModel);
    m_dataModelIsObject = m_dataModelObject != nullptr;
    m_session->setBaseUrl(restApiBaseURL());
    configurateDefaultHeaders();
    // An own switch is made only when none has been set and the data model has a context for it to
    // work on.
    if (!m_registrationSwitch && managedContext()) {
        m_ownSwitch = std::make_unique<ContextEditMarking>(managedContext(), this);
        m_registrationSwitch = m_ownSwitch.get();
    }
    m_itemPollingInterval = optionalInteger(defaults().value(kItemPollingIntervalKey));
    m_projectPollingInterval = optionalInteger(defaults().value(kProjectPollingIntervalKey));
    m_itemLoop = std::make_unique<ItemUpdaterLoop>(*this);
    configureProjectSync();
    setLoggingMessage(QStringLiteral("Please Sign in"));
    // Assigned directly rather than through the setter, so no signal is emitted and the status
    // line is not recomputed while the rest is still being set up.
    m_isOnline = false;
    m_editingHold.setEditingObjects({}, QString());
    m_collaborationEnabled = defaults().value(kCollaborationEnabledKey).toBool();

    // Earlier observers are removed first, so configuring a second time does not leave the manager
    // notified twice for one change.
    NotificationCenter::defaultCenter().removeObserver(this);
    observeWorkOfflineOnly();
}

void QXRestManager::setUndoRegistrationSwitch(UndoRegistrationSwitch* registrationSwitch)
{
    // The pointer is replaced before the own switch is destroyed, so it does not dangle. Passing
    // the own switch itself keeps it alive.
    m_registrationSwitch = registrationSwitch;
    if (registrationSwitch != m_ownSwitch.get())
        m_ownSwitch.reset();
}

DataModelProtocol* QXRestManager::dataModel() const
{
    // A document that has been closed is not used any more.
    if (m_dataModelIsObject && !m_dataModelObject)
        return nullptr;
    return m_dataModel;
}

ObjectContext* QXRestManager::managedContext() const
{
    DataModelProtocol* model = dataModel();
    return model ? model->managedObjectContext() : nullptr;
}

void QXRestManager::cancelPendingRequests()
{
    m_session->invalidateAndCancel();
    // A cancelled request never answers: nothing is on its way any more.
    m_retrievingRestConfig = false;
    setSyncingObjectsCount(0);
}

void QXRestManager::reopenSession()
{
    m_session->reopen();
}

// ---- Client identity ----

ClientParameters QXRestManager::clientParameters() const
{
    return ClientParameters::current(accountManager()->signedInUser());
}

void QXRestManager::configurateDefaultHeaders()
{
    // The session gets a function rather than finished headers, so it can ask for the current
    // values instead of keeping those of this moment.
    m_session->setDefaultHeaders([this] { return defaultHeaders(); });
}

QString QXRestManager::getExtraUrlParametersWithPrefix(const QString& prefix) const
{
    return clientParameters().urlParameters(prefix);
}

QUrl QXRestManager::restApiBaseURL()
{
    QUrl base = Utils::syncServerURL();
    QString path = base.path();
    // One trailing slash is cut so that the paths "/base" and "/base/" both become
    // "/base/api/v1/". Without the cut the second would contain a double slash.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    base.setPath(path + QStringLiteral("/api/v1/"));
    base.setQuery(QString());
    base.setFragment(QString());
    return base;
}

// ---- Session cookie ----

void QXRestManager::setSessionCookie(const QString& value)
{
    QNetworkCookie cookie(kSessionCookieName.toUtf8(), value.toUtf8());
    cookie.setPath(QStringLiteral("/"));
    // Before configureWithDataModel the session has no base address, so the computed one is used.
    // The reading and removing methods fall back in the same way and so look for the cookie under
    // the same host.
    const QUrl server = m_session->baseUrl().isEmpty() ? restApiBaseURL() : m_session->baseUrl();
    cookie.setDomain(server.host());
    // The jar replaces a cookie that has the same name, domain and path, so setting a new session
    // value here does not leave the old one beside it.
    m_session->cookieJar()->insertCookie(cookie);
}

QString QXRestManager::currentSessionID() const
{
    const QUrl server = m_session->baseUrl().isEmpty() ? restApiBaseURL() : m_session->baseUrl();
    for (const QNetworkCookie& cookie : m_session->cookieJar()->cookiesForUrl(server))
        if (cookie.name() == kSessionCookieName.toUtf8())
            return QString::fromUtf8(cookie.value());
    return QString();
}

void QXRestManager::removeCurrentSessionID()
{
    const QUrl server = m_session->baseUrl().isEmpty() ? restApiBaseURL() : m_session->baseUrl();
    // Deletes all cookies the jar would send to the server's address, not just the session cookie.
    // cookiesForUrl returns a separate list, so deleting from the jar does not disturb the loop.
    for (const QNetworkCookie& cookie : m_session->cookieJar()->cookiesForUrl(server))
        m_session->cookieJar()->deleteCookie(cookie);
}

QString QXRestManager::sessionDigest(const QString& sessionValue)
{
    // Every item a merge takes checks the session, with the same cookie value each time: the
    // digest of the last value is kept rather than hashed again.
    thread_local QString lastValue;
    thread_local QString lastDigest;
    // The null check makes the first call compute. An empty session value equals the initial
    // lastValue, so the comparison alone would return a null digest for it.
    if (lastDigest.isNull() || sessionValue != lastValue) {
        lastDigest = QString::fromLatin1(QCryptographicHash::hash(sessionValue.toUtf8(), QCryptographicHash::Sha256).toHex());
        lastValue = sessionValue;
    }
    return lastDigest;
}

QString QXRestManager::registeredSessionID() const
{
    // Despite the name this is the stored digest; compare it with sessionDigest of a cookie, not
    // with the cookie itself.
    const QVariant value = defaults().value(kCurrentSessionIDKey);
    return value.isValid() ? value.toString() : QString();
}

void QXRestManager::registerSessionID(const QString& sessionValue)
{
    defaults().setValue(kCurrentSessionIDKey, sessionDigest(sessionValue));
}

void QXRestManager::removeRegisteredSessionID()
{
    defaults().removeValue(kCurrentSessionIDKey);
}

// Registers the current cookie and returns true only if it replaces a different registered
// session. With nothing registered, cookie A is stored and the result is false; A again gives
// false; B after A gives true. Without a cookie the stored digest stays as it was.
bool QXRestManager::saveCurrentCookie()
{
    const QString registered = registeredSessionID();
    const QString current = currentSessionID();
    if (current.isEmpty())
        return false;
    const QString digest = sessionDigest(current);
    defaults().setValue(kCurrentSessionIDKey, digest);
    return !registered.isEmpty() && registered != digest;
}

// Both a cookie and a registered digest are required, and they must match. A cookie that has
// arrived in the jar but was not registered does not count as a valid session.
bool QXRestManager::isValidSessionID() const
{
    const QString registered = registeredSessionID();
    const QString current = currentSessionID();
    return !registered.isEmpty() && !current.isEmpty() && sessionDigest(current) == registered;
}

bool QXRestManager::canInstantSync() const
{
    if (!isValidSessionID() || !m_isOnline)
        return false;
    const auto& fullSyncRunning = MyDocument::services().isFullSyncRunning;
    // The service is an optional function: when none is set, no full sync is taken to be running.
    if (fullSyncRunning && fullSyncRunning())
        return false;
    return !workingOfflineOnly();
}

bool QXRestManager::workingOfflineOnly() const
{
    return defaults().boolValue(kWorkOfflineOnlyKey);
}

void QXRestManager::setWorkingOfflineOnly(bool offline)
{
    defaults().setValue(kWorkOfflineOnlyKey, offline);
}

// ---- Polling dates ----

void QXRestManager::setInstantSyncStatus(InstantSyncStatus* status)
{
    m_instantSyncStatus = status;
    // The context is remembered beside the row so that getInstantSyncStatus notices when another
    // document has come into use.
    m_instantSyncStatusContext = status ? status->context() : nullptr;
}

InstantSyncStatus* QXRestManager::getInstantSyncStatus()
{
    ObjectContext* context = managedContext();
    if (!context)
        return nullptr;
    // The context is compared before the row is asked anything, so a row remembered from another
    // context is not touched.
    if (m_instantSyncStatus && m_instantSyncStatusContext == context && !m_instantSyncStatus->isDeleted())
        return m_instantSyncStatus;
    // May be invalid when the server's time is not known. A new row then stays without dates, and
    // an existing one is not corrected.
    const QDateTime serverDate = getServerDate();
    const QList<InstantSyncStatus*> rows
        = context->fetchObjects<InstantSyncStatus>(FetchRequest(InstantSyncStatus::entityName()));
    InstantSyncStatus* row = nullptr;
    auto setAllDates = [](InstantSyncStatus* status, const QDateTime& date) {
        status->setLastItemPollingDate(date);
        status->setLastInboxItemPollingDate(date);
        status->setLastProjectPollingDate(date);
        status->setLastServerPollingDate(date);
    };
    // Creating, deleting and correcting rows here is bookkeeping, so it runs with edit marking
    // off.
    processPendingChangesDisablingRegistrationWithBlock([&] {
        if (rows.isEmpty()) {
            row = context->insert<InstantSyncStatus>();
            if (serverDate.isValid())
                setAllDates(row, serverDate);
            return;
        }
        // The store should hold one row, so the first one fetched is kept and the rest are
        // deleted. The check that follows looks at the last server polling date alone but resets
        // all four dates: with 12:10 stored and the server at 12:05, each becomes 12:05.
        row = rows.first();
        for (qsizetype index = 1; index < rows.size(); ++index)
            context->deleteObject(rows.at(index));
        // A polling date ahead of the server is pulled back.
        if (serverDate.isValid() && row->lastServerPollingDate().isValid() && row->lastServerPollingDate() > serverDate)
            setAllDates(row, serverDate);
    });
    setInstantSyncStatus(row);
    return row;
}

// ---- Editing hold, marking, bracket ----

void QXRestManager::setEditingObjects(const QList<ManagedObject*>& objects, const QString& componentName)
{
    // Read before the change, because the signal below is meant for the step from held to not
    // held. An empty list while nothing was held still lets the loops catch up but emits nothing.
    const bool wasHeld = !m_editingHold.isEmpty();
    m_editingHold.setEditingObjects(objects, componentName);
    if (objects.isEmpty()) {
        if (m_itemLoop)
            m_itemLoop->catchUpAfterEditing();
        if (m_projectUpdaterLoop)
            m_projectUpdaterLoop->catchUpAfterEditing();
    }
    if (wasHeld && m_editingHold.isEmpty())
        Q_EMIT editingHoldReleased();
}

void QXRestManager::markAsEditedIfNeeded(const QList<ManagedObject*>& objects)
{
    // Read once, so all objects marked in this call get the same timestamp.
    const std::optional<qint64> now = getServerSecondsSince1970();
    for (ManagedObject* object : objects) {
        if (!object || object->isDeleted())
            continue;
        bool alreadyMarked = false;
        bool needsUpload = false;
        if (object->entity().name() == TODOItem::entityName()) {
            auto* item = static_cast<TODOItem*>(object);
            // Recorded before the check for an existing mark, so that further edits of an object
            // already waiting for upload reach the loop's local edits too.
            if (m_itemLoop)
                m_itemLoop->localEdits().record(item);
            alreadyMarked = item->edited_since() != 0;
            needsUpload = item->needToUpload();
        } else if (object->entity().name() == TODOList::entityName()) {
            auto* project = static_cast<TODOList*>(object);
            if (m_projectUpdaterLoop)
                m_projectUpdaterLoop->localEdits().record(project);
            alreadyMarked = project->edited_since() != 0;
            needsUpload = project->needToUpload();
        } else {
            continue;
        }
        // An object already marked keeps its first timestamp; one that needs no upload is not
        // marked.
        if (alreadyMarked || !needsUpload)
            continue;
        object->setValue(QStringLiteral("edited_since"), 1);
        // With the server's time unknown the timestamp is set to an invalid value, so no older one
        // remains beside the new mark.
        object->setValue(QStringLiteral("timestamp"), now ? QVariant(*now) : QVariant());
    }
}

void QXRestManager::disableUndoRegistration()
{
    if (m_registrationSwitch)
        m_registrationSwitch->disableUndoRegistration();
}

void QXRestManager::enableUndoRegistration()
{
    if (m_registrationSwitch)
        m_registrationSwitch->enableUndoRegistration();
}

void QXRestManager::processPendingChanges()
{
    if (ObjectContext* context = managedContext())
        context->processPendingChanges();
}

void QXRestManager::processPendingChangesDisablingRegistration()
{
    // An empty function is skipped by the bracket, which then just announces the pending changes
    // in the two steps it always takes.
    processPendingChangesDisablingRegistrationWithBlock({});
}

void QXRestManager::processPendingChangesDisablingRegistrationWithBlock(const std::function<void()>& block)
{
    // An inner bracket must not switch marking back on in the middle of the outer merge, or the
    // outer merge's changes would be marked as user edits and sent back to the server.
    const bool outermost = m_bracketDepth == 0;
    // The user's changes still waiting for their notice are announced first, while marking is on:
    // the merge's own notice would otherwise carry them along unmarked, and they would never be sent.
    if (outermost)
        processPendingChanges();
    // The depth counts nested brackets. An outer one goes from 0 to 1 and switches marking off, an
    // inner one goes to 2 and back to 1 and returns early, and the outer one then reaches 0 and
    // switches marking on again.
    ++m_bracketDepth;
    if (outermost)
        disableUndoRegistration();
    if (block)
        block();
    // The block's changes are announced while marking is still off and the depth still raised, so
    // a bracket opened by an observer of this notice counts as an inner one.
    processPendingChanges();
    --m_bracketDepth;
    if (!outermost)
        return;
    // Opened by an observer of a change notice: the merge's changes are announced only once that
    // notice ends, and marking stays off until then.
    ObjectContext* context = managedContext();
    if (context && context->isDeliveringChanges()) {
        // Several brackets may end during the same notice; they share one connection, so marking
        // is switched on once when delivery ends.
        if (!m_enableRegistrationWhenDelivered)
            m_enableRegistrationWhenDelivered = connect(context, &ObjectContext::deliveryEnded, this, [this] {
                // Disconnecting also makes the stored connection test false, so a bracket in a
                // later notice can connect again.
                disconnect(m_enableRegistrationWhenDelivered);
                // If a bracket is open at this moment, marking stays off and is left to the end of
                // that bracket.
                if (m_bracketDepth == 0)
                    enableUndoRegistration();
            });
        return;
    }
    enableUndoRegistration();
}

// ---- Status ----

QString QXRestManager::signedInEmail() const
{
    const std::optional<User> user = accountManager()->signedInUser();
    return user ? user->email : QString();
}

// Collects the state the two texts depend on and has them computed in one place. The logging
// message is set here, while the status message is only returned, so the caller has to store it.
QString QXRestManager::updateStatusMessage()
{
    SyncStatusMessage::Inputs inputs;
    const auto& fullSyncRunning = MyDocument::services().isFullSyncRunning;
    inputs.fullSyncRunning = fullSyncRunning && fullSyncRunning();
    inputs.isOnline = m_isOnline;
    inputs.workingOfflineOnly = workingOfflineOnly();
    inputs.signedInEmail = signedInEmail();
    inputs.editingHoldIsEmpty = m_editingHold.isEmpty();
    inputs.syncingObjectsCount = m_syncingObjectsCount;
    inputs.itemsAreEdited = m_itemsAreEdited;
    inputs.projectsAreEdited = m_projectsAreEdited;
    inputs.sendProblem = m_itemsHaveSendProblem || m_projectsHaveSendProblem;
    inputs.sessionForThisRunOnly = m_sessionForThisRunOnly;
    inputs.sessionRefused = m_sessionRefused;
    if (const MyDocument* document = MyDocument::sharedInstance())
        inputs.storeFault = document->saveFault();
    // getInstantSyncStatus may insert or delete rows in the store, so it is not called while
    // offline or during a full sync. The last polling date then stays unset in the inputs.
    if (inputs.isOnline && !inputs.fullSyncRunning)
        if (InstantSyncStatus* status = getInstantSyncStatus())
            inputs.lastServerPollingDate = status->lastServerPollingDate();
    const SyncStatusMessage texts = SyncStatusMessage::compute(inputs);
    setLoggingMessage(texts.loggingMessage);
    return texts.statusMessage;
}

void QXRestManager::setStatusMessage(const QString& message)
{
    const bool changed = message != m_statusMessage;
    // The new text is stored before the signal, so a slot that reads it back finds the new value.
    m_statusMessage = message;
    if (changed)
        Q_EMIT statusMessageChanged(message);
}

void QXRestManager::setLoggingMessage(const QString& message)
{
    const bool changed = message != m_loggingMessage;
    m_loggingMessage = message;
    if (changed)
        Q_EMIT loggingMessageChanged(message);
}

// ---- Observed state: each set recomputes the status line, even to the same value ----

void QXRestManager::setIsOnline(bool online)
{
    const bool changed = online != m_isOnline;
    m_isOnline = online;
    // The status line is recomputed before the signal goes out, so listeners to the online state
    // do not see a line from the old state. The setters below keep the same order.
    recomputeStatusMessage();
    if (changed)
        Q_EMIT isOnlineChanged(online);
}

void QXRestManager::setSyncingObjectsCount(qint64 count)
{
    const bool changed = count != m_syncingObjectsCount;
    // A negative count is kept as 0: setting -1 when the count is 3 stores and announces 0.
    m_syncingObjectsCount = std::max<qint64>(0, count);
    recomputeStatusMessage();
    if (changed)
        Q_EMIT syncingObjectsCountChanged(m_syncingObjectsCount);
}

void QXRestManager::setItemsAreEdited(bool edited)
{
    const bool changed = edited != m_itemsAreEdited;
    m_itemsAreEdited = edited;
    recomputeStatusMessage();
    if (changed)
        Q_EMIT itemsAreEditedChanged(edited);
}

void QXRestManager::setProjectsAreEdited(bool edited)
{
    const bool changed = edited != m_projectsAreEdited;
    m_projectsAreEdited = edited;
    recomputeStatusMessage();
    if (changed)
        Q_EMIT projectsAreEditedChanged(edited);
}

void QXRestManager::setItemsHaveSendProblem(bool problem)
{
    // Items and projects have separate flags, so a success in one half does not hide a problem in
    // the other. The status line shows a problem while either is set.
    m_itemsHaveSendProblem = problem;
    recomputeStatusMessage();
}

void QXRestManager::setProjectsHaveSendProblem(bool problem)
{
    m_projectsHaveSendProblem = problem;
    recomputeStatusMessage();
}

void QXRestManager::setSessionForThisRunOnly(bool runOnly)
{
    m_sessionForThisRunOnly = runOnly;
    recomputeStatusMessage();
}

// Unlike the setters above, this does not recompute the status line, which does not depend on the
// value.
void QXRestManager::setCollaborationEnabled(bool enabled)
{
    const bool changed = enabled != m_collaborationEnabled;
    m_collaborationEnabled = enabled;
    if (changed)
        Q_EMIT collaborationEnabledChanged(enabled);
}

// ---- Forwarders ----

void QXRestManager::fireSendModifiedItems()
{
    if (m_itemLoop)
        m_itemLoop->fireSend();
}

void QXRestManager::fireGETModifiedItems()
{
    if (m_itemLoop)
        m_itemLoop->fireFetch();
}

void QXRestManager::fireGETModifiedInboxItems()
{
    if (m_itemLoop)
        m_itemLoop->fireGETModifiedInboxItems();
}

void QXRestManager::getItemWithServerID(const QVariant& serverID, std::function<void(TODOItem*)> success,
                                        SyncFailure failure)
{
    // Before a data model is configured there is no item loop, and neither callback is called. A
    // caller must not wait for an answer in that state.
    if (m_itemLoop)
        m_itemLoop->getItemWithServerID(serverID, std::move(success), std::move(failure));
}

void QXRestManager::getAllItems(std::function<void(const QList<TODOItem*>&)> success, SyncFailure failure)
{
    if (m_itemLoop)
        m_itemLoop->getAllItems(std::move(success), std::move(failure));
}

void QXRestManager::blockSyncForItem(TODOItem* item)
{
    if (m_itemLoop)
        m_itemLoop->blockSync(item);
}

void QXRestManager::unblockSyncForItem(TODOItem* item)
{
    if (m_itemLoop)
        m_itemLoop->unblockSync(item);
}

void QXRestManager::getProjectWithID(qint64 projectID, bool downloadingItemsIfItNeeds,
                                     std::function<void(TODOList*)> success, SyncFailure failure)
{
    // A fetcher that has been set takes the place of the project loop altogether, callbacks
    // included.
    if (m_projectFetcher) {
        m_projectFetcher(projectID, downloadingItemsIfItNeeds, std::move(success), std::move(failure));
        return;
    }
    if (!m_projectUpdaterLoop) {
        // Without a loop the failure is reported at once, before this method returns, and without
        // an error object. Failure callbacks must therefore accept an empty value.
        if (failure)
            failure(std::nullopt);
        return;
    }
    m_projectUpdaterLoop->getProjectWithID(projectID, downloadingItemsIfItNeeds, std::move(success), std::move(failure));
}
