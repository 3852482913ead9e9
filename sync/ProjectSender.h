#pragma once

#include "sync/SyncError.h"
#include "sync/UnconfirmedCreates.h"

#include <QJsonDocument>

#include <functional>

class ProjectUpdaterLoop;
class QXRestManager;
class TODOList;

// Uploads the projects edited on this computer, one request each: PUT of the project's resource,
// POST of a project the server does not know yet. A failed upload marks the project edited again
// and backs off in the loop's resubmission pool; a project is never given up because its uploads
// fail: it keeps retrying at the longest wait and the status line reports the problem. A new
// project whose creation may have been stored despite the failure is not sent again before a poll
// of the project list has shown that the server does not have it.
class ProjectSender
{
public:
    using ProjectCallback = std::function<void(TODOList*)>;

    ProjectSender(QXRestManager& manager, ProjectUpdaterLoop& loop);

    // The send tick.
    void sendModifiedProjects();
    // True when a request was sent; no callback is called otherwise.
    bool sendToServer(TODOList* project, ProjectCallback success = {}, SyncFailure failure = {});

    bool isSendingModifiedProjects() const { return m_isSendingModifiedProjects; }

private:
    void handleReply(TODOList* project, bool wasNew, const QJsonDocument& reply, const ProjectCallback& success,
                     const SyncFailure& failure);
    void handleFailure(TODOList* project, bool wasNew, const SyncError& error, const SyncFailure& failure);
    // A PUT refused because the project changed on the server since this copy was read.
    bool resolveVersionConflict(TODOList* project, const SyncError& error);
    void updateSendProblem();
    // The creation time a new project without one is sent with: its server copy carries it back,
    // and the merge rules tell the projects made here apart by it.
    static QDateTime creationDateForUpload(const TODOList* project);

    QXRestManager& m_manager;
    ProjectUpdaterLoop& m_loop;
    bool m_isSendingModifiedProjects = false;
    UnconfirmedCreates m_unconfirmedCreates;
};
