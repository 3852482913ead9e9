#pragma once

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>

// The background work of one page: builds the page's calls off the main thread, one at a time and
// in the order asked for. A newer refresh drops the builds that have not started yet (an older one
// that runs already finishes), and every result comes back to the main thread, in order, to the
// callback given with its work; nothing comes back once the queue is gone.
class PageBuildQueue : public QObject
{
    Q_OBJECT
public:
    explicit PageBuildQueue(QObject* parent = nullptr);
    ~PageBuildQueue() override;

    template <class Result> void add(std::function<Result()> work, std::function<void(Result)> done)
    {
        // The queue outlives its builds (its end waits for them); a result posted to a queue that
        // is gone by then is dropped by the event loop.
        start([this, work = std::move(work), done = std::move(done)] {
            auto result = std::make_shared<Result>(work());
            QMetaObject::invokeMethod(this, [done, result] { done(std::move(*result)); }, Qt::QueuedConnection);
        });
    }
    void cancelWaiting() { m_pool.clear(); }

private:
    void start(std::function<void()> work);

    QThreadPool m_pool;
};
