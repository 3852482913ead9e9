/*
 * Reads, writes and removes secrets through QtKeychain jobs that answer later through a
 * completion. Each operation makes its job and passes it to run(), which sets it up, starts it and
 * turns its end into a Result. Writes and removals also go through counted(), which keeps the
 * number of unanswered changes; reads are not counted. finishPendingChanges() waits in a local
 * event loop until that number is zero or the limit has passed.
 */
#include "platform/Keychain.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

Keychain::Status statusOf(QKeychain::Error error)
{
    // Without a default branch, a code that is not named here also ends as Failed.
    switch (error) {
    case QKeychain::NoError: return Keychain::Status::Ok;
    case QKeychain::EntryNotFound: return Keychain::Status::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser: return Keychain::Status::Unavailable;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError: break;
    }
    return Keychain::Status::Failed;
}

// The Secret Service through QtKeychain. Secrets never fall back to a plain file: where no
// keychain answers, the caller is told so.
class SecretServiceKeychain : public Keychain
{
public:
    explicit SecretServiceKeychain(QString service) : m_service(std::move(service)) {}

    void read(const QString& account, Completion completion) override
    {
        auto* job = new QKeychain::ReadPasswordJob(m_service);
        // The job deletes itself only after its finished signal, so the bare pointer still holds
        // the text here.
        run(job, account, [job, completion = std::move(completion)](Result result) {
            if (result.ok())
                result.secret = job->textData();
            if (completion)
                completion(result);
        });
    }

    void write(const QString& account, const QString& secret, Completion completion) override
    {
        auto* job = new QKeychain::WritePasswordJob(m_service);
        job->setTextData(secret);
        run(job, account, counted(std::move(completion)));
    }

    void remove(const QString& account, Completion completion) override
    {
        run(new QKeychain::DeletePasswordJob(m_service), account, counted(std::move(completion)));
    }

    bool finishPendingChanges(std::chrono::milliseconds limit) override
    {
        if (m_changes->pending == 0)
            return true;
        QEventLoop loop;
        // The loop is also the timer's context, so a timer that outlasts this call does nothing.
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        m_changes->settled = [&loop] { loop.quit(); };
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // `settled` refers to the local loop: a change answered after the limit would otherwise
        // call into a loop that is gone.
        m_changes->settled = nullptr;
        return m_changes->pending == 0;
    }

private:
    // The writes and removals not yet answered. Shared with their completions, which may outlive a
    // keychain that a test made.
    struct PendingChanges
    {
        int pending = 0;
        std::function<void()> settled;
    };

    Completion counted(Completion completion)
    {
        // Counted before the job starts, so a wait begun right after a write already sees it.
        ++m_changes->pending;
        return [changes = m_changes, completion = std::move(completion)](const Result& result) {
            if (completion)
                completion(result);
            // Lowered after the completion has run: one that writes again takes the count from 1
            // to 2 and then back to 1, so the wait covers the new write too.
            if (--changes->pending == 0 && changes->settled)
                changes->settled();
        };
    }

    static void run(QKeychain::Job* job, const QString& account, std::function<void(Result)> completion)
    {
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(account);
        QObject::connect(job, &QKeychain::Job::finished, job, [completion = std::move(completion)](QKeychain::Job* done) {
            Result result;
            result.status = statusOf(done->error());
            if (!result.ok())
                result.errorText = done->errorString();
            if (completion)
                completion(result);
        });
        job->start();
    }

    QString m_service;
    std::shared_ptr<PendingChanges> m_changes = std::make_shared<PendingChanges>();
};

} // namespace

Keychain& Keychain::system()
{
    static const std::unique_ptr<Keychain> shared = secretService(QStringLiteral("Quexel"));
    return *shared;
}

std::unique_ptr<Keychain> Keychain::secretService(const QString& service)
{
    return std::make_unique<SecretServiceKeychain>(service);
}
