/*
 * Runs a full sync as one form upload and handles the server's answer. uploadToServer() stops the
 * polling loops, packs the local data through the transfer and posts it; connectionFinished()
 * sorts out transport and status failures and leaves the rest to processSyncReply(), which merges
 * the data. A merge blocked by an edit is held and saved later by saveHeldMerge(). m_syncing
 * allows one run at a time, and m_syncStartDate has to survive until succeed() has recorded it, so
 * finishRun() comes last on every path.
 */
#include "sync/SyncController.h"

#include "model/SupportAddress.h"
#include "model/User.h"
#include "model/Utils.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "sync/ClientParameters.h"
#include "sync/FullSyncTransfer.h"
#include "sync/QXRestManager.h"
#include "sync/QueryEncoding.h"

#include <QCoreApplication>
#include <QNetworkCookie>
#include <QDebug>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <utility>

const QString SyncController::kLastSyncTimeKey = QStringLiteral("kLastSyncTime");
const QString SyncController::kIsFirstSyncKey = QStringLiteral("kIsFirstSync");

namespace {

const QString kHighLoadNotice =
    QStringLiteral("Your data cannot be synchronized because high server load, but you can continue working normally");

UserDefaults& defaults()
{
    return UserDefaults::standardUserDefaults();
}

bool isTimeout(QNetworkReply::NetworkError error)
{
    // Qt reports a transfer time-out as a cancelled operation.
    return error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError;
}

QByteArray formValue(const QString& value)
{
    return QueryEncoding::encodeValue(value).toLatin1();
}

void logTime(const QDateTime& since, const QDateTime& now, const QString& message)
{
    // 1500 ms are logged as 1.500000; an invalid start is logged as 0.
    const double seconds = since.isValid() ? double(since.msecsTo(now)) / 1000.0 : 0.0;
    qInfo().noquote() << QStringLiteral("%1 : %2").arg(message).arg(seconds, 0, 'f', 6);
}

} // namespace

SyncController::SyncController(QXRestManager& restManager, const Clock& clock, QObject* parent)
    : QObject(parent), m_restManager(restManager), m_clock(clock), m_network(new QNetworkAccessManager(this))
{
    // Written only when absent, so later launches keep the false that registerTimeLastSync()
    // stored.
    if (!defaults().contains(kIsFirstSyncKey))
        setIsFirstSync(true);
}

