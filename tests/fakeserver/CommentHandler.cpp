/*
 * Reads, lists and posts comments, which live in the shared state's comment collection. handle()
 * separates an item's comment list from the "comment" resource itself; both lists run through
 * list(), and reading by id goes to CollectionReplies. Posting validates the request first and
 * then calls addComment(), which stores the comment and afterwards updates the item it belongs to.
 * Tests can call addComment() directly to comment as another person, which skips that validation.
 */
#include "tests/fakeserver/CommentHandler.h"

namespace fakeserver {

namespace {

const QString kItem = QStringLiteral("item");
const QString kProject = QStringLiteral("project");
const QString kText = QStringLiteral("text");

// Takes the id from a URI of the form "/api/<version>/<resource>/<id>/". For the resource "item",
// "/api/v1/item/42/" splits into four parts and gives 42. The second part is not compared. A full
// URL with scheme and host has more parts and gives nullopt, as does an empty string or another
// resource.
std::optional<qint64> idOfUri(const QString& uri, const QString& resource)
{
    const QStringList parts = uri.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 4 || parts.at(0) != QLatin1String("api") || parts.at(2) != resource)
        return std::nullopt;
    return CollectionReplies::idFromSegment(parts.at(3));
}

} // namespace

std::optional<FakeReply> CommentHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    if (segments.size() == 3 && segments.at(0) == kItem && segments.at(2) == QLatin1String("comments")) {
        const std::optional<qint64> id = CollectionReplies::idFromSegment(segments.at(1));
        if (!id || !m_state.items.find(*id))
            return FakeReply::error(404, QStringLiteral("no item %1").arg(segments.at(1)));
        if (request.method != "GET")
            return FakeReply::error(405, QStringLiteral("item/<id>/comments/ takes GET"));
        return list(request, m_state.items.uriFor(*id));
    }
    if (segments.value(0) != QLatin1String("comment"))
        return std::nullopt;
    if (segments.size() == 1) {
        if (request.method == "GET")
            return list(request, std::nullopt);
        if (request.method != "POST")
            return FakeReply::error(405, QStringLiteral("comment/ takes GET and POST"));
        if (request.queryValue(QStringLiteral("nohtml")) != QLatin1String("1"))
            return FakeReply::error(400, QStringLiteral("comments are posted with nohtml=1"));
        // A body that is not a JSON object reads as an empty one here and is then refused for its
        // missing text.
        const QJsonObject body = request.json().object();
        const std::optional<qint64> item = idOfUri(body.value(kItem).toString(), kItem);
        const std::optional<qint64> project = idOfUri(body.value(kProject).toString(), kProject);
        // One known target is enough, so an unknown item passes if the project is known.
        const bool known = (item && m_state.items.find(*item)) || (project && m_state.projects.find(*project));
        if (body.value(kText).toString().isEmpty() || !known)
            return FakeReply::error(400, QStringLiteral("a comment needs a text and a known item or project"));
        return FakeReply::json(201, addComment(m_state, request.sessionEmail, body));
    }
    // At least two segments are left at this point, so at(1) is in range. Longer paths and bad ids
    // give 404 instead of nullopt, because "comment" belongs to this handler.
    const std::optional<qint64> id = CollectionReplies::idFromSegment(segments.at(1));
    if (segments.size() != 2 || !id)
        return FakeReply::error(404, QStringLiteral("no such comment resource"));
    if (request.method != "GET")
        return FakeReply::error(405, QStringLiteral("comment/<id>/ takes GET"));
    return m_replies.read(*id);
}

FakeReply CommentHandler::list(const FakeRequest& request, const std::optional<QString>& itemUri) const
{
    QList<QJsonObject> comments = m_state.comments.objects();
    const QString author = request.queryValue(QStringLiteral("author"));
    const QString isRead = request.queryValue(QStringLiteral("is_read"));
    // True drops the comment. The filters combine, so a comment must pass each one given; an empty
    // query value filters nothing. Item URIs are compared as exact text. Any "is_read" value other
    // than "true" asks for unread comments, and a comment without the key counts as unread.
    comments.removeIf([&](const QJsonObject& comment) {
        if (itemUri && comment.value(kItem).toString() != *itemUri)
            return true;
        if (!author.isEmpty() && comment.value(QStringLiteral("author")).toInteger() != author.toLongLong())
            return true;
        if (!isRead.isEmpty() && comment.value(QStringLiteral("is_read")).toBool() != (isRead == QLatin1String("true")))
            return true;
        return false;
    });
    return m_replies.list(request, comments);
}

QJsonObject CommentHandler::addComment(FakeServerState& state, const QString& authorEmail, const QJsonObject& body)
{
    const QJsonObject author = state.sessions.user(authorEmail);
    // Built from chosen fields, so a client can't set the author or "is_read" through the body.
    QJsonObject comment{{kText, body.value(kText)},
                        {QStringLiteral("author"), author.value(QStringLiteral("id"))},
                        {QStringLiteral("author_email"), authorEmail},
                        {QStringLiteral("author_fullname"), author.value(QStringLiteral("full_name")).toString()},
                        {QStringLiteral("is_read"), false}};
    // Keys the body lacks are left out rather than stored as null.
    for (const QString& key : {kItem, kProject})
        if (body.contains(key))
            comment.insert(key, body.value(key));
    // Must come before the item's edit, which needs the id that the stored comment carries.
    comment = state.comments.create(comment, authorEmail);
    // A comment on a project alone names no item and skips this edit.
    if (const std::optional<qint64> item = idOfUri(body.value(kItem).toString(), kItem))
        state.items.edit(*item, {{QStringLiteral("last_comment_id"), comment.value(QStringLiteral("id"))},
                                 {QStringLiteral("last_attention"), state.clock.now()}});
    return comment;
}

} // namespace fakeserver
