#pragma once

#include "model/TagManager.h"

class QXRestManager;

// Connects the tag manager to the REST client: its changes go out as tag requests, its queue
// bookkeeping runs in the merge bracket, and its queues are looked for in the main context. It
// plugs itself into the shared tag manager and unplugs itself when it goes.
class RestTagRequests : public TagRequestSender
{
public:
    explicit RestTagRequests(QXRestManager& manager);
    ~RestTagRequests() override;

    bool sendTagChange(TODOItem* item, const TagChange& change, std::function<void(bool succeeded)> done) override;
    bool sendTagChange(TODOList* project, const TagChange& change, std::function<void(bool succeeded)> done) override;
    void performBookkeeping(const std::function<void()>& block) override;
    ObjectContext* tagQueueContext() const override;

private:
    template <class Object> bool send(Object* object, const TagChange& change, std::function<void(bool)> done);

    QXRestManager& m_manager;
};
