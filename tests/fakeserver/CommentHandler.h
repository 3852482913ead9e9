#pragma once

#include "tests/fakeserver/CollectionReplies.h"
#include "tests/fakeserver/FakeServerState.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// Comments and read receipts ("comment/", ids from 5001, kept in state().comments):
// - GET "comment/<id>/";
// - GET "comment/" lists them, narrowed by "author" (a user id) and "is_read" ("true" or "false")
//   besides the usual list filters ("timestamp__gte", "limit", ...);
// - POST "comment/?nohtml=1" {"text", "item": item URI} or {"text", "project": project URI} writes a
//   comment of the session user (400 without "nohtml=1", a text or a known object); a comment on an
//   item becomes the item's "last_comment_id" and stamps its "last_attention" (a server edit);
// - GET "item/<id>/comments/" lists the comments of an item.
// Read receipts are comments with "is_read" true that tests seed: state().comments.seed(...).
class CommentHandler : public ResourceHandler
{
public:
    explicit CommentHandler(FakeServerState& state) : m_state(state), m_replies(state, state.comments) {}

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

    // Another person comments on an item, as the POST above does; returns the comment.
    static QJsonObject addComment(FakeServerState& state, const QString& authorEmail, const QJsonObject& body);

private:
    FakeReply list(const FakeRequest& request, const std::optional<QString>& itemUri) const;

    FakeServerState& m_state;
    CollectionReplies m_replies;
};

} // namespace fakeserver