SyncController::~SyncController()
{
    if (m_reply) {
        // abort() emits finished() at once; without the disconnect, connectionFinished() would run
        // on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

SyncController& SyncController::sharedInstance()
{
    // Lives until the process ends.
    static SyncController* shared = new SyncController(QXRestManager::sharedInstance(), Clock::system());
    return *shared;
}

// ---- Recorded state ----

std::optional<QDateTime> SyncController::timeLastSync() const
{
    // A missing value and one that is not a date both read as "never synced".
    const QVariant value = defaults().value(kLastSyncTimeKey);
    const QDateTime date = value.toDateTime();
    return value.isValid() && date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
}

void SyncController::setLastTimeSync(const QDateTime& date)
{
    defaults().setValue(kLastSyncTimeKey, date);
}

void SyncController::clearTimeLastSync()
{
    defaults().removeValue(kLastSyncTimeKey);
}

void SyncController::registerTimeLastSync(const std::optional<QDateTime>& date)
{
    // Without a valid date the present moment is recorded.
    const QDateTime at = date && date->isValid() ? *date : m_clock.now();
    setIsFirstSync(false);
    setLastTimeSync(at);
    defaults().synchronize();
    qInfo().noquote() << QStringLiteral("Registered last sync at %1").arg(at.toString(Qt::ISODate));
}

bool SyncController::isFirstSync() const
{
    return defaults().boolValue(kIsFirstSyncKey);
}

void SyncController::setIsFirstSync(bool first)
{
    defaults().setValue(kIsFirstSyncKey, first);
}

// ---- The request ----

QUrl SyncController::fullSyncURL() const
{
    QString server =
        m_restManager.syncServerAddress().toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded);
    // The path added below starts with "/", so a slash left here would be doubled.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    // The address is already fully encoded; fromEncoded() takes it as it is, whereas treating it
    // as plain text could encode its percent signs a second time.
    return QUrl::fromEncoded(
        (server + QStringLiteral("/sync/fullSyncV4") + m_restManager.getExtraUrlParametersWithPrefix(QStringLiteral("/?")))
            .toLatin1(),
        QUrl::StrictMode);
}

QByteArray SyncController::formBody(const QByteArray& message)
{
    // The message goes in as standard Base64, "+" and "/" unescaped, as the server reads it.
    const ClientParameters parameters = ClientParameters::current(std::nullopt);
    return "uid=" + formValue(Utils::getDeviceUID()) + "&message=" + message.toBase64() + "&force=1"
           + "&version=" + formValue(parameters.version) + "&devicetype=" + formValue(Utils::deviceType());
}

bool SyncController::uploadToServer(QObject* sender)
{
    Q_UNUSED(sender);
    // A held merge counts as a running sync too, so no second upload can start while it waits.
    if (m_syncing)
        return false;
    m_syncing = true;
    // The loops are stopped before the data is packed. succeed() starts instant sync again; fail()
    // only tells the delegate.
    m_restManager.stopAllLoops();
    if (m_storeBackup)
        m_storeBackup(QStringLiteral("sync"));
    m_responseData.clear();

    // Without a transfer the request still goes out, with an empty message, and a data reply to it
    // ends as NotMerged.
    const QByteArray message = m_transfer ? m_transfer->makeUpdatedDataForTransfer() : QByteArray();
    qInfo().noquote() << QStringLiteral("SyncController: Sending %1").arg(QLocale::system().formattedDataSize(message.size()));
    const QByteArray body = formBody(message);

    const QUrl url = fullSyncURL();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader, Utils::appUserAgent());
    // The upload uses the controller's own network manager, so the REST client's cookies have to
    // be added by hand; connectionFinished() carries new ones back.
    const QList<QNetworkCookie> cookies = m_restManager.manager().cookieJar()->cookiesForUrl(url);
    if (!cookies.isEmpty())
        request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
    // A redirect elsewhere would carry the session and the user's data to another site.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(int(m_timeout.count()));

    // Taken just before the request leaves; on success this moment, not the end of the run,
    // becomes the last sync time.
    m_syncStartDate = m_clock.now();
    QNetworkReply* reply = m_network->post(request, body);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { connectionFinished(reply); });
    return true;
}

