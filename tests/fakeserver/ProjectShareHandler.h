#pragma once

#include "tests/fakeserver/FakeServerState.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// GET "project/<id>/readonly/": the read-only share token of a project, {"fastproject": "fast<id>"};
// 404 for an unknown project.
class ProjectShareHandler : public ResourceHandler
{
public:
    explicit ProjectShareHandler(FakeServerState& state) : m_state(state) {}

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

    static QString fastprojectFor(qint64 projectId) { return QStringLiteral("fast%1").arg(projectId); }

private:
    FakeServerState& m_state;
};

} // namespace fakeserver
