#pragma once

#include "collaboration/Timing.h"
#include "platform/ObjectHandle.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

class AccountManager;
class Avatar;
class ObjectContext;
class QNetworkReply;
class QXRestManager;

// Hands out the avatar of a person (by e-mail) at once, from memory or the store, and refreshes
// missing or stale pictures from the sync server's "avatar/<e-mail>/" in the background, at most
// one download per e-mail at a time and at most once per 300 s while it is asked for. Each picture
// that arrives is announced with kAvatarsUpdatedNotification so that views redraw. A person the
// server has no picture for keeps the placeholder: views ask at every paint, so a missing picture
// whose download failed is asked for again only 300 s later or once the program is back online (a
// sign-in, a reconnection), not at the next paint. Store changes it makes are no user edits.
// Main thread only, except avatarWithEmail().
class AvatarManager : public QObject
{
    Q_OBJECT
public:
    static const QString kAvatarsUpdatedNotification; // "AvatarManagerAvatarsUpdatedNotificationKey"
    static const QString kAvatarsUpdatedKey;          // "AvatarManagerAvatarsUpdatedKey": [the Avatar*]
    static constexpr int kRefreshSeconds = 300;

    using AvatarCallback = std::function<void(Avatar* avatar)>;

    // The program uses sharedInstance(); tests make their own.
    AvatarManager(QXRestManager& rest, AccountManager& account, const Timing& timing, QObject* parent = nullptr);
    ~AvatarManager() override;
    static AvatarManager& sharedInstance();

    // The avatar now (with its stored picture or the placeholder), or nothing for an empty e-mail
    // or, when it is not cached yet, a text that is no e-mail address. The callback runs at once
    // unless a download starts; then it runs when the picture has arrived.
    Avatar* avatarForEmail(const QString& email, bool force = false, AvatarCallback callback = {});
    // The memory cache's entry without further checks, for views that redraw often.
    Avatar* cachedAvatarForEmail(const QString& email);
    // The stored avatar in any context (on that context's thread); never made, cached or loaded.
    static Avatar* avatarWithEmail(const QString& email, ObjectContext* context);
    // Forgets the signed-in user's avatar, stored copy included, so that the next request loads it.
    void removeCachedAvatarForMe();
    void updateAvatar(Avatar* avatar, const QImage& image, bool notify);
    // The pictures that User::getAvatarIcon and getAvatarIconSmall show.
    QImage avatarIcon(const QString& email, bool small);

    ObjectContext* mainThreadMOC() const;
    bool isDownloading(const QString& email) const { return m_emailsBeingQueried.contains(email); }

private:
    Avatar* findStored(const QString& email, ObjectContext* context, bool create);
    void download(const QString& email, Avatar* avatar, AvatarCallback callback);
    void downloaded(const QString& email, Avatar* avatar, const QPointer<ObjectContext>& context, QNetworkReply* reply,
                    const AvatarCallback& callback);
    // Drops the cache when the store it points into is no longer the current one.
    void checkCacheContext();
    bool isDownloadDue(const QString& email, const Avatar* avatar, bool force) const;

    QXRestManager& m_rest;
    AccountManager& m_account;
    Timing m_timing;
    QHash<QString, ObjectHandle<Avatar>> m_memoryCached;
    QPointer<ObjectContext> m_cacheContext;
    QSet<QString> m_emailsBeingQueried;
    QSet<QString> m_failedEmails; // no picture yet, and the last download failed
};
