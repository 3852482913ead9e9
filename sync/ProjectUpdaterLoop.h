#pragma once

#include "model/TODOList.h"
#include "sync/PollingStream.h"
#include "sync/ProjectLoopControl.h"
#include "sync/ProjectMergeRules.h"
#include "sync/ProjectSender.h"
#include "sync/SyncError.h"
#include "sync/UpdaterLoop.h"

#include <QDateTime>
#include <QJsonObject>

#include <functional>
#include <optional>

class QXRestManager;

// Notifications of the project loop, posted with the loop as sender.
inline const QString kNotificationProjectUpdaterStarted = QStringLiteral("kNotificationProjectUpdaterStarted");
inline const QString kNotificationProjectUpdaterLooped = QStringLiteral("kNotificationProjectUpdaterLooped");
inline const QString kNotificationProjectUpdaterLoopedFailed = QStringLiteral("kNotificationProjectUpdaterLoopedFailed");
// The user information of the looped notification: the changed projects' object URIs as texts.
inline const QString ProjectUpdaterLoopObjectIDsKey = QStringLiteral("ProjectUpdaterLoopObjectIDsKey");

// The project half of instant sync, on the loop both halves share (see UpdaterLoop). Two ticks:
// the send tick (a quarter of the polling interval) uploads projects edited here, the fetch tick
// (the interval) polls "project/"; every polled project passes the project merge rules. Besides the
// ticks it fetches single projects with their items and the project list, creates projects from
// server templates, merges projects from the change channel, holds new projects back from sending
// and tells the views which projects changed.
class ProjectUpdaterLoop : public UpdaterLoop<TODOList>, public ProjectLoopControl
{
    Q_OBJECT
public:
    using ProjectCallback = ObjectCallback;

    explicit ProjectUpdaterLoop(QXRestManager& manager);
    ~ProjectUpdaterLoop() override;

    // ---- Ticks (and see UpdaterLoop) ----
    void startLoopWithInterval(unsigned seconds) override { UpdaterLoop::startLoopWithInterval(seconds); }
    void stopLoop() override { UpdaterLoop::stopLoop(); }

    // ---- Polling ----
    // `atOnce`: see PollingStream::fetchAtOnce.
    void GETModifiedProjects(bool atOnce = false);
    void _resetOffsetMethod() { m_stream.resetPaging(); }
    PollingStream& projectStream() { return m_stream; }

    // ---- Sending (see ProjectSender) ----
    void sendModifiedProjects() { m_sender.sendModifiedProjects(); }
    bool sendToServer(TODOList* project, ProjectCallback success = {}, SyncFailure failure = {})
    {
        return m_sender.sendToServer(project, std::move(success), std::move(failure));
    }
    ProjectSender& sender() { return m_sender; }

    // ---- Single requests ----
    void getProjectWithID(qint64 projectID, bool downloadingItemsIfNeeded, ProjectCallback success, SyncFailure failure);
    void getProjects(std::function<void(const QList<TODOList*>&)> success, SyncFailure failure);
    // A project made on the server from a server template (by its id), for a starting day or none;
    // it comes into the store with its items. True when the request was sent.
    bool instantiateTemplate(qint64 templateID, const std::optional<QDateTime>& startingDate, ProjectCallback success,
                             SyncFailure failure);
    void processProjectDictionaryFromWebSocket(const QJsonObject& project) override;

    // ---- Merges (see ProjectMergeRules) ----
    ProjectMergeRules& mergeRules() { return m_merge; }
    bool update(TODOList* local, TODOList* server, std::optional<SyncError>* error = nullptr)
    {
        return m_merge.update(local, server, true, error);
    }
    bool update(TODOList* local, TODOList* server, bool copyTags, std::optional<SyncError>* error = nullptr)
    {
        return m_merge.update(local, server, copyTags, error);
    }
    bool updateOrCreateProject(TODOList** local, TODOList* server, bool downloadingItemsIfNeeded,
                               const ProjectCallback& success, const SyncFailure& failure)
    {
        return m_merge.updateOrCreateProject(local, server, downloadingItemsIfNeeded, success, failure);
    }

private:
    void sendModified() override { sendModifiedProjects(); }
    void pollModified(bool atOnce) override { GETModifiedProjects(atOnce); }
    void fetchOne(qint64 serverID, ObjectCallback success, SyncFailure failure) override
    {
        getProjectWithID(serverID, true, std::move(success), std::move(failure));
    }
    void announceCaughtUp(TODOList* merged) override { sendNotification(kNotificationProjectUpdaterLooped, {merged}); }

    PollingStream::Settings streamSettings();
    PollingStream::Page mergePage(const QJsonObject& reply);
    // Reads one project reply and merges it by the update-or-create rule, with the items downloaded.
    // Looks the local project up by `lookupID`, or by the reply's id when none is given.
    void mergeSingleReply(const QJsonObject& reply, std::optional<qint64> lookupID, bool downloadingItems,
                          const ProjectCallback& success, const SyncFailure& failure);
    // A project the merge has just inserted is filed and told in the same event: the notification
    // sink takes a project as new only in the event that inserted it, and its items, which the merge
    // waits for, arrive events later. Projects known before are never told.
    void tellIfNew(TODOList* project);

    ProjectMergeRules m_merge;
    ProjectSender m_sender;
    PollingStream m_stream;
};

extern template class UpdaterLoop<TODOList>;
