#include "collaboration/CommentsManager.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "model/Utils.h"
#include "sync/QXRestManager.h"

namespace {

// Adapts a SyncFailure, which may also be called with no error, to the client's failure type,
// which always carries one.
RestSession::Failure failed(SyncFailure failure)
{
    return [failure = std::move(failure)](const SyncError& error) {
        if (failure)
            failure(error);
    };
}

} // namespace

CommentsManager& CommentsManager::sharedInstance()
{
    static CommentsManager shared(QXRestManager::sharedInstance());
    return shared;
}

void CommentsManager::getItemCommentForID(qint64 commentID, CommentSuccess success, SyncFailure failure)
{
    m_rest.manager().GET(
        QStringLiteral("comment/%1/").arg(commentID), {},
        [success = std::move(success)](const QJsonDocument& reply) {
            // For a reply that is not a JSON object, object() is empty, and success still runs
            // with whatever fromJSON makes of that.
            if (success)
                success(TODOComment::fromJSON(reply.object()));
        },
        failed(std::move(failure)));
}

void CommentsManager::getLastReadReceiptsFor(const User& user, const std::optional<QDateTime>& sinceDate,
                                             CommentsSuccess success, SyncFailure failure)
{
    if (!user.identifier)
        return;
    QueryParameters parameters{{QStringLiteral("limit"), QStringLiteral("100")},
                               {QStringLiteral("author"), QString::number(*user.identifier)},
                               {QStringLiteral("is_read"), QStringLiteral("true")}};
    // Without a date the filter is left out, so the limit of 100 alone bounds the answer.
    if (sinceDate)
        parameters.append({QStringLiteral("timestamp__gte"), Utils::dateFormatter().stringFromDate(*sinceDate)});
    m_rest.manager().GET(
        QStringLiteral("comment/"), parameters,
        [success = std::move(success)](const QJsonDocument& reply) {
            if (success)
                success(TODOComment::listFromJSON(reply.object()));
        },
        failed(std::move(failure)));
}

void CommentsManager::sendComment(const QString& text, ManagedObject* object, CommentSuccess success,
                                  SyncFailure failure)
{
    if (text.isEmpty())
        return;
    TODOComment comment;
    comment.setText(text);
    // At most one target is set, the item being tried first; a null object makes both casts null
    // and ends in the failure branch.
    auto* item = dynamic_cast<TODOItem*>(object);
    auto* project = dynamic_cast<TODOList*>(object);
    if (item && item->isValidUniID())
        comment.setItem(item->getURI());
    else if (project && project->isValidUniID())
        comment.setProject(project->getURI());
    else {
        // Runs before sendComment returns, so a caller must be ready for its failure callback
        // during the call itself.
        if (failure)
            failure(std::nullopt);
        return;
    }
    m_rest.manager().POST(
        QStringLiteral("comment/?nohtml=1"), QJsonDocument(comment.toJSON()),
        [success = std::move(success)](const QJsonDocument& reply) {
            if (success)
                success(TODOComment::fromJSON(reply.object()));
        },
        failed(std::move(failure)));
}

