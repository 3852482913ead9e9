#pragma once

#include <QJsonObject>

// What instant sync asks of the project half of the updater loops: start at an interval (0 does
// not start it; a loop already running at that interval keeps running), stop, and merge a project
// that the change channel brought.
class ProjectLoopControl
{
public:
    virtual ~ProjectLoopControl() = default;
    virtual void startLoopWithInterval(unsigned seconds) = 0;
    virtual void stopLoop() = 0;
    virtual void processProjectDictionaryFromWebSocket(const QJsonObject& project) = 0;
};
