/*
 * Uploads, downloads, deletes and renames item files, and keeps the store's file and
 * pending-upload rows in step with the server. Uploads start in uploadFileAt, either directly or
 * from the queue that processOperations works through; downloads share startDownload, deletes and
 * renames share sendTracked. Requests are listed in m_currentTasks until they end, and their
 * progress goes through showMessage, whose counter decides when the quota text returns. Answers
 * look up their item or file again by URI or id, since it may have gone meanwhile, and store rows
 * are changed inside the REST client's registration-free block.
 */
#include "sync/FileManager.h"

#include "model/CurrentUser.h"
#include "model/DataModelProtocol.h"
#include "model/ItemFile.h"
#include "model/PendingFileUpload.h"
#include "model/SupportAddress.h"
#include "model/TODOItem.h"
#include "model/User.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/PrivateFolder.h"
#include "sync/AccountManager.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/QXRestManager.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QString kMaxUploadSize = QStringLiteral("max_upload_size");
const QString kTotalUploadSize = QStringLiteral("total_upload_size");
const QString kUsedUploadSize = QStringLiteral("used_upload_size");
const QString kOk = QStringLiteral("Ok");

// Requests that get no bytes for this long fail, like the REST client's.
constexpr int kTransferTimeoutMs = 60000;

// Serves two cases: a profile that shows no room left before sending, and a server that answers
// 413.
QString quotaFullMessage()
{
    return QStringLiteral("You cannot upload any more files. Your quota is is full. Please, contact ")
        + SupportAddress::current() + QStringLiteral(" for more information.");
}

// A request that got no HTTP answer has status 0, so everything below 400 reads as a connection
// problem. The order matters only for that first test; the others pick out single codes and leave
// the rest to the general text.
QString uploadFailureMessage(int httpStatus)
{
    if (httpStatus < 400)
        return QStringLiteral("Something wrong happended during the upload process. Please check your connection");
    if (httpStatus == 401 || httpStatus == 403)
        return QStringLiteral("Please, sign in");
    if (httpStatus == 413)
        return quotaFullMessage();
    return QStringLiteral("Something went wrong. Please, wait a moment and try another time");
}

// Gives 0 when no HTTP status is known, as when the host cannot be reached; the callers treat 0 as
// "no answer".
int httpStatusOf(QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

SyncError transferError(QNetworkReply* reply)
{
    SyncError error;
    error.domain = SyncError::kNetworkDomain;
    error.code = int(reply->error());
    error.httpStatus = httpStatusOf(reply);
    // With an HTTP answer the text names the status and the path alone, leaving out host and
    // query; without one, Qt's own error text is used.
    error.description = error.httpStatus > 0 ? QStringLiteral("HTTP %1 for %2").arg(error.httpStatus).arg(reply->url().path())
                                             : reply->errorString();
    return error;
}

// For failures found on this side after the transfer itself went well. It sets no code and no HTTP
// status.
SyncError ownError(const QString& description)
{
    SyncError error;
    error.domain = SyncError::kNetworkDomain;
    error.description = description;
    return error;
}

bool succeeded(QNetworkReply* reply)
{
    // Both tests are needed: a connection that breaks in the middle of the body still carries
    // status 200, and a 304 is no network error but brings no file. While a reply is still
    // running, this is true once good headers have arrived.
    const int status = httpStatusOf(reply);
    return reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
}

// Empty when there is no user, no profile, no such key or no number under it. A number kept as
// text, such as "2048", is accepted. Callers choose what a missing value means, mostly 0.
std::optional<qint64> profileNumber(const std::optional<User>& user, const QString& key)
{
    if (!user || !user->user_profile)
        return std::nullopt;
    const QVariant value = user->user_profile->value(key);
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return value.isValid() && ok ? std::optional<qint64>(number) : std::nullopt;
}

// The name goes into the header as it stands, so it has to be a plain field name; the text may
// hold anything.
QHttpPart textPart(const QString& name, const QString& text)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(text.toUtf8());
    return part;
}

// A file name inside a quoted header parameter: quotes and line breaks would end it early.
QString quotedParameter(const QString& name)
{
    QString quoted = name;
    // The name a"b.txt is sent as a%22b.txt.
    quoted.replace(QLatin1Char('"'), QStringLiteral("%22"));
    quoted.remove(QLatin1Char('\r'));
    quoted.remove(QLatin1Char('\n'));
    return quoted;
}

