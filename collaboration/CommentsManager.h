#pragma once

#include "collaboration/TODOComment.h"
#include "sync/SyncError.h"

#include <QDateTime>

#include <functional>
#include <optional>

class ManagedObject;
class QXRestManager;
class User;

// The comment requests of the native side: one comment for a notification, the signed-in user's
// read receipts for the attention-needed list, and sending comments. It holds no
// state; every request goes through the REST client's session and answers on the main thread.
class CommentsManager
{
public:
    using CommentSuccess = std::function<void(const TODOComment& comment)>;
    using CommentsSuccess = std::function<void(const QList<TODOComment>& comments)>;

    // The program uses sharedInstance() with the shared REST client; tests make their own.
    explicit CommentsManager(QXRestManager& rest) : m_rest(rest) {}
    static CommentsManager& sharedInstance();

    // GET "comment/<id>/".
    void getItemCommentForID(qint64 commentID, CommentSuccess success, SyncFailure failure);
    // GET "comment/" with the user's read receipts (at most 100), since the date when one is
    // given. Nothing is sent, and nothing called, for a user without identifier.
    void getLastReadReceiptsFor(const User& user, const std::optional<QDateTime>& sinceDate, CommentsSuccess success,
                                SyncFailure failure);
    // POST "comment/?nohtml=1" on an item or a project. An empty text does nothing; an object the
    // server does not know yet fails with no error.
    void sendComment(const QString& text, ManagedObject* object, CommentSuccess success, SyncFailure failure);

private:
    QXRestManager& m_rest;
};