// Ends a run that is waiting for its reply or for an edit to end. The delegate is not told.
void SyncController::abandon()
{
    if (!m_syncing)
        return;
    qInfo().noquote() << QStringLiteral("SyncController: the running full sync is abandoned");
    disconnect(m_editingEndWatch);
    // A saveHeldMerge() call that is already queued finds no start date and does nothing.
    m_heldMergeStart = QDateTime();
    if (m_reply) {
        // Disconnected first, because abort() would otherwise enter connectionFinished() from
        // here. That handler then no longer deletes the reply, so it is done below.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_syncing = false;
    finishRun();
}

// ---- The reply ----

void SyncController::connectionFinished(QNetworkReply* reply)
{
    // Deletion waits for the event loop, so the reply can still be read throughout this function.
    reply->deleteLater();
    // Only the current run's reply may change the state.
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    // Cleared before the merge, since the store saves nothing while a full sync runs.
    // saveMergeAfterEditing() sets it again when the merge has to wait.
    m_syncing = false;
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    // Done before the status is judged, so cookies that come with an error reply are kept too.
    m_restManager.manager().cookieJar()->setCookiesFromUrl(
        reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>(), reply->url());

    // No HTTP status means that the server's answer never arrived, so there is no body to search
    // for a reply code. The high-load notice is kept for users who have synced before; on a first
    // sync a time-out reads as a connection failure.
    if (status == 0 && error != QNetworkReply::NoError) {
        // A time-out is a failure too: the upload may not have reached the server, so it is never
        // recorded as a sync.
        if (isTimeout(error) && !isFirstSync())
            fail(localized(kHighLoadNotice));
        else
            fail(localized(QStringLiteral("Connection failed: %1 Check your internet connectivity."))
                     .arg(reply->errorString()));
        finishRun();
        return;
    }
    m_responseData = reply->readAll();
    qInfo().noquote() << QStringLiteral("Finished loading connection: %1").arg(reply->url().toString());
    // An error reply may still carry a known code, whose message tells the user more than the
    // transport's text.
    if (status < 200 || status > 299) {
        // Only a successful reply is taken as the server's data set or as a success.
        const QString code = processResponseErrorCode(QString::fromUtf8(m_responseData).trimmed());
        fail(!code.isNull() ? code
                            : localized(QStringLiteral("Connection failed: %1 Check your internet connectivity."))
                                  .arg(reply->errorString()));
        finishRun();
        return;
    }
    processSyncReply();
    finishRun();
}

void SyncController::finishRun()
{
    // Runs after the delegate has been told, because succeed() reads the start date; a held merge
    // has its own copy by then.
    m_syncStartDate = QDateTime();
    m_responseData.clear();
}

void SyncController::processSyncReply()
{
    logTime(m_syncStartDate, m_clock.now(), QStringLiteral("-- Download data"));
    const QString text = QString::fromUtf8(m_responseData).trimmed();
    // The server's bare success answer: there is nothing to merge, but the sync is recorded.
    if (text == QLatin1String("<>")) {
        succeed(QString());
        return;
    }
    // Codes must be looked for before decoding: "AccountWrongPassword" has 20 letters, a multiple
    // of four, and would pass as valid Base64.
    const QString codeMessage = processResponseErrorCode(text);
    if (!codeMessage.isNull()) {
        fail(codeMessage);
        qInfo().noquote() << QStringLiteral("Error description: %1").arg(codeMessage);
        return;
    }
    // Decoding is strict: a length such as 1001, a non-ASCII character or a character outside the
    // Base64 alphabet makes the whole reply undecodable, rather than being skipped and giving
    // damaged data.
    const auto decoded = text.size() % 4 == 0 && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
                             return c.unicode() < 128;
                         })
                             ? QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors)
                             : QByteArray::FromBase64Result{QByteArray(), QByteArray::Base64DecodingStatus::IllegalInputLength};
    if (!decoded) {
        fail(localized(QStringLiteral("Sync failed. Error decoding server response. If this problem persists, contact "))
             + SupportAddress::current() + QStringLiteral("."));
        qInfo().noquote() << QStringLiteral("Bad response string: %1").arg(text);
        return;
    }
    const QDateTime mergeStart = m_clock.now();
    QString reason;
    // Without a transfer the data counts as not merged.
    const FullSyncTransfer::MergeResult result =
        m_transfer ? m_transfer->mergeData(*decoded, &reason) : FullSyncTransfer::MergeResult::NotMerged;
    switch (result) {
    case FullSyncTransfer::MergeResult::Unreadable:
        qWarning().noquote() << QStringLiteral("Protobuf data is no good. Exception: %1").arg(reason);
        fail(localized(QStringLiteral("Unexpected reply from server. Please ensure that you are using the latest "
                                      "version. Contact us at %1 for more information."))
                 .arg(SupportAddress::current()));
        return;
    case FullSyncTransfer::MergeResult::Merged:
        succeed(QString());
        break;
    case FullSyncTransfer::MergeResult::NotMerged:
        // An edit under way is taken as the reason why the merge was not saved, so the run is
        // prolonged. With no edit, the delegate hears that the sync was not saved.
        if (m_restManager.hasObjectsBeingEditing())
            saveMergeAfterEditing();
        else if (m_delegate)
            m_delegate->syncNotSavedWithMessage(localized(QStringLiteral("Sync failed")));
        break;
    }
    logTime(mergeStart, m_clock.now(), QStringLiteral("-- Merge"));
}

void SyncController::saveMergeAfterEditing()
{
    // The store keeps its saves back while something is being edited. Ended now, the sync would
    // leave instant sync off and the user signed out over an edit; taken as done, it would record
    // a server data set that is not stored. So it goes on until the edit ends and the merge is saved.
    qInfo().noquote() << QStringLiteral("SyncController: the merge is saved once the edit under way has ended");
    m_syncing = true;
    // connectionFinished() calls finishRun() right after this, which clears m_syncStartDate; the
    // copy keeps the start for succeed().
    m_heldMergeStart = m_syncStartDate;
    // Drops an earlier watch, so that one release does not queue the save twice.
    disconnect(m_editingEndWatch);
    m_editingEndWatch = connect(&m_restManager, &QXRestManager::editingHoldReleased, this, [this] {
        // Another field may take the hold as focus passes on: look once that turn has ended.
        QMetaObject::invokeMethod(this, &SyncController::saveHeldMerge, Qt::QueuedConnection);
    });
}