// The file name of a "Content-Disposition" header: filename*=UTF-8''... before filename="...".
QString suggestedFileName(const QByteArray& disposition)
{
    // Latin-1 maps each byte to one character, so nothing is lost before the percent-decoding:
    // na%C3%AFve.txt comes out as naïve.txt. The plain form below is read as UTF-8 instead.
    const QString text = QString::fromLatin1(disposition);
    static const QRegularExpression extended(QStringLiteral("filename\\*\\s*=\\s*UTF-8''([^;]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch match = extended.match(text);
    if (match.hasMatch())
        return QUrl::fromPercentEncoding(match.captured(1).trimmed().toLatin1());
    // This pattern cannot match the extended form, because there an asterisk stands between
    // "filename" and the equals sign.
    static const QRegularExpression plain(QStringLiteral("filename\\s*=\\s*(\"([^\"]*)\"|[^;]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    match = plain.match(QString::fromUtf8(disposition));
    if (!match.hasMatch())
        return QString();
    // Group 2 exists only for a quoted name. An unquoted one is taken from group 1, without the
    // spaces around it.
    return match.captured(2).isNull() ? match.captured(1).trimmed() : match.captured(2);
}

// A free path for a new file in the folder: the name itself, else "name (2).ext", "name (3).ext"...
QString freePath(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    const QFileInfo info(name);
    // A name such as ".profile" has no base name by Qt's rules, so the number goes behind the
    // whole name: ".profile (2)".
    const QString base = info.completeBaseName().isEmpty() ? name : info.completeBaseName();
    const QString suffix = info.completeBaseName().isEmpty() || info.suffix().isEmpty()
        ? QString() : QLatin1Char('.') + info.completeSuffix();
    for (int number = 2;; ++number) {
        const QString candidate = dir.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(number).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

bool sameOrigin(const QUrl& first, const QUrl& second)
{
    return first.scheme().compare(second.scheme(), Qt::CaseInsensitive) == 0
        && first.host().compare(second.host(), Qt::CaseInsensitive) == 0
        && first.port(first.scheme() == QLatin1String("https") ? 443 : 80)
        == second.port(second.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

// One download in progress: where it goes and what to tell when it ends.
struct FileManager::Download
{
    QString folder;
    QString fixedName;    // the file's name; empty: the name the reply suggests
    QString fallbackName; // when the reply suggests none
    bool replaceExisting = false;
    QString progressFormat;
    QString displayName;
    DownloadSuccess success;
    Failure failure;
    // Null until openFile has run, which happens with the first body bytes or, for an empty body,
    // at the end of the reply.
    std::unique_ptr<QSaveFile> file;
    // Once set it stays set: later chunks are not written, and the end of the reply discards the
    // file.
    bool writeFailed = false;
};

FileManager::FileManager(QXRestManager& restManager, AccountManager& accountManager, QObject* parent)
    : QObject(parent), m_restManager(restManager), m_accountManager(accountManager),
      m_plainNetwork(new QNetworkAccessManager(this))
{
    // Both can be replaced by other values later; m_plainNetwork serves downloads from other
    // servers, which get no session headers.
    m_fileOpener = [](const QUrl& file) { return QDesktopServices::openUrl(file); };
    m_cachesFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

FileManager::~FileManager() = default;

FileManager& FileManager::shared()
{
    // Lives until the process ends.
    static FileManager* shared = [] {
        auto* manager = new FileManager(QXRestManager::sharedInstance(), AccountManager::sharedInstance());
        // Only the shared manager gets a timer. Any other instance works on its queue only when
        // uploadURLFile or processOperations is called.
        manager->startProcessingTimer();
        return manager;
    }();
    return *shared;
}

// Each call adds another timer, so one call per manager is enough.
void FileManager::startProcessingTimer()
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &FileManager::processOperations);
    timer->start(kProcessingIntervalMs);
}

ObjectContext* FileManager::context() const
{
    // Asked for anew each time, never kept, so that a change of store is noticed;
    // loadPendingUploads compares it with the context its queue came from.
    return m_restManager.managedContext();
}

void FileManager::presentAlert(const Utils::Alert& alert)
{
    // The fallback shows only the two texts: the buttons are dropped and no answer comes back. A
    // question that needs its answer, as in openLocalCopy, goes to the presenter directly.
    if (m_alertPresenter)
        m_alertPresenter(alert);
    else
        Utils::reportError(alert.messageText, alert.informativeText);
}

// ---- Status ----

void FileManager::setOperationMessage(const QString& message)
{
    // Listeners hear of real changes only. This matters because the processing timer sets the
    // quota text again on each run.
    if (message == m_operationMessage)
        return;
    m_operationMessage = message;
    Q_EMIT operationMessageChanged(message);
}

void FileManager::setUpDownOperationMessage(const QString& message)
{
    if (message == m_upDownOperationMessage)
        return;
    m_upDownOperationMessage = message;
    Q_EMIT upDownOperationMessageChanged(message);
}

void FileManager::setPctg(double percent)
{
    if (percent == m_pctg)
        return;
    m_pctg = percent;
    Q_EMIT pctgChanged(percent);
}

void FileManager::setUpDownPctg(double percent)
{
    if (percent == m_upDownPctg)
        return;
    m_upDownPctg = percent;
    Q_EMIT upDownPctgChanged(percent);
}

void FileManager::showMessage(const QString& text, bool alert)
{
    setOperationMessage(text);
    setUpDownOperationMessage(text);
    ++m_numMessages;
    // Each message keeps the line for its own five seconds; the quota text returns after the last.
    m_scheduler->callAfter(std::chrono::milliseconds(kMessageLifetimeMs), this, [this] {
        // With messages at 0 s and 3 s, the call at 5 s lowers the count from 2 to 1 and leaves
        // the line alone; the one at 8 s clears it.
        if (--m_numMessages > 0)
            return;
        m_numMessages = 0;
        setOperationMessage(QString());
        setUpDownOperationMessage(QString());
        setUpDownPctg(0);
        // Has to come after the count has reached 0, since displayRemainingQuota returns at once
        // while a message is still counted.
        displayRemainingQuota();
    });
    if (alert)
        presentAlert({Utils::Alert::Style::Warning, QStringLiteral("Problem with file"), text, {kOk}});
}

void FileManager::showProgress(const QString& format, const QString& name, qint64 done, qint64 total)
{
    // Qt reports a total of -1 when the size is unknown and may report 0 for an empty body;
    // neither gives a percentage.
    if (total <= 0)
        return;
    const double percent = double(done) * 100.0 / double(total);
    setPctg(percent);
    setUpDownPctg(percent);
    // Each progress report counts as a message of its own, so the line stays until five seconds
    // after the last one. The shown number is cut, not rounded: 99.9 appears as 99, while the bars
    // get the exact value.
    showMessage(format.arg(name).arg(qint64(percent)));
}

void FileManager::displayRemainingQuota()
{
    if (m_numMessages >= 1)
        return;
    const std::optional<User> user = m_accountManager.signedInUser();
    const qint64 total = profileNumber(user, kTotalUploadSize).value_or(0);
    // Without a user or a known total there is no quota to show, and the division below would be
    // by zero.
    if (!user || total == 0) {
        setPctg(0);
        setOperationMessage(QString());
        return;
    }
    const qint64 used = profileNumber(user, kUsedUploadSize).value_or(0);
    // With 5 of 20 megabytes used, the bar stands at 25 and the text reads "5.00 / 20.00MB used".
    setPctg(double(used) * 100.0 / double(total));
    setOperationMessage(QString::asprintf("%.2f / %.2fMB used", double(used) / double(kMegabyte),
                                          double(total) / double(kMegabyte)));
}

// A positive number gives room back and a negative one takes it: a 300-byte file replaced by one
// of 500 bytes arrives as -200 and raises the used size by 200. No request is sent; only the local
// profile changes.
void FileManager::updateQuotaWithDelta(qint64 freedBytes)
{
    std::optional<User> user = m_accountManager.signedInUser();
    CurrentUser* row = m_accountManager.currentUser();
    const std::optional<qint64> used = profileNumber(user, kUsedUploadSize);
    // A profile without a used size or with no total has nothing to adjust, and is left as it is
    // rather than given a made-up number.
    if (!row || !used || profileNumber(user, kTotalUploadSize).value_or(0) == 0)
        return;
    // Never falls below 0: 100 bytes used and 300 freed leave 0. The change is made in the local
    // user value and reaches the row through setMe below.
    user->user_profile->insert(kUsedUploadSize, std::max<qint64>(0, *used - freedBytes));
    m_restManager.processPendingChangesDisablingRegistrationWithBlock([&] { row->setMe(user); });
}

// ---- Constraints ----

bool FileManager::checkUploadConstraints(const QUrl& fileURL)
{
    // toLocalFile() is empty for an address that is not a file URL, so a web address is refused as
    // unreadable.
    const QString path = fileURL.toLocalFile();
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Each refusal shows its own alert, so callers need not explain a false result again. The
    // first failing test ends the check.
    auto refuse = [&](const QString& message) {
        showMessage(message, true);
        return false;
    };
    if (path.isEmpty() || !info.exists() || !info.isReadable())
        return refuse(QStringLiteral("File '%1' is not readable").arg(name));
    if (info.isDir())
        return refuse(QStringLiteral("Compress '%1' before uploading").arg(name));
    // What remains here is neither a folder nor a regular file, such as a pipe or a device.
    if (!info.isFile())
        return refuse(QStringLiteral("File '%1' is not readable").arg(name));
    const std::optional<User> user = m_accountManager.signedInUser();
    const qint64 size = info.size();
    // With nobody signed in the limit is 0, which refuses any file that has content; an empty one
    // then fails on the remaining size below. A file of exactly the allowed size passes.
    const qint64 maxSize = profileNumber(user, kMaxUploadSize).value_or(0);
    if (size > maxSize)
        return refuse(QStringLiteral("Size for file '%1' is greater than %2MB").arg(name).arg(maxSize / kMegabyte));
    const qint64 remaining = user ? user->remainingUploadSize() : 0;
    if (remaining < 1)
        return refuse(quotaFullMessage());
    if (size > remaining)
        return refuse(QStringLiteral("Size for file '%1' is greater than your remaining %2MB")
                          .arg(name, QString::asprintf("%.2lld", remaining / kMegabyte)));
    return true;
}

// ---- Requests ----

QNetworkRequest FileManager::sessionRequest(const QString& path) const
{
    // These requests go straight to the session's network access, so its address and default
    // headers are put on here.
    const RestSession& session = m_restManager.manager();
    QNetworkRequest request(session.urlFor(path));
    for (const auto& [name, value] : session.defaultHeaders())
        request.setRawHeader(name, value);
    request.setTransferTimeout(kTransferTimeoutMs);
    // The client's headers name the user: they never follow a redirect to another server.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

void FileManager::track(QNetworkReply* reply)
{
    // A null reply is accepted, so that sendTracked can pass on whatever its sender returned.
    if (!reply)
        return;
    m_currentTasks.append(reply);
    Q_EMIT currentTaskCountChanged(currentTaskCount());
}

void FileManager::untrack(QNetworkReply* reply)
{
    // Entries whose reply has already been destroyed are swept out as well. When nothing is
    // removed no signal is sent, which keeps this quiet after cancelCurrentTasks has emptied the
    // list.
    if (m_currentTasks.removeIf([reply](const QPointer<QNetworkReply>& task) { return !task || task == reply; }) > 0)
        Q_EMIT currentTaskCountChanged(currentTaskCount());
}

// Gives null for an id of 0 or less, without a store, or when the row has gone since the request
// was sent; the delete and rename answers handle that null.
ItemFile* FileManager::storedFile(qint64 fileID) const
{
    ObjectContext* moc = context();
    if (!moc || fileID <= 0)
        return nullptr;
    return static_cast<ItemFile*>(
        moc->fetchFirst(FetchRequest(ItemFile::entityName(), Predicate::key(QStringLiteral("idd")) == fileID)));
}

ItemFile* FileManager::findFileWithID(qint64 fileID)
{
    ItemFile* found = nullptr;
    if (fileID > 0 && context())
        m_restManager.processPendingChangesDisablingRegistrationWithBlock(
            [&] { found = ItemFile::findWithID(fileID, context(), nullptr); });
    return found;
}

// ---- Upload ----

bool FileManager::uploadFileAt(const QUrl& fileURL, ManagedObject* object, bool overwriteItemURL,
                               UploadSuccess success, UploadFailure failure)
{
    // A false result means that nothing was sent and that neither callback will run; after true,
    // one of them reports the outcome. processOperations relies on this to decide whether to keep
    // a row.
    if (!m_restManager.isOnline()) {
        showMessage(QStringLiteral("Offline"));
        return false;
    }
    ItemFile* replaced = nullptr;
    TODOItem* item = nullptr;
    // The object is either a stored file to be replaced or the item that gets a new one. The
    // entity name is tested before each cast, and anything else leaves the item null and is
    // refused below.
    if (object && object->entity().name() == ItemFile::entityName()) {
        replaced = static_cast<ItemFile*>(object);
        item = replaced->item();
    } else if (object && object->entity().name() == TODOItem::entityName()) {
        item = static_cast<TODOItem*>(object);
    }
    if (!item || !item->isValidUniID()) {
        showMessage(QStringLiteral("Save the item before upload a file."));
        return false;
    }
    if (!checkUploadConstraints(fileURL))
        return false;
    // A new file has to wait while the item loop blocks its item; a replacement does not. No
    // message is shown, and a queued upload simply stays for the next run.
    if (!replaced && m_restManager.itemLoop() && m_restManager.itemLoop()->isBlocked(item))
        return false;

    const QString path = fileURL.toLocalFile();
    const QString name = QFileInfo(path).fileName();
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The file belongs to the form, so deleting the form closes it too. It must stay open after
    // this method returns, because setBodyDevice reads from it while the request is being sent.
    auto* content = new QFile(path, form);
    if (!content->open(QIODevice::ReadOnly)) {
        delete form;
        showMessage(QStringLiteral("File '%1' is not readable").arg(name), true);
        return false;
    }
    showMessage(QStringLiteral("Uploading '%1'").arg(name));
    form->append(textPart(QStringLiteral("item"), item->getURI()));
    if (replaced)
        form->append(textPart(QStringLiteral("id"), QString::number(replaced->idd())));
    if (overwriteItemURL)
        form->append(textPart(QStringLiteral("forceOverwriteItemURL"), QStringLiteral("true")));
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, Utils::MIMETypeForURL(fileURL));
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"content\"; filename=\"%1\"").arg(quotedParameter(name)));
    filePart.setBodyDevice(content);
    form->append(filePart);

    QNetworkRequest request = sessionRequest(QStringLiteral("file/"));
    QUrl url = request.url();
    url.setQuery(QStringLiteral("format=json"));
    request.setUrl(url);
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    QNetworkReply* reply = m_restManager.manager().networkAccess()->post(request, form);
    // The form and its open file now live exactly as long as the reply that reads them.
    form->setParent(reply);
    track(reply);

    // The item is found again by its URI when the reply comes: it may be gone by then.
    const QUrl itemURI = item->objectID();
    connect(reply, &QNetworkReply::uploadProgress, this, [this, name](qint64 sent, qint64 total) {
        showProgress(QStringLiteral("Uploading '%1': %2%"), name, sent, total);
    });
    // An abort from cancelCurrentTasks ends here as well and is reported like any other failure.
    connect(reply, &QNetworkReply::finished, this, [this, reply, itemURI, success, failure] {
        untrack(reply);
        reply->deleteLater();
        if (!succeeded(reply)) {
            showMessage(QStringLiteral("Failed"));
            if (failure)
                failure(transferError(reply), uploadFailureMessage(httpStatusOf(reply)));
            return;
        }
        const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
        // A body that is not a JSON object becomes an empty one, whose id reads as 0 and falls
        // into the failure branch below.
        const qint64 fileID = json.value(QStringLiteral("id")).toInteger();
        ObjectContext* moc = context();
        auto* target = moc ? static_cast<TODOItem*>(moc->objectWithURI(itemURI)) : nullptr;
        if (fileID <= 0 || !target) {
            // Nothing to attach: a reply without a file, or an item deleted meanwhile.
            showMessage(QStringLiteral("Failed"));
            // The transfer itself went well, so its real status would produce the connection text;
            // 500 selects the general one.
            if (failure)
                failure(ownError(QStringLiteral("The upload reply names no file")), uploadFailureMessage(500));
            return;
        }
        // The answer is read into a record of a temporary context that ends with this handler.
        // Only copyTo, inside the block, touches the stored row.
        ObjectContext scratch(moc);
        auto* incoming = scratch.insert<ItemFile>();
        incoming->updateFrom(json, &scratch);
        ItemFile* local = nullptr;
        qint64 previousSize = 0;
        m_restManager.processPendingChangesDisablingRegistrationWithBlock([&] {
            local = ItemFile::findWithID(fileID, moc, target);
            // Has to be read before copyTo overwrites it. From 300 to 500 bytes the difference
            // passed on below is -200, which adds 200 to the used size.
            previousSize = local->size();
            incoming->copyTo(local, target);
        });
        showMessage(QStringLiteral("Upload successful"));
        updateQuotaWithDelta(previousSize - local->size());
        if (success)
            success(local);
        NotificationCenter::defaultCenter().post(kNotificationFileUploaded, this,
                                                 {{QStringLiteral("fileID"), fileID}});
    });
    return true;
}

// ---- Pending uploads ----

void FileManager::uploadURLFile(const QString& fileURL, TODOItem* item, UploadSuccess run)
{
    ObjectContext* moc = context();
    if (!item || !moc)
        return;
    // Done before the new row is inserted: a first load empties the queue and reads the rows from
    // the store, so it could otherwise pick up the new row as well and queue it twice, once
    // without its callback.
    loadPendingUploads();
    PendingFileUpload* row = nullptr;
    m_restManager.processPendingChangesDisablingRegistrationWithBlock([&] {
        row = moc->insert<PendingFileUpload>();
        row->setFileURL(fileURL);
        row->setItemURI(item->objectID().toString());
        // One more than the highest position still queued: 2 and 5 give 6, and an empty queue
        // gives 1.
        qint64 last = 0;
        for (const PendingOperation& operation : std::as_const(m_operationsQueue))
            last = std::max(last, operation.row->position());
        row->setPosition(last + 1);
    });
    // The row is in the store but the callback lives only in memory, so an upload taken up again
    // after a restart runs without one.
    m_operationsQueue.append(PendingOperation{row, std::move(run)});
    // Offline, this run cannot start the upload and keeps the row, provided the file passes its
    // checks; the message below then tells the user that it waits.
    processOperations();
    if (!m_restManager.isOnline())
        showMessage(QStringLiteral("You are offline at this moment. The file will be uploaded when the app is online."),
                    true);
}

void FileManager::uploadURLFileForUnsyncedItem(TODOItem* item, UploadSuccess run)
{
    if (item)
        uploadURLFile(item->macResourceURL(), item, std::move(run));
}

void FileManager::loadPendingUploads()
{
    ObjectContext* moc = context();
    // Reads the rows once per context. When the store changes, the old queue goes with its
    // callbacks and the new store's rows take its place.
    if (!moc || m_queueContext == moc)
        return;
    m_queueContext = moc;
    m_operationsQueue.clear();
    FetchRequest request(PendingFileUpload::entityName());
    SortDescriptor byPosition;
    byPosition.key = QStringLiteral("position");
    request.sortDescriptors.append(byPosition);
    for (PendingFileUpload* row : moc->fetchObjects<PendingFileUpload>(request))
        m_operationsQueue.append(PendingOperation{row, {}});
    // A row written before its item's first save names the item by a URI that lasts only for this run.
    connect(moc, &ObjectContext::didSave, this, &FileManager::rememberPermanentItemURIs, Qt::UniqueConnection);
}

void FileManager::rememberPermanentItemURIs()
{
    QList<QPair<PendingFileUpload*, QString>> renamed;
    for (const PendingOperation& operation : std::as_const(m_operationsQueue)) {
        // Tested first, because a row deleted since it was queued must not be asked for its item.
        if (operation.row->isDeleted())
            continue;
        TODOItem* item = itemOf(operation.row);
        if (item && !item->hasTemporaryID() && item->objectID().toString() != operation.row->itemURI())
            renamed.append({operation.row, item->objectID().toString()});
    }
    // This also ends the cycle: the save below leads back here through didSave, and by then the
    // names match and nothing is left to rename.
    if (renamed.isEmpty())
        return;
    m_restManager.processPendingChangesDisablingRegistrationWithBlock([&] {
        for (const auto& [row, uri] : renamed)
            row->setItemURI(uri);
    });
    // Written at once, so that no restart finds a name that has lapsed.
    QTimer::singleShot(0, this, [this] {
        // Runs from the event loop, so the save that announced didSave has returned before the
        // next one begins.
        if (DataModelProtocol* model = m_restManager.dataModel())
            model->saveContext();
    });
}

TODOItem* FileManager::itemOf(const PendingFileUpload* row) const
{
    ObjectContext* moc = row->context();
    // Gives null when the row has left its context, when the URI leads nowhere, or when it leads
    // to something other than an item; the entity is tested before the cast.
    ManagedObject* object = moc ? moc->objectWithURI(QUrl(row->itemURI())) : nullptr;
    return object && object->entity().name() == TODOItem::entityName() ? static_cast<TODOItem*>(object) : nullptr;
}

void FileManager::removePendingRow(PendingFileUpload* row)
{
    // A row that is already gone is left alone, so callers may pass any queued row without looking
    // first.
    if (row->isDeleted() || !row->context())
        return;
    m_restManager.processPendingChangesDisablingRegistrationWithBlock([&] { row->context()->deleteObject(row); });
}

void FileManager::processOperations()
{
    displayRemainingQuota();
    // An alert shown during a run may spin an event loop in which the timer fires again. A second
    // run would then find the queue taken out and mix its result with this one's.
    if (m_processingOperations)
        return;
    m_processingOperations = true;
    loadPendingUploads();
    // The queue is taken out as a whole, so an upload added during the run lands in the empty
    // member and does not disturb the loop.
    QList<PendingOperation> work = std::exchange(m_operationsQueue, {});
    QList<PendingOperation> kept;
    // The answers come long after this method has returned, so the flag is shared with their
    // callbacks. However many uploads of one run fail, one alert is shown.
    auto alertShown = std::make_shared<bool>(false);
    for (PendingOperation& operation : work) {
        PendingFileUpload* row = operation.row;
        // Rows deleted elsewhere, or left over from another store, drop out of the queue without
        // being touched.
        if (row->isDeleted() || row->context() != m_queueContext)
            continue;
        TODOItem* item = itemOf(row);
        if (!item || item->isDeleted()) {
            removePendingRow(row);
            continue;
        }
        // The item has no usable server id yet, so the upload waits and is tried again on a later
        // run.
        if (!item->isValidUniID()) {
            kept.append(operation);
            continue;
        }
        const QUrl fileURL(row->fileURL());
        // uploadFileAt makes the same check, but there a refusal would look like any other false
        // result. Made here, it removes the row, so the user sees the alert once and not on each
        // run of the timer.
        if (!checkUploadConstraints(fileURL)) {
            removePendingRow(row);
            continue;
        }
        const bool started = uploadFileAt(
            fileURL, item, true, operation.success, [this, alertShown](const SyncError&, const QString& message) {
                if (*alertShown)
                    return;
                *alertShown = true;
                presentAlert({Utils::Alert::Style::Warning, QStringLiteral("Error processing operation"), message, {kOk}});
            });
        // The row goes as soon as the request is posted: a failure after that is reported but not
        // repeated. A start refused because the client is offline or the item is blocked keeps it.
        if (started)
            removePendingRow(row);
        else
            kept.append(operation);
    }
    // Uploads queued while this run worked wait behind the ones it kept.
    m_operationsQueue = kept + m_operationsQueue;
    m_processingOperations = false;
}

void FileManager::cancelCurrentTasks()
{
    // abort() sends finished at once, whose handler calls untrack. With the list taken out first,
    // the loop is not disturbed and the count is reported a single time.
    const QList<QPointer<QNetworkReply>> tasks = std::exchange(m_currentTasks, {});
    if (!tasks.isEmpty())
        Q_EMIT currentTaskCountChanged(0);
    for (const QPointer<QNetworkReply>& reply : tasks)
        if (reply)
            reply->abort();
}

void FileManager::cancelPendingTasks()
{
    // Rows from an earlier run may not have been read yet; without this they would survive the
    // cancel.
    loadPendingUploads();
    const QList<PendingOperation> queued = std::exchange(m_operationsQueue, {});
    for (const PendingOperation& operation : queued)
        removePendingRow(operation.row);
}

// ---- Downloads ----

void FileManager::startDownload(QNetworkAccessManager* network, const QNetworkRequest& request,
                                const std::shared_ptr<Download>& download)
{
    // readyRead writes the body piece by piece, and finished writes what is left and commits. Both
    // go through openFile, so whichever comes first creates the file.
    QNetworkReply* reply = network->get(request);
    track(reply);
    // The file is made once the reply's headers have named it; it is written beside its final name and
    // takes that name only when the whole body has arrived.
    auto openFile = [download, reply]() -> bool {
        // The first call decides: later ones repeat its answer and neither choose another name nor
        // try again after a failure.
        if (download->file || download->writeFailed)
            return !download->writeFailed;
        QString name = download->fixedName;
        // A reply that suggests no name keeps the name of the address.
        if (name.isEmpty()) {
            const QString suggested = suggestedFileName(reply->rawHeader(QByteArrayLiteral("Content-Disposition")));
            // Folders in a suggested name are cut off, so "../a.txt" is saved as "a.txt" inside
            // the chosen folder.
            name = suggested.isEmpty() ? download->fallbackName : plainFileName(suggested);
        }
        QDir().mkpath(download->folder);
        // On commit QSaveFile replaces whatever holds its final name, so a file that must be kept
        // is avoided by choosing a free name beforehand.
        const QString path = download->replaceExisting ? QDir(download->folder).filePath(name)
                                                       : freePath(download->folder, name);
        download->file = std::make_unique<QSaveFile>(path);
        download->writeFailed = !download->file->open(QIODevice::WriteOnly);
        return !download->writeFailed;
    };
    connect(reply, &QNetworkReply::readyRead, this, [reply, download, openFile] {
        if (!succeeded(reply) && httpStatusOf(reply) != 0)
            return; // an error page is not the file
        if (openFile() && download->file->write(reply->readAll()) < 0)
            download->writeFailed = true;
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, download](qint64 received, qint64 total) {
        showProgress(download->progressFormat, download->displayName, received, total);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, download, openFile] {
        untrack(reply);
        reply->deleteLater();
        bool saved = false;
        // For an empty body readyRead may never have come, and openFile creates the empty file
        // here. A failed write at any point prevents the commit, so no partial file takes the
        // final name.
        if (succeeded(reply) && openFile() && download->file->write(reply->readAll()) >= 0 && !download->writeFailed)
            saved = download->file->commit();
        else if (download->file)
            download->file->cancelWriting();
        if (!saved) {
            showMessage(QStringLiteral("Failed"));
            // A reply that succeeded but was not saved means that the disk was at fault, and the
            // caller gets that error and not a network one.
            if (download->failure)
                download->failure(succeeded(reply) ? ownError(QStringLiteral("The file could not be written"))
                                                   : transferError(reply));
            return;
        }
        // Whatever the server sent, a downloaded file never runs as a program.
        const QString path = download->file->fileName();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
        showMessage(QStringLiteral("Download successful"));
        if (download->success)
            download->success(QUrl::fromLocalFile(path));
    });
}

bool FileManager::downloadItemFile(ItemFile* file, const QUrl& folder, DownloadSuccess success, Failure failure)
{
    // A folder of the user's never loses a file of the same name.
    return downloadItemFileInto(file, folder.toLocalFile(), false, std::move(success), std::move(failure));
}

bool FileManager::downloadItemFileInto(ItemFile* file, const QString& folder, bool replaceExisting,
                                       DownloadSuccess success, Failure failure)
{
    // As with uploads, false means that neither callback will run; openFile depends on that to
    // clear its own mark.
    if (!m_restManager.isOnline()) {
        showMessage(QStringLiteral("Offline"));
        return false;
    }
    if (!file)
        return false;
    auto download = std::make_shared<Download>();
    download->folder = folder;
    // The stored name wins over any name the reply suggests. plainFileName never returns an empty
    // text, so startDownload does not look for another one.
    download->fixedName = plainFileName(file->filename());
    download->replaceExisting = replaceExisting;
    download->progressFormat = QStringLiteral("Downloading'%1': %2%");
    download->displayName = file->filename();
    download->success = std::move(success);
    download->failure = std::move(failure);
    showMessage(QStringLiteral("Downloading '%1'").arg(file->filename()));
    startDownload(m_restManager.manager().networkAccess(),
                  sessionRequest(QStringLiteral("file/%1/file/").arg(file->idd())), download);
    return true;
}

void FileManager::downloadURL(const QUrl& url, DownloadSuccess success, Failure failure)
{
    // Offline, only the message appears; neither callback is called.
    if (!m_restManager.isOnline()) {
        showMessage(QStringLiteral("Offline"));
        return;
    }
    auto download = std::make_shared<Download>();
    // replaceExisting stays false, so fetching logo.png a second time saves it as "logo (2).png"
    // beside the first.
    download->folder = m_cachesFolder;
    download->fallbackName = plainFileName(url.fileName());
    download->progressFormat = QStringLiteral("Downloading '%1': %2%");
    download->displayName = url.fileName();
    download->success = std::move(success);
    download->failure = std::move(failure);
    showMessage(QStringLiteral("Downloading '%1'").arg(url.fileName()));
    if (sameOrigin(url, m_restManager.manager().baseUrl())) {
        // Made with an empty path only for the session's headers and redirect rule; the real
        // address replaces it on the next line.
        QNetworkRequest request = sessionRequest(QString());
        request.setUrl(url);
        startDownload(m_restManager.manager().networkAccess(), request, download);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    startDownload(m_plainNetwork, request, download);
}

// ---- Deletion and renaming ----

template <typename Send>
void FileManager::sendTracked(Send send, RestSession::Success answered, Failure failure)
{
    // The REST session outlives this manager: its answers check that the manager is still there.
    QPointer<FileManager> self(this);
    // The callbacks need the reply, which exists only once send has returned, so they share this
    // holder. It turns null if the reply is destroyed first, and untrack then sweeps out the dead
    // entry.
    auto reply = std::make_shared<QPointer<QNetworkReply>>();
    *reply = send(
        [this, self, reply, answered = std::move(answered)](const QJsonDocument& document) {
            if (!self)
                return;
            untrack(*reply);
            answered(document);
        },
        [this, self, reply, failure = std::move(failure)](const SyncError& error) {
            if (!self)
                return;
            untrack(*reply);
            showMessage(QStringLiteral("Failed"));
            if (failure)
                failure(error);
        });
    track(*reply);
}

bool FileManager::deleteItemFile(ItemFile* file, std::function<void()> success, Failure failure)
{
    if (!m_restManager.isOnline()) {
        showMessage(QStringLiteral("Offline"));
        return false;
    }
    if (!file)
        return false;
    // The answer works from the id alone, because the row behind the pointer may be deleted while
    // the request is under way.
    const qint64 fileID = file->idd();
    showMessage(QStringLiteral("Deleting '%1'").arg(file->filename()));
    sendTracked(
        [&](RestSession::Success answered, RestSession::Failure failed) {
            return m_restManager.manager().DELETE(QStringLiteral("file/%1/").arg(fileID), std::move(answered),
                                                  std::move(failed));
        },
        [this, fileID, success](const QJsonDocument&) {
            ItemFile* local = storedFile(fileID);
            // Read before the row is deleted. A row that has already gone counts as 0 and leaves
            // the used size unchanged.
            const qint64 size = local ? local->size() : 0;
            if (local)
                m_restManager.processPendingChangesDisablingRegistrationWithBlock([&] {
                    if (TODOItem* item = local->item())
                        item->removeFiles({local});
                    local->context()->deleteObject(local);
                });
            updateQuotaWithDelta(size);
            showMessage(QStringLiteral("Delete successful"));
            if (success)
                success();
        },
        std::move(failure));
    return true;
}

bool FileManager::renameItemFile(ItemFile* file, const QString& newName, UploadSuccess success, Failure failure)
{
    if (!m_restManager.isOnline()) {
        showMessage(QStringLiteral("Offline"));
        return false;
    }
    // The request's path is built from the id, so a row whose id is 0 cannot be renamed there.
    if (!file || file->idd() == 0)
        return false;
    const qint64 fileID = file->idd();
    showMessage(QStringLiteral("Renaming '%1' to '%2'").arg(file->filename(), newName));
    sendTracked(
        [&](RestSession::Success answered, RestSession::Failure failed) {
            return m_restManager.manager().POST(QStringLiteral("file/%1/rename/").arg(fileID),
                                                QJsonDocument(QJsonObject{{QStringLiteral("filename"), newName}}),
                                                std::move(answered), std::move(failed));
        },
        [this, fileID, success](const QJsonDocument& document) {
            ItemFile* local = storedFile(fileID);
            ObjectContext* moc = context();
            if (local && moc) {
                // As after an upload, the answer passes through a temporary context. The stored
                // name therefore comes from the server's reply, not from newName.
                ObjectContext scratch(moc);
                auto* incoming = scratch.insert<ItemFile>();
                incoming->updateFrom(document.object(), &scratch);
                m_restManager.processPendingChangesDisablingRegistrationWithBlock(
                    [&] { incoming->copyTo(local, local->item()); });
            }
            showMessage(QStringLiteral("Renaming successful"));
            // Called even when the row has gone meanwhile; the file it gets is then null.
            if (success)
                success(local);
        },
        std::move(failure));
    return true;
}

// ---- Opening ----

void FileManager::openFile(ItemFile* file)
{
    // The item is needed as well as the file, since its id names the temporary folder and its
    // timestamp decides below.
    if (!file || !file->item())
        return;
    TODOItem* item = file->item();
    const QString folder = PrivateFolder::temporaryFolder(QString::number(item->id_()));
    const QString path = QDir(folder).filePath(plainFileName(file->filename()));
    // A copy on disk is reused when the item's timestamp is at least the file's: 200 against 150
    // opens it, 200 against 250 downloads the file again.
    if (item->timestamp() >= file->timestamp() && QFileInfo::exists(path)) {
        openLocalCopy(path);
        return;
    }
    const qint64 fileID = file->idd();
    if (m_downloadingFiles.contains(fileID))
        return;
    // The mark makes further requests for this file do nothing while its download runs. It has to
    // be cleared on success, on failure and when nothing was started, or the file could not be
    // opened again from this manager.
    m_downloadingFiles.append(fileID);
    PrivateFolder::make(folder);
    // The item's own copy in the temporary folder is replaced by the newer one.
    const bool started = downloadItemFileInto(
        file, folder, true,
        [this, fileID](const QUrl& saved) {
            m_downloadingFiles.removeAll(fileID);
            openLocalCopy(saved.toLocalFile());
        },
        [this, fileID](const SyncError&) { m_downloadingFiles.removeAll(fileID); });
    if (!started)
        m_downloadingFiles.removeAll(fileID);
}

// Both ways through openFile end here, so a copy already on disk is tested at each opening and not
// just after its download.
void FileManager::openLocalCopy(const QString& path)
{
    if (isLaunchable(path)) {
        const QString name = QFileInfo(path).fileName();
        const Utils::Alert question{Utils::Alert::Style::Warning, QStringLiteral("Open '%1'?").arg(name),
                                    QStringLiteral("This file can run programs on your computer. Open it only if you "
                                                   "trust where it comes from."),
                                    {QStringLiteral("Open"), QStringLiteral("Cancel")}};
        // Without anyone to ask, the file stays closed.
        if (!m_alertPresenter || m_alertPresenter(question) != 1000)
            return;
    }
    if (m_fileOpener)
        m_fileOpener(QUrl::fromLocalFile(path));
}

// ---- Names and types ----

QString FileManager::plainFileName(const QString& name)
{
    QString plain = name;
    // Both kinds of slash count, whatever the platform: "docs\old/a.txt" becomes "a.txt".
    const qsizetype slash = std::max(plain.lastIndexOf(QLatin1Char('/')), plain.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        plain = plain.mid(slash + 1);
    // A zero character would end the path early once it is handed to the system as a C string.
    plain.remove(QChar(0));
    plain = plain.trimmed();
    // Tested after the trimming, so " .. " is caught too. These names would mean a folder, and
    // "docs/" leaves nothing at all; each becomes "file".
    if (plain.isEmpty() || plain == QLatin1String(".") || plain == QLatin1String(".."))
        return QStringLiteral("file");
    return plain;
}

bool FileManager::isLaunchable(const QString& path)
{
    static const QStringList kLaunchableTypes{
        QStringLiteral("application/x-executable"),    QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-shellscript"),   QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/vnd.appimage"),    QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-perl"),          QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),              QStringLiteral("application/x-ms-shortcut"),
    };
    // By default Qt looks at the content as well as the name, so a script without a telling suffix
    // can still be recognised.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    for (const QString& launchable : kLaunchableTypes)
        if (type.inherits(launchable))
            return true;
    return false;
}
