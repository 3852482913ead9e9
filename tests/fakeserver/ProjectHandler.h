#pragma once

#include "tests/fakeserver/CollectionReplies.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// "project/":
// - GET "project/" lists the projects (list reply); POST "project/" creates one (the body's "idd"
//   is ignored and the server's id returned in "idd").
// - GET, PUT and DELETE "project/<id>/" read, update and delete one project.
// - GET "project/<id>/items/" lists the items whose "projects" names "/api/v1/project/<id>/".
class ProjectHandler : public ResourceHandler
{
public:
    explicit ProjectHandler(FakeServerState& state);

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

private:
    FakeReply listItemsOf(const FakeRequest& request, qint64 projectId) const;

    FakeServerState& m_state;
    CollectionReplies m_projects;
    CollectionReplies m_items;
};

} // namespace fakeserver
