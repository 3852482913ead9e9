#pragma once

#include "tests/fakeserver/FakeServerState.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// "/sync/returnMacHelpList": a form POST outside the REST API (no session or client headers
// needed) whose body must hold "event=helplist". Answers `FakeServerState::helpList` as plain text;
// 405 for another method, 400 for another form.
class HelpListHandler : public ResourceHandler
{
public:
    static inline const QString kPath = QStringLiteral("/sync/returnMacHelpList");

    explicit HelpListHandler(FakeServerState& state) : m_state(state) {}

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

private:
    FakeServerState& m_state;
};

} // namespace fakeserver