void SyncController::saveHeldMerge()
{
    // With another edit under way the watch stays connected, and the next release tries again. A
    // call left over after the merge was saved or abandoned stops at the missing start date.
    if (!m_heldMergeStart.isValid() || m_restManager.hasObjectsBeingEditing())
        return;
    disconnect(m_editingEndWatch);
    // The store saves nothing while a full sync runs.
    m_syncing = false;
    // Puts the start back where succeed() reads it and empties the held date in one step, so that
    // a further queued call does nothing.
    m_syncStartDate = std::exchange(m_heldMergeStart, QDateTime());
    if (m_transfer && m_transfer->saveMerged())
        succeed(QString());
    else if (m_delegate)
        m_delegate->syncNotSavedWithMessage(localized(QStringLiteral("Sync failed")));
    finishRun();
}

void SyncController::succeed(const QString& message)
{
    const QDateTime start = m_syncStartDate;
    // The start is recorded rather than the end: in a sync from 12:00:00 to 12:00:40, a change
    // made at 12:00:20 is later than the recorded time and so is not missed.
    registerTimeLastSync(start);
    // Every polling date goes back to the sync's start, so changes made meanwhile are fetched again.
    m_restManager.startInstantSyncFromDate(start);
    if (m_delegate)
        m_delegate->syncSucceededWithMessage(message);
}

void SyncController::fail(const QString& message)
{
    if (m_delegate)
        m_delegate->syncFailedWithMessage(message);
}

// Gives the user's message for a known reply code, or a null string when the reply is none;
// callers test with isNull() to tell the two apart.
QString SyncController::processResponseErrorCode(const QString& reply)
{
    // Long replies are data, not codes, and skip building the table.
    if (reply.size() > kLongestReplyCode)
        return QString();
    const QString support = SupportAddress::current();
    const QList<std::pair<QString, QString>> codes{
        {QStringLiteral("AccountDoesNotExist"),
         localized(QStringLiteral("Account does not exist, or the password is wrong. Please try again."))},
        {QStringLiteral("AccountExists"),
         localized(QStringLiteral("Account already exists. If you need assistance, please contact us at %1.")).arg(support)},
        {QStringLiteral("<resetsuccessful>"),
         localized(QStringLiteral("Additional instructions have been mailed to you. Please check your email, or "
                                  "contact us at %1 for questions."))
             .arg(support)},
        {QStringLiteral("AccountNeedsActivation"),
         localized(QStringLiteral("Your account needs to be activated. Please check your spam email folder. If you "
                                  "need help, write us at %1."))
             .arg(support)},
        {QStringLiteral("AccountWrongPassword"),
         localized(QStringLiteral("The password is incorrect. Please try again, or contact us if you need assistance."))},
        {QString(""), localized(QStringLiteral("The server is down for maintenance. Please try again in a few minutes."))},
        {QStringLiteral("<ServerUpgrade>"),
         localized(QStringLiteral("Server is being upgraded. Please try again later, or contact us."))},
        {QStringLiteral("<AccountFreeze>"), localized(QStringLiteral("Your sync account is on hold. Please contact us."))},
        {QStringLiteral("Error"),
         localized(QStringLiteral("Unexpected response from server. Please ensure that you are using the latest "
                                  "version. Contact us at %1 for more information."))
             .arg(support)},
        {QStringLiteral("<emailSendError>"),
         localized(QStringLiteral("We couldn't send you an email. Please check that your email is valid and try "
                                  "again. Contact us at %1 for more information."))
             .arg(support)},
    };
    // The whole reply must equal the code, case included; text that merely contains "Error" does
    // not match.
    for (const auto& [code, message] : codes)
        if (reply == code)
            return message;
    return QString();
}

QString SyncController::localized(const QString& text)
{
    // The text is looked up at run time and comes back unchanged when there is no translation.
    // Callers fill in "%1" afterwards, so the lookup sees the same source text each time.
    return QCoreApplication::translate("SyncController", text.toUtf8().constData());
}
