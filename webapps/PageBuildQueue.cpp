/*
 * Runs page builds on a single low-priority thread; destruction discards the waiting builds and
 * waits out the running one.
 */
#include "webapps/PageBuildQueue.h"

PageBuildQueue::PageBuildQueue(QObject* parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
    m_pool.setThreadPriority(QThread::LowPriority);
}

PageBuildQueue::~PageBuildQueue()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void PageBuildQueue::start(std::function<void()> work)
{
    m_pool.start(std::move(work));
}
