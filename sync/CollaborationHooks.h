#pragma once

#include <functional>

// What instant sync asks of the collaboration manager and the main window when it connects, when
// the server switches collaboration on, and at sign-out. Each may be absent.
struct CollaborationHooks
{
    std::function<void()> initCollaboration;
    std::function<void(bool force)> getCollaborators;
    std::function<void()> deleteCollaboration;
    std::function<void()> checkForSharingRequests;
    std::function<void()> reloadCollaboratorsForCurrentProject;
};
