/*
 * Answers a request for a person's avatar from the memory cache, then from the store, where an
 * absent record is inserted, and starts an HTTP download when the picture is due. The reply comes
 * back in downloaded(), which writes the image into the record, posts the notification and runs
 * the callback. The cache belongs to one store context, so its users compare that context with the
 * current one first. Two sets of e-mails steer the downloads: those in flight, and those whose
 * last download failed.
 */
#include "collaboration/AvatarManager.h"

#include "model/Avatar.h"
#include "model/User.h"
#include "model/Utils.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

const QString AvatarManager::kAvatarsUpdatedNotification = QStringLiteral("AvatarManagerAvatarsUpdatedNotificationKey");
const QString AvatarManager::kAvatarsUpdatedKey = QStringLiteral("AvatarManagerAvatarsUpdatedKey");

namespace {

constexpr int kTransferTimeoutMs = 60000;

// The avatar resource on the server's root: the e-mail, white space removed, as one path segment.
QUrl avatarAddress(const QUrl& server, const QString& email)
{
    static const QRegularExpression whiteSpace(QStringLiteral("[ \\t\\r\\n]"));
    const QString compact = QString(email).remove(whiteSpace);
    QUrl address = server;
    // The segment is already percent-encoded, so the path is set in tolerant mode, which keeps the
    // escapes; decoded mode would encode each percent sign again. The text "a /b@c" gives
    // "/avatar/a%2Fb@c/", still one segment.
    address.setPath(QStringLiteral("/avatar/%1/").arg(QString::fromLatin1(QUrl::toPercentEncoding(compact, "@"))),
                    QUrl::TolerantMode);
    return address;
}

// Covers both ways an avatar can be gone: the pointer is null, or the object is still there but
// marked as deleted.
bool isUsable(const Avatar* avatar)
{
    return avatar && !avatar->isDeleted();
}

} // namespace

AvatarManager::AvatarManager(QXRestManager& rest, AccountManager& account, const Timing& timing, QObject* parent)
    : QObject(parent), m_rest(rest), m_account(account), m_timing(timing)
{
    // Back online, a server that had no picture (or no answer) may have one now.
    connect(&m_rest, &QXRestManager::isOnlineChanged, this, [this](bool online) {
        if (online)
            m_failedEmails.clear();
    });
}

AvatarManager::~AvatarManager() = default;

AvatarManager& AvatarManager::sharedInstance()
{
    // Lives until the process ends.
    static AvatarManager* shared =
        new AvatarManager(QXRestManager::sharedInstance(), AccountManager::sharedInstance(), Timing::system());
    return *shared;
}

ObjectContext* AvatarManager::mainThreadMOC() const
{
    return m_rest.managedContext();
}

// Has to run before m_memoryCached is read or filled, because its handles belong to the context
// noted in m_cacheContext.
void AvatarManager::checkCacheContext()
{
    ObjectContext* context = mainThreadMOC();
    // A store that was closed took the cached avatars with it, also when no other store came.
    if (m_cacheContext && m_cacheContext == context)
        return;
    m_memoryCached.clear();
    m_cacheContext = context;
}

Avatar* AvatarManager::findStored(const QString& email, ObjectContext* context, bool create)
{
    if (!context)
        return nullptr;
    // An existing record always wins, so create cannot add a second one for an e-mail the store
    // already holds. A new record gets no download date here, and an invalid date makes
    // isDownloadDue() say yes.
    if (Avatar* found = avatarWithEmail(email, context))
        return found;
    if (!create)
        return nullptr;
    Avatar* avatar = nullptr;
    m_rest.processPendingChangesDisablingRegistrationWithBlock([&] {
        avatar = context->insert<Avatar>();
        avatar->setQx_email(email);
        avatar->setQx_size(30);
    });
    return avatar;
}

Avatar* AvatarManager::avatarWithEmail(const QString& email, ObjectContext* context)
{
    if (!context)
        return nullptr;
    // The most recently loaded one, should the store hold several.
    FetchRequest request(Avatar::entityName(), Predicate::key(QStringLiteral("qx_email")) == email);
    SortDescriptor newestFirst;
    newestFirst.key = QStringLiteral("qx_download_date");
    newestFirst.ascending = false;
    request.sortDescriptors = {newestFirst};
    request.fetchLimit = 1;
    return static_cast<Avatar*>(context->fetchFirst(request));
}

Avatar* AvatarManager::avatarForEmail(const QString& email, bool force, AvatarCallback callback)
{
    if (email.isEmpty())
        return nullptr;
    checkCacheContext();
    Avatar* avatar = m_memoryCached.value(email);
    if (avatar && !isUsable(avatar)) {
        m_memoryCached.remove(email);
        avatar = nullptr;
    }
    if (!avatar) {
        // Checked before findStored(), which would otherwise insert a record for any text typed as
        // an e-mail.
        if (!Utils::validateEmail(email))
            return nullptr;
        avatar = findStored(email, mainThreadMOC(), true);
        if (!avatar)
            return nullptr;
        m_memoryCached.insert(email, avatar);
    }

    // Force overrides only the age check, not the need to be online or the limit of one download
    // per e-mail. A callback handed in while a download is already running is called now, with the
    // avatar as it stands, and not again when that picture arrives.
    if (m_rest.isOnline() && !m_emailsBeingQueried.contains(email) && isDownloadDue(email, avatar, force)) {
        download(email, avatar, std::move(callback));
    } else if (callback) {
        callback(avatar);
    }
    return avatar;
}

