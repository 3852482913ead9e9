#pragma once

#include "tests/fakeserver/CollectionReplies.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// "item/" and "me/inbox/":
// - GET "item/" lists the items that belong to a project (non-empty "projects"); GET "me/inbox/"
//   lists the items without one. Both are list replies (ListReply).
// - POST "item/" creates one item from the body, or, when the body is {"objects": [...]}, one item
//   per object, answering {"objects": [...]} in the same order (each keeps the client's "idd").
//   Every create makes a new item, also one that repeats an earlier create, as a real server does.
// - PUT "item/" with {"objects": [...]} updates each object by its "id"; the reply's "objects" holds
//   the items that were updated, leaving out unknown ids and stale versions.
// - GET, PUT and DELETE "item/<id>/" read, update and delete one item.
class ItemHandler : public ResourceHandler
{
public:
    explicit ItemHandler(FakeServerState& state);

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

    static bool belongsToProject(const QJsonObject& item);

private:
    FakeReply listItems(const FakeRequest& request, bool inProject) const;
    FakeReply createBatch(const FakeRequest& request, const QJsonArray& objects) const;
    FakeReply updateBatch(const FakeRequest& request) const;
    QJsonObject createItem(const QJsonObject& body, const QString& editor) const;

    FakeServerState& m_state;
    CollectionReplies m_replies;
};

} // namespace fakeserver