bool AvatarManager::isDownloadDue(const QString& email, const Avatar* avatar, bool force) const
{
    const QDateTime started = avatar->qx_download_date();
    // The comparison is strict: 300 seconds after the last start is still recent, 301 is due.
    if (force || !started.isValid() || started.secsTo(m_timing.now()) > kRefreshSeconds)
        return true;
    // The download started lately: only a missing picture is asked for again, and not after a
    // failure, which would otherwise be repeated at every paint of a view that shows the person.
    return avatar->qx_coded_image().isNull() && !m_failedEmails.contains(email);
}

// A usable hit returns whatever the age of its picture, so it starts no refresh; a miss or a
// deleted avatar takes the full way through avatarForEmail().
Avatar* AvatarManager::cachedAvatarForEmail(const QString& email)
{
    checkCacheContext();
    Avatar* avatar = m_memoryCached.value(email);
    return isUsable(avatar) ? avatar : avatarForEmail(email);
}

void AvatarManager::removeCachedAvatarForMe()
{
    const std::optional<User> me = m_account.signedInUser();
    if (!me || me->email.isEmpty())
        return;
    checkCacheContext();
    m_memoryCached.remove(me->email);
    // Looked up without create, since a record inserted here would only be deleted again.
    if (Avatar* stored = findStored(me->email, mainThreadMOC(), false))
        m_rest.processPendingChangesDisablingRegistrationWithBlock([&] { stored->context()->deleteObject(stored); });
}

void AvatarManager::updateAvatar(Avatar* avatar, const QImage& image, bool notify)
{
    m_rest.processPendingChangesDisablingRegistrationWithBlock([&] { avatar->updateAvatarWithImage(image); });
    // Posted after the image is stored, so an observer that redraws at once reads the new picture.
    // The avatar travels as ManagedObject*, and a receiver has to take it out of the QVariant as
    // that type.
    if (notify)
        NotificationCenter::defaultCenter().post(kAvatarsUpdatedNotification, this,
                                                 {{kAvatarsUpdatedKey, QVariantList{QVariant::fromValue<ManagedObject*>(avatar)}}});
}

QImage AvatarManager::avatarIcon(const QString& email, bool small)
{
    // This call may itself start a download; the image returned is the one the record holds now,
    // and the later notification brings the redraw.
    const Avatar* avatar = avatarForEmail(email);
    if (!avatar)
        return QImage();
    return small ? avatar->smallImage() : avatar->image();
}

void AvatarManager::download(const QString& email, Avatar* avatar, AvatarCallback callback)
{
    m_emailsBeingQueried.insert(email);
    const QDateTime now = m_timing.now();
    // Read before the date is overwritten below. The log shows it relative to now, hence negative:
    // a download started ten minutes ago gives -600, and none before gives 0.
    const QDateTime previous = avatar->qx_download_date();
    // The e-mail and the address that holds it stay out of the log.
    qInfo().noquote() << QStringLiteral("Reloading avatar with downloadDate (%1)")
                             .arg(previous.isValid() ? double(now.msecsTo(previous)) / 1000.0 : 0.0, 0, 'f');
    // The date marks the start and not the success, so a person with a stored picture also waits
    // the full period after a failed refresh.
    m_rest.processPendingChangesDisablingRegistrationWithBlock([&] { avatar->setQx_download_date(now); });

    QNetworkRequest request(avatarAddress(m_rest.syncServerAddress(), email));
    for (const auto& [name, value] : m_rest.defaultHeaders())
        request.setRawHeader(name, value);
    // The e-mail leaves m_emailsBeingQueried only when the reply finishes. Without a timeout, a
    // stalled transfer would keep this picture from being asked for again.
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = m_rest.manager().networkAccess()->get(request);
    // The store may close while the request runs; this pointer then turns null and downloaded()
    // stops before it touches the avatar.
    const QPointer<ObjectContext> context = avatar->context();
    // The avatar may be deleted, and its deletion saved, before the reply comes.
    connect(reply, &QNetworkReply::finished, this, [this, email, kept = ObjectHandle<Avatar>(avatar), context, reply, callback] {
        reply->deleteLater();
        downloaded(email, kept, context, reply, callback);
    });
}

void AvatarManager::downloaded(const QString& email, Avatar* avatar, const QPointer<ObjectContext>& context,
                               QNetworkReply* reply, const AvatarCallback& callback)
{
    // Comes before every return below, or a failed download would block all later ones for this
    // e-mail.
    m_emailsBeingQueried.remove(email);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    QString error;
    // Status 0 means that no HTTP answer came. QNetworkReply also sets error() for answers such as
    // 404, and those are reported by their status in the next branch.
    if (reply->error() != QNetworkReply::NoError && status == 0)
        error = QStringLiteral("no reply (network error %1)").arg(int(reply->error()));
    else if (status < 200 || status > 299)
        error = QStringLiteral("HTTP status %1").arg(status);
    else if (!contentType.startsWith(QLatin1String("image/")))
        error = QStringLiteral("the reply is no image");
    if (!error.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Error getting avatar: %1").arg(error);
        // The callback does not run on this path. The e-mail stays in the set until a later
        // download succeeds or the connection comes back.
        m_failedEmails.insert(email);
        return;
    }
    m_failedEmails.remove(email);
    // An avatar deleted while its picture was on the way is left alone.
    if (!context || !isUsable(avatar))
        return;
    updateAvatar(avatar, QImage::fromData(reply->readAll()), true);
    checkCacheContext();
    // The current store may have changed since the request went out, and an avatar of the earlier
    // context must not enter the cache of the new one.
    if (m_cacheContext == context)
        m_memoryCached.insert(email, avatar);
    if (callback)
        callback(avatar);
}
